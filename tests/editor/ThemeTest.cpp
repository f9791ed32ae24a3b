// Theme: colour tables, the font and the card.
#include "editor/Theme.h"
#include "PaintProbe.h"

using paint_probe::near;

namespace
{
template <size_t N>
void expectColours (const std::array<juce::Colour, N>& actual, std::initializer_list<juce::uint32> expected, const char* name)
{
    ASSERT_EQ (N, expected.size()) << name;
    size_t i = 0;
    for (auto argb : expected)
    {
        EXPECT_EQ (actual[i].getARGB(), argb) << name << "[" << i << "]";
        ++i;
    }
}
}

// Filled after the named colours at start-up: a wrong order or a late fill shows as zeros here.
TEST (Theme, ColourArraysHoldTheirAccentsInIndexOrder)
{
    expectColours (Theme::pageColours, { 0xff73c9bf, 0xffe3979d, 0xffbba9d8, 0xffc6a58b, 0xffd7c398, 0xffa6c58f,
                                         0xff89bdd3, 0xffcf9ec6, 0xffaeb6df, 0xffe0a578, 0xffbacb88 }, "pageColours");
    expectColours (Theme::soundColours, { 0xff73c9bf, 0xff80bbd3, 0xffbba9d8 }, "soundColours");
    expectColours (Theme::asterismColours, { 0xffe3979d, 0xffe0a578, 0xffcf9ec6, 0xffaeb6df }, "asterismColours");
    expectColours (Theme::drumVoices, { 0xffe0a578, 0xffd9bd82, 0xffe3979d, 0xffcf9ec6 }, "drumVoices");
    expectColours (Theme::sendColours, { 0xff8eabdc, 0xffc8a8da, 0xff80c1b6 }, "sendColours");
    expectColours (Theme::lfoColours, { 0xffcf9ec6, 0xffaeb6df, 0xff80bbd3 }, "lfoColours");
    expectColours (Theme::presetColours, { 0xff73c9bf, 0xff80bbd3, 0xffe0a578, 0xffa6c58f, 0xffbacb88, 0xffe3979d,
                                           0xffbba9d8, 0xff94b4df }, "presetColours");
    expectColours (Theme::sourceColours, { 0xff73c9bf, 0xff94b4df, 0xffa6c58f, 0xffbba9d8, 0xffe0a578, 0xffc6a58b,
                                           0xffbacb88 }, "sourceColours");
    expectColours (Theme::channelColours, { 0xff73c9bf, 0xffe3979d, 0xff94b4df, 0xffa6c58f, 0xffb7c2d4, 0xffbba9d8,
                                            0xffd9bd82, 0xffe0a578 }, "channelColours");
}

// The framework falls back to a face without a real bold when the family is missing.
TEST (Theme, FontIsAnInstalledFamilyWithARealBold)
{
    const auto& family = Theme::fontFamily();
    EXPECT_TRUE (family == "Helvetica Neue" || family == "Liberation Sans") << family;

    const auto bold = Theme::font (20.0f, true);
    const auto plain = Theme::font (20.0f, false);
    EXPECT_EQ (bold.getTypefacePtr()->getName(), family);
    EXPECT_EQ (bold.getTypefacePtr()->getStyle(), "Bold");
    EXPECT_EQ (plain.getTypefacePtr()->getStyle(), "Regular");
    EXPECT_FLOAT_EQ (bold.getHeight(), 20.0f);

    // Narrow letters grow most in a real bold (about a fifth for these); a fallback face keeps its widths.
    const juce::String sample ("fill tilt");
    EXPECT_GT (bold.getStringWidthFloat (sample), plain.getStringWidthFloat (sample) * 1.1f);
}

TEST (Theme, ButtonAccentCalledTwiceKeepsTheLast)
{
    juce::TextButton button ("x");
    Theme::buttonAccent (button, Theme::coral, true);
    Theme::buttonAccent (button, Theme::fx, false);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), Theme::fx);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), Theme::text);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), Theme::text);
    EXPECT_FALSE ((bool) button.getProperties()["primaryAccent"]);
}

// Card at (0, 0, 200, 120): drawing rectangle (0.5, 0.5, 199, 119), outline 1.35 px round it,
// bar from x 16.5 to 80.5 and y 0.5 to 3.5.
TEST (Theme, CardFillOutlineAndAccentBar)
{
    struct Case { const char* name; juce::Colour accent; juce::Colour fill, outline; bool bar; };
    const Case cases[] {
        { "coral", Theme::coral, Theme::panel.interpolatedWith (Theme::coral, 0.11f), Theme::line.interpolatedWith (Theme::coral, 0.6f), true },
        { "mint", Theme::mint, Theme::panel.interpolatedWith (Theme::mint, 0.11f), Theme::line.interpolatedWith (Theme::mint, 0.6f), true },
        { "transparent", juce::Colours::transparentBlack, Theme::panel, Theme::line, false },
        { "transparent white", juce::Colours::white.withAlpha (0.0f), Theme::panel, Theme::line, false },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto canvas = paint_probe::paint (200, 120, 1.0f, Theme::bg, [&] (juce::Graphics& g) { Theme::card (g, { 0, 0, 200, 120 }, c.accent); });
        EXPECT_TRUE (near (canvas.at (100, 60), c.fill));
        EXPECT_TRUE (near (canvas.at (0, 60), c.outline));
        const auto barColour = c.bar ? paint_probe::over (c.fill, c.accent.withAlpha (0.95f)) : c.fill;
        EXPECT_TRUE (near (canvas.at (18, 2), barColour));
        EXPECT_TRUE (near (canvas.at (78, 2), barColour));
        EXPECT_TRUE (near (canvas.at (15, 2), c.fill));  // left of the bar
        EXPECT_TRUE (near (canvas.at (81, 2), c.fill));  // right of it
        EXPECT_TRUE (near (canvas.at (48, 4), c.fill));  // under it
    }
}

// An empty card leaves at most a dot, and a narrow card keeps its bar inside itself.
TEST (Theme, DegenerateCardsStayInsideTheirRectangle)
{
    const auto empty = paint_probe::paint (120, 60, 1.0f, Theme::bg, [] (juce::Graphics& g) { Theme::card (g, { 50, 30, 0, 0 }, Theme::mint); });
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            if (std::abs (x - 50) > 2 || std::abs (y - 30) > 2)
            {
                ASSERT_TRUE (near (empty.image.getPixelAt (x, y), Theme::bg, 0)) << x << ", " << y;
            }

    const auto narrow = paint_probe::paint (120, 60, 1.0f, Theme::bg, [] (juce::Graphics& g) { Theme::card (g, { 0, 0, 60, 40 }, Theme::coral); });
    EXPECT_TRUE (near (narrow.at (30, 2), paint_probe::over (Theme::panel.interpolatedWith (Theme::coral, 0.11f), Theme::coral.withAlpha (0.95f))));
    for (int x = 60; x < 120; ++x)
        ASSERT_TRUE (near (narrow.at ((float) x, 2), Theme::bg, 0)) << x;
}

// The cheap rounded rectangle against the framework's path fill and stroke it stands in for, over
// the shapes the interface draws (cards, buttons, header buttons) at whole and half pixel
// positions, and over shapes too small for straight parts.
TEST (Theme, RoundedFillAndOutlineMatchTheFrameworksPaths)
{
    struct Case { juce::Rectangle<float> area; float corner, thickness; };
    const Case cases[] {
        { { 0.5f, 0.5f, 199.0f, 119.0f }, 12.0f, 1.35f },   // a card
        { { 3.5f, 2.5f, 130.0f, 363.0f }, 12.0f, 1.35f },   // a channel strip
        { { 0.7f, 0.7f, 108.6f, 32.6f }, 6.0f, 1.0f },      // a text button
        { { 0.7f, 0.7f, 108.6f, 32.6f }, 6.0f, 1.4f },      // the same, focused
        { { 0.7f, 0.7f, 108.6f, 32.6f }, 6.0f, 2.0f },      // the same, as the playhead
        { { 1.0f, 1.0f, 86.0f, 42.0f }, 7.0f, 1.3f },       // a header button
        { { 1.0f, 1.0f, 86.0f, 42.0f }, 7.0f, 2.0f },       // the same, on
        { { 10.25f, 7.8f, 60.3f, 20.1f }, 9.5f, 1.5f },     // nothing on whole pixels
        { { 2.0f, 2.0f, 40.0f, 12.0f }, 8.0f, 1.0f },       // corner limited by the height
        { { 2.0f, 2.0f, 20.0f, 20.0f }, 12.0f, 1.0f },      // a circle: no straight parts
        { { 2.0f, 2.0f, 0.0f, 0.0f }, 12.0f, 1.0f },        // empty
    };
    const auto ink = juce::Colour (0xffe3979d), wash = juce::Colour (0x80bbd3ff);
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString() + " corner " + juce::String (c.corner) + " stroke " + juce::String (c.thickness));
        for (auto colour : { ink, wash })
        {
            const auto draw = [&] (bool cheap)
            {
                return paint_probe::paint (220, 380, 1.0f, Theme::bg, [&] (juce::Graphics& g)
                {
                    g.setColour (colour);
                    if (cheap)
                        Theme::fillRounded (g, c.area, c.corner);
                    else
                        g.fillRoundedRectangle (c.area, c.corner);
                    g.setColour (colour.contrasting());
                    if (cheap)
                        Theme::outlineRounded (g, c.area, c.corner, c.thickness);
                    else
                        g.drawRoundedRectangle (c.area, c.corner, c.thickness);
                }).image;
            };
            const auto expected = draw (false), actual = draw (true);
            int worst = 0;
            for (int y = 0; y < expected.getHeight(); ++y)
                for (int x = 0; x < expected.getWidth(); ++x)
                {
                    worst = std::max (worst, paint_probe::distance (actual.getPixelAt (x, y), expected.getPixelAt (x, y)));
                }
            // A few levels at most, where a seam falls on a corner's last row.
            EXPECT_LE (worst, 3);
        }
    }
}
