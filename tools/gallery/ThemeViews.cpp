// Gallery views of the theme: colours, fonts and cards.
#include "Gallery.h"
#include "GalleryBoard.h"

#include "editor/Theme.h"

namespace
{
// Draws three reference sheets straight from the theme: named colours with the colour arrays, the
// font at several sizes, and cards of different shapes. Each sheet is a component with no state,
// so a repaint reads the theme afresh and needs no processor. Positions are fixed pixel sums that
// fit the sizes given in the registrations at the end, so a new entry may need a taller sheet.
struct Swatch { const char* name; juce::Colour colour; };

// The false argument leaves out the alpha, giving six lower-case hex digits.
juce::String hex (juce::Colour c) { return c.toDisplayString (false).toLowerCase(); }

class ColourSheet : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        // The 25 entries fill five rows of five. The last row ends at y 346, and a sixth would run
        // from 354 into the heading at 364.
        const Swatch named[] {
            { "bg", Theme::bg }, { "panel", Theme::panel }, { "raised", Theme::raised }, { "line", Theme::line },
            { "text", Theme::text }, { "muted", Theme::muted }, { "mint", Theme::mint }, { "coral", Theme::coral },
            { "blue", Theme::blue }, { "bass", Theme::bass }, { "drums", Theme::drums }, { "atmosphere", Theme::atmosphere },
            { "layerB", Theme::layerB }, { "input", Theme::input }, { "fx", Theme::fx }, { "tape", Theme::tape },
            { "mod", Theme::mod }, { "evolve", Theme::evolve }, { "phrase", Theme::phrase }, { "library", Theme::library },
            { "mixer", Theme::mixer }, { "delay", Theme::delay }, { "reverb", Theme::reverb }, { "shimmer", Theme::shimmer },
            { "alert", Theme::alert } };

        heading (g, "Theme colours", 12);
        int i = 0;
        for (auto& s : named)
        {
            // Column is i % 5 and row is i / 5. Entry 7 lands in column 2, row 1, at x 404 and y
            // 106.
            const juce::Rectangle<int> cell (16 + (i % 5) * 194, 44 + (i / 5) * 62, 184, 54);
            g.setColour (s.colour);
            g.fillRoundedRectangle (cell.withWidth (54).toFloat(), 6.0f);
            // The outline keeps swatches visible when their colour is close to the sheet's
            // background.
            g.setColour (Theme::line);
            g.drawRoundedRectangle (cell.withWidth (54).toFloat(), 6.0f, 1.0f);
            g.setColour (Theme::text);
            g.setFont (Theme::font (13.0f, true));
            g.drawText (s.name, cell.withTrimmedLeft (62).withHeight (27), juce::Justification::bottomLeft);
            g.setColour (Theme::muted);
            g.setFont (Theme::font (11.0f, false));
            g.drawText (hex (s.colour), cell.withTrimmedLeft (62).withTrimmedTop (29), juce::Justification::topLeft);
            ++i;
        }

        // Arrays of different lengths are different types, so each row holds a pointer and a size
        // instead. It borrows the theme's data and copies nothing.
        struct Row { const char* name; const juce::Colour* colours; size_t size; };
        const Row rows[] {
            { "pageColours", Theme::pageColours.data(), Theme::pageColours.size() },
            { "soundColours", Theme::soundColours.data(), Theme::soundColours.size() },
            { "asterismColours", Theme::asterismColours.data(), Theme::asterismColours.size() },
            { "drumVoices", Theme::drumVoices.data(), Theme::drumVoices.size() },
            { "sendColours", Theme::sendColours.data(), Theme::sendColours.size() },
            { "lfoColours", Theme::lfoColours.data(), Theme::lfoColours.size() },
            { "presetColours", Theme::presetColours.data(), Theme::presetColours.size() },
            { "sourceColours", Theme::sourceColours.data(), Theme::sourceColours.size() },
            { "channelColours", Theme::channelColours.data(), Theme::channelColours.size() } };
        heading (g, "Colour arrays (index 0 first)", 364);
        // Nine rows, 30 apart, put the last one at y 636 to 660, inside the sheet's 680.
        int y = 396;
        for (auto& row : rows)
        {
            g.setColour (Theme::text);
            g.setFont (Theme::font (12.0f, true));
            g.drawText (row.name, 16, y, 140, 24, juce::Justification::centredLeft);
            for (size_t k = 0; k < row.size; ++k)
            {
                g.setColour (row.colours[k]);
                // Cells start every 72 pixels from x 160. Eleven fit in the sheet's 1000 width,
                // and a twelfth would end at 1016.
                g.fillRoundedRectangle ((float) (160 + (int) k * 72), (float) y, 64.0f, 24.0f, 5.0f);
                // The index is written in the background colour, so that it stands out against the
                // filled cell.
                g.setColour (Theme::bg);
                g.setFont (Theme::font (11.0f, true));
                g.drawText (juce::String ((int) k), 160 + (int) k * 72, y, 64, 24, juce::Justification::centred);
            }
            y += 30;
        }
    }

private:
    static void heading (juce::Graphics& g, const juce::String& text, int y)
    {
        g.setColour (Theme::text);
        g.setFont (Theme::font (16.0f, true));
        g.drawText (text, 16, y, 900, 24, juce::Justification::centredLeft);
    }
};

class FontSheet : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.setColour (Theme::muted);
        g.setFont (Theme::font (12.0f, false));
        g.drawText ("Theme::font family: " + Theme::fontFamily(), 16, 10, 800, 20, juce::Justification::centredLeft);
        int y = 38;
        // Each row is its font size plus 14 high. Starting at 38, the seven rows end at 234,
        // within the sheet's 260.
        for (float size : { 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 16.0f, 22.0f })
        {
            g.setColour (Theme::muted);
            g.setFont (Theme::font (11.0f, false));
            g.drawText (juce::String (size, 0), 16, y, 40, (int) size + 10, juce::Justification::centredLeft);
            g.setColour (Theme::text);
            for (bool bold : { true, false })
            {
                g.setFont (Theme::font (size, bold));
                // Bold fills the left column and regular the right, which ends at x 1050. The last
                // argument shortens text that is too wide with an ellipsis.
                g.drawText ("ORVEL GRAINS  Tempo 72 BPM  Rain / factory",
                            bold ? 56 : 560, y, 490, (int) size + 10, juce::Justification::centredLeft, true);
            }
            y += (int) size + 14;
        }
    }
};

class CardSheet : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        struct Item { const char* caption; juce::Rectangle<int> area; juce::Colour accent; };
        // Besides ordinary cards, the list covers a transparent accent, areas down to 30 x 30 and
        // an empty area, to show how the card drawing copes with little or no room.
        const Item items[] {
            { "mint", { 16, 16, 260, 150 }, Theme::mint },
            { "coral", { 292, 16, 260, 150 }, Theme::coral },
            { "library", { 568, 16, 260, 150 }, Theme::library },
            { "transparent", { 16, 200, 260, 150 }, juce::Colours::transparentBlack },
            { "fx 120 x 60", { 292, 200, 120, 60 }, Theme::fx },
            { "tape 60 x 90", { 428, 200, 60, 90 }, Theme::tape },
            { "drums 30 x 30", { 504, 200, 30, 30 }, Theme::drums },
            { "mint 0 x 0 (at the cross)", { 660, 260, 0, 0 }, Theme::mint },
        };
        for (auto& item : items)
        {
            Theme::card (g, item.area, item.accent);
            g.setColour (Theme::muted);
            g.setFont (Theme::font (11.0f, false));
            // Captions have a fixed width of 200 instead of the card's own, so even the 30-wide
            // and empty cards get a readable one.
            g.drawText (item.caption, item.area.getX(), item.area.getBottom() + 4, 200, 14, juce::Justification::centredLeft);
        }
        // Where the empty card sits: it must leave nothing but at most a dot.
        g.setColour (Theme::alert.withAlpha (0.5f));
        // The four strokes stop about 4 pixels short of the empty card's corner at 660, 260, so
        // anything drawn there stays visible. The half-pixel offsets centre the lines on a pixel
        // row and column.
        g.drawLine (650.0f, 260.5f, 656.0f, 260.5f);
        g.drawLine (664.0f, 260.5f, 670.0f, 260.5f);
        g.drawLine (660.5f, 250.0f, 660.5f, 256.0f);
        g.drawLine (660.5f, 264.0f, 660.5f, 270.0f);
    }
};
}

// The size has to hold the lowest colour row and the swatch grid, whose right edge is at x 976.
GALLERY_VIEW ("theme-colours", GallerySize::natural (1000, 680)) { return std::make_unique<ColourSheet>(); }
GALLERY_VIEW ("theme-fonts", GallerySize::natural (1070, 260)) { return std::make_unique<FontSheet>(); }
// The tallest cards end at y 350 and their captions at 368, which leaves a small margin below.
GALLERY_VIEW ("theme-cards", GallerySize::natural (860, 380)) { return std::make_unique<CardSheet>(); }
