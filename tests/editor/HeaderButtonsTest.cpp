// Header and transport buttons: fills, ink, underline, focus ring, icons.
#include "editor/OrvelHeaderButton.h"
#include "editor/OrvelTransportButton.h"
#include "editor/Theme.h"
#include "PaintProbe.h"

using paint_probe::near;
using paint_probe::over;

namespace
{
// True when some pixel of `area` is within `tolerance` of `ink`: the text was drawn in it.
bool hasInk (const paint_probe::Canvas& canvas, juce::Rectangle<float> area, juce::Colour ink, int tolerance = 10)
{
    // The 0.25 step is one pixel at scale 4, the scale these tests paint at, so no pixel of the
    // area is skipped. The right and bottom edges are excluded, and an empty area finds no ink.
    for (float y = area.getY(); y < area.getBottom(); y += 0.25f)
        for (float x = area.getX(); x < area.getRight(); x += 0.25f)
            if (paint_probe::distance (canvas.at (x, y), ink) <= tolerance)
                return true;
    return false;
}
}

// PERFORM, 116 x 44 at scale 4: rectangle (1, 1, 114, 42); underline 28 x 2 at x 44..72, y 37..39;
// focus ring at 3 px in (x 2.25..3.75); text centred in x 6..110.
TEST (HeaderButtons, OutlinedAndSolidFillInkUnderlineAndFocus)
{
    const auto accent = juce::Colour (0xffb1a1e3);
    // An outlined button that is off is filled with the panel colour moved 30% of the way to the
    // accent.
    const auto tint = Theme::panel.interpolatedWith (accent, 0.3f);
    struct Row { const char* name; bool solid, on, highlighted, down, focused; juce::Colour fill, ink; };
    // Being on or solid gives the same fill and ink; only the underline tells them apart. A press
    // brightens first and then darkens, and the expected colour applies the two in that same
    // order.
    const Row rows[] {
        { "outlined off", false, false, false, false, false, tint, Theme::text },
        { "outlined on", false, true, false, false, false, accent, Theme::bg },
        { "solid off", true, false, false, false, false, accent, Theme::bg },
        { "solid on", true, true, false, false, false, accent, Theme::bg },
        { "outlined hover", false, false, true, false, false, tint.brighter (0.1f), Theme::text },
        { "solid pressed", true, false, true, true, false, accent.brighter (0.1f).darker (0.12f), Theme::bg },
        { "outlined focused", false, false, false, false, true, tint, Theme::text },
        { "solid on focused", true, true, false, false, true, accent, Theme::bg },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        OrvelHeaderButton button ("PERFORM", accent, row.solid);
        button.setSize (116, 44);
        // The face is painted straight from a set of flags, so hover, press and focus need no
        // mouse and no window. The fourth flag is true for each row.
        const auto canvas = paint_probe::paint (116, 44, 4.0f, Theme::bg, [&] (juce::Graphics& g)
            { button.paintFace (g, { row.on, row.highlighted, row.down, true, row.focused }); });

        EXPECT_TRUE (near (canvas.at (8, 22), row.fill)) << "fill";
        EXPECT_TRUE (near (canvas.at (1.1f, 22), accent)) << "outline";
        // The point (58, 38) is the middle of the underline. When the button is off, the plain
        // fill has to show there.
        EXPECT_TRUE (near (canvas.at (58, 38), row.on ? row.ink : row.fill)) << "underline";
        // x 3.0 is the middle of the ring's 2.25..3.75. The ring takes the ink colour, because an
        // accent ring would vanish on an accent fill.
        EXPECT_TRUE (near (canvas.at (3.0f, 22), row.focused ? row.ink : row.fill)) << "focus ring";
        EXPECT_TRUE (hasInk (canvas, { 20, 14, 76, 16 }, row.ink)) << "text in the ink colour";
        // Only the outlined, off state has light ink; the other rows use Theme::bg for their text
        // and would fail this. The wide tolerance of 30 makes the check stricter, since nearly
        // dark pixels count as well.
        if (! (row.on || row.solid))
        {
            EXPECT_FALSE (hasInk (canvas, { 20, 14, 76, 16 }, Theme::bg, 30)) << "no dark ink on an outlined button";
        }
    }
}

// RECORD, 96 x 44 at scale 4, over white so that the icon's full Theme::bg shows; t = 16.
TEST (TransportButtons, KindPicksColourAndIconDisabledFadesOnlyTheFill)
{
    // `outside` is chosen to tell shapes apart. For record, (10.3, 16.3) is 8.1 from the centre
    // (16, 22), beyond the radius of 6, so a square icon would cover it and fail. For pause, x
    // 15.5 falls in the gap between the bars.
    struct Row { const char* name; int kind; juce::uint32 colour; juce::Point<float> inside, outside; };
    const Row rows[] {
        { "play", OrvelTransportButton::play, 0xff65cf91, { 13, 22 }, { 20, 17 } },      // triangle (10,16) (10,28) (21,22)
        { "pause", OrvelTransportButton::pause, 0xffefbf69, { 12, 22 }, { 15.5f, 22 } },  // bars at x 10..14 and 17..21
        { "record", OrvelTransportButton::record, 0xffee5960, { 16, 22 }, { 10.3f, 16.3f } }, // circle in (10, 16, 12, 12)
        { "stop", OrvelTransportButton::stop, 0xffee5960, { 11, 17 }, { 23, 22 } },       // square (10, 16, 12, 12)
    };
    for (bool enabled : { true, false })
        for (auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.name) + (enabled ? " enabled" : " disabled"));
            OrvelTransportButton button ("RECORD", row.kind);
            button.setSize (96, 44);
            button.setEnabled (enabled);
            const auto canvas = paint_probe::paintComponent (button, 4.0f, juce::Colours::white);
            // Disabled multiplies the fill's alpha by 0.45 over the white canvas, while the icon
            // and text are expected in unfaded Theme::bg in both states.
            const auto fill = over (juce::Colours::white, juce::Colour (row.colour).withMultipliedAlpha (enabled ? 1.0f : 0.45f));
            EXPECT_TRUE (near (canvas.at (93.5f, 22), fill)) << "fill";
            EXPECT_TRUE (near (canvas.at (row.outside.x, row.outside.y), fill)) << "beside the icon";
            EXPECT_TRUE (near (canvas.at (row.inside.x, row.inside.y), Theme::bg)) << "icon";
            // The tolerance of 3, tighter than the default 10, rejects text that has been faded
            // along with the fill.
            EXPECT_TRUE (hasInk (canvas, { 30, 14, 58, 16 }, Theme::bg, 3)) << "text";
        }
}

// RECORD and STOP share their colour: the kind changes the icon, and the text stays the button's.
TEST (TransportButtons, KindDoesNotChangeTheText)
{
    OrvelTransportButton record ("RECORD", OrvelTransportButton::record), stop ("RECORD", OrvelTransportButton::stop);
    record.setSize (96, 44);
    stop.setSize (96, 44);
    const auto a = paint_probe::paintComponent (record, 1.0f, Theme::bg);
    const auto b = paint_probe::paintComponent (stop, 1.0f, Theme::bg);
    int iconDifferences = 0;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 96; ++x)
        {
            const bool same = a.image.getPixelAt (x, y) == b.image.getPixelAt (x, y);
            // Both icons end at x 22, so from x 27 on the two images must match exactly. ASSERT
            // stops at the first mismatch instead of reporting each pixel.
            if (x >= 27)
                ASSERT_TRUE (same) << x << ", " << y;
            else if (! same)
                ++iconDifferences;
        }
    // This proves that the icons really differ. A 12 px square exceeds its inscribed circle by 144
    // - 113 = 31 square pixels, well over the 10 required.
    EXPECT_GT (iconDifferences, 10);
}
