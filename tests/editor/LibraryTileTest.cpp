// Library tile: fill, focus outline, current-item bar, title placement.
#include "editor/LibraryTile.h"
#include "editor/Theme.h"
#include "PaintProbe.h"

using paint_probe::near;

// 220 x 96 at scale 4: reduced bounds (1, 1, 218, 94); outline at x 0.5..1.5; bar at x 4..6, y 9..87;
// text area (13, 2, 194, 92).
TEST (LibraryTile, FillOutlineAndBarFollowToggleHoverAndFocus)
{
    struct Row { const char* name; bool on, highlighted, down, focused; juce::Colour fill, outline; bool bar; };
    const Row rows[] {
        { "plain", false, false, false, false, Theme::panel, Theme::line, false },
        { "focused, not current", false, false, false, true, Theme::panel, Theme::fx, false },
        { "current under the mouse", true, true, false, false, Theme::raised, Theme::line, true },
        { "hover", false, true, false, false, Theme::raised, Theme::line, false },
        { "pressed", false, true, true, false, Theme::raised, Theme::line, false },
        { "current and focused", true, false, false, true, Theme::raised, Theme::fx, true },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        LibraryTile tile ("Glass Choir", "Slow air", Theme::fx);
        tile.setSize (220, 96);
        const auto canvas = paint_probe::paint (220, 96, 4.0f, Theme::bg, [&] (juce::Graphics& g)
            { tile.paintFace (g, { row.on, row.highlighted, row.down, true, row.focused }); });
        EXPECT_TRUE (near (canvas.at (212, 48), row.fill)) << "fill";
        EXPECT_TRUE (near (canvas.at (1.0f, 48), row.outline)) << "outline";
        EXPECT_TRUE (near (canvas.at (5, 48), row.bar ? Theme::fx : row.fill)) << "bar";
        EXPECT_TRUE (near (canvas.at (5, 10), row.bar ? Theme::fx : row.fill)) << "bar top";
        EXPECT_TRUE (near (canvas.at (5, 8), row.fill)) << "above the bar";
    }

    // The real paint: toggled and under the mouse.
    LibraryTile tile ("Glass Choir", "Slow air", Theme::fx);
    tile.setSize (220, 96);
    tile.setToggleState (true, juce::dontSendNotification);
    tile.setState (juce::Button::buttonOver);
    const auto canvas = paint_probe::paintComponent (tile, 4.0f, Theme::bg);
    EXPECT_TRUE (near (canvas.at (212, 48), Theme::raised));
    EXPECT_TRUE (near (canvas.at (5, 48), Theme::fx));
}

// The title is centred in the upper half of the text area (y 2..48) with a subtitle, in the
// whole text area (y 2..94) without one.
TEST (LibraryTile, TitleCentresInTheFullHeightWithoutSubtitle)
{
    struct Case { const char* subtitle; float titleCentre; };
    for (auto& c : { Case { "Slow air over a low drone", 25.0f }, Case { "", 48.0f } })
    {
        SCOPED_TRACE (c.subtitle);
        LibraryTile tile ("GLASS CHOIR", c.subtitle, Theme::fx);
        tile.setSize (220, 96);
        const auto canvas = paint_probe::paintComponent (tile, 1.0f, Theme::bg);
        EXPECT_NEAR (paint_probe::inkCentreY (canvas, { 13, 2, 194, 92 }, Theme::text, 12), c.titleCentre, 1.5f);
        if (*c.subtitle != 0)
        {
            EXPECT_GT (paint_probe::inkCentreY (canvas, { 13, 50, 194, 44 }, Theme::muted, 12), 50.0f) << "subtitle below";
        }
    }
}

// A favourite's mark is drawn, not left to the font (which has no star glyph and would show an
// empty box): the star's solid middle sits 6 px into the title area, and the name follows it.
TEST (LibraryTile, FavouriteMarkIsDrawnBeforeTheName)
{
    LibraryTile tile (LibraryTile::favouriteMark + "Glass Choir", "Slow air", Theme::fx);
    tile.setSize (220, 96);
    const auto canvas = paint_probe::paint (220, 96, 4.0f, Theme::bg, [&] (juce::Graphics& g)
        { tile.paintFace (g, { false, false, false, true, false }); });
    EXPECT_TRUE (near (canvas.at (19.0f, 25.0f), Theme::text)) << "the star's middle";
    EXPECT_TRUE (near (canvas.at (19.0f, 17.0f), Theme::panel)) << "above the star's top point";
    EXPECT_GT (paint_probe::inkCentreY (canvas, { 29, 2, 180, 46 }, Theme::text, 12), 0.0f) << "the name after it";
}
