// Gallery view of the library tiles.
#include "Gallery.h"
#include "GalleryBoard.h"

#include "editor/LibraryTile.h"
#include "editor/Theme.h"

// Lays out library tiles in three headed rows that vary state, text length and size. A table holds
// everything a cell needs, and the loop turns each entry into a LibraryTile, puts it in its state
// through galleryInState and adds it to the board at the entry's own size.
GALLERY_VIEW ("library-tiles", GallerySize::natural (980, 450))
{
    auto board = std::make_unique<GalleryBoard> ("Library tiles");
    struct Tile { const char* caption; const char* title; const char* subtitle; juce::Colour accent;
                  bool on, over, down, focused; int width, height; };
    // The inner size of 5 is an upper limit. Rows hold 4, 4 and 3 tiles, and the remaining entries
    // are zero-filled, which leaves their caption null.
    const Tile rows[][5] {
        { { "plain", "Glass Choir", "Slow air over a low drone", Theme::presetColours[0], false, false, false, false, 220, 96 },
          { "toggled (current)", "Harbour Lights", "Distant bells and tape", Theme::presetColours[1], true, false, false, false, 220, 96 },
          { "hover", "Night Train", "Pulses under rain", Theme::presetColours[2], false, true, false, false, 220, 96 },
          { "toggled under the mouse", "Open Sky", "Wide pad, soft grains", Theme::presetColours[3], true, true, false, false, 220, 96 } },
        { { "focused", "Undertow", "Low tide, slow swell", Theme::presetColours[5], false, false, false, true, 220, 96 },
          { "focused toggled", "Afterglow", "Warm chords after dark", Theme::presetColours[6], true, false, false, true, 220, 96 },
          { "long title (fitted)", "\xe2\x98\x85 A Very Long Preset Title That Keeps Going Past The Tile", "Compressed, then shortened",
            Theme::presetColours[7], false, false, false, false, 220, 96 },
          { "no subtitle", "Rain / factory", "", Theme::sourceColours[0], false, false, false, false, 220, 96 } },
        { { "small, no subtitle, toggled", "Bowed Air", "", Theme::sourceColours[3], true, false, false, false, 150, 44 },
          { "small with subtitle", "Crackle", "Field + machines", Theme::sourceColours[4], false, false, false, false, 150, 44 },
          { "pressed", "Tape Hiss", "Textures + tones", Theme::sourceColours[5], false, true, true, false, 150, 44 } },
    };
    const char* headings[] { "tiles at the LIBRARY page's preset size", "focus, long title and no subtitle", "small tiles" };
    // The count must match both the rows of the table and the headings, as the same index reads
    // both.
    for (int r = 0; r < 3; ++r)
    {
        board->startRow (headings[r]);
        for (auto& t : rows[r])
        {
            // Passes over the zero-filled entries at the end of a row: one in each of the first
            // two rows, two in the last.
            if (t.caption == nullptr)
                continue;
            // One title holds escaped UTF-8 bytes, so titles go through fromUTF8; subtitles are
            // passed as they are. The fixed true is the enabled flag.
            board->add (t.caption, galleryInState (std::make_unique<LibraryTile> (juce::String::fromUTF8 (t.title), t.subtitle, t.accent),
                                                   { t.on, t.over, t.down, true, t.focused }, galleryFacePainter<LibraryTile>()),
                        t.width, t.height);
        }
    }
    return board;
}
