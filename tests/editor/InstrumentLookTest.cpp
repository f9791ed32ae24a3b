// InstrumentLook: text-button backgrounds, sliders, fonts and the increment/decrement layout.
#include "editor/InstrumentLook.h"
#include "editor/Theme.h"
#include "PaintProbe.h"

using paint_probe::near;
using paint_probe::over;

namespace
{
// These are bits, so a row can combine them: primary | tab is 3. That is why the table keeps them
// in an int.
enum Property { none = 0, primary = 1, tab = 2, playhead = 4 };
// The tick is the upright mark at the left edge; the two bars sit at the bottom and differ only in
// width, 24 against 12.
enum Marker { noMarker, tick, wideBar, narrowBar };

void setProperties (juce::TextButton& button, int properties)
{
    // All three properties are written each time, so an absent bit is stored as an explicit false.
    button.getProperties().set ("primaryAccent", (properties & primary) != 0);
    button.getProperties().set ("workspaceTab", (properties & tab) != 0);
    button.getProperties().set ("playhead", (properties & playhead) != 0);
}
}

// A 100 x 32 button at scale 4. Rectangle (0.7, 0.7, 98.6, 30.6): the outline runs at x 0.7, the
// tick spans x 4.7..6.7 and y 11..21, the bottom bar y 28.3..30.3 and x 38..62 (24) or 44..56 (12).
TEST (InstrumentLook, TextButtonBackgroundFollowsStateAndProperties)
{
    const auto coral = Theme::coral;
    const auto clear = juce::Colours::transparentBlack;  // no colour of its own: the mint accent
    struct Row
    {
        const char* name;
        bool on, highlighted, down, enabled, focused;
        int properties;
        juce::Colour ownColour;
        juce::Colour base;
        // The share of the accent mixed into `base`. In the table it is 0 when disabled, 0.36 for
        // a primary button that is on, 0.16 for other tabs and 0.065 for the rest.
        float tint;
        juce::Colour outline;  // before it is laid over the background
        // Set for focused and playhead rows, whose outline reaches further into the fill than the
        // usual 1 px.
        bool wideOutline;
        Marker marker;
        bool faintMarker;
    };
    const auto accentLine = [] (juce::Colour c) { return c.withAlpha (0.85f); };
    // Several rows settle which rule wins. Hover, press and on each raise the base, but only hover
    // brightens the outline. The playhead outline keeps the text colour even when on. Disabled
    // removes tint and marker yet leaves the accent outline of an on or focused button. An off
    // button has a marker only if it is a tab, and then a faint one.
    const Row rows[] {
        { "off", false, false, false, true, false, none, clear, Theme::panel, 0.065f, Theme::line.brighter (0.2f), false, noMarker, false },
        { "off with colour", false, false, false, true, false, none, coral, Theme::panel, 0.065f, Theme::line.brighter (0.2f), false, noMarker, false },
        { "hover", false, true, false, true, false, none, coral, Theme::raised, 0.065f, Theme::line.brighter (0.5f), false, noMarker, false },
        { "pressed", false, true, true, true, false, none, coral, Theme::raised, 0.065f, Theme::line.brighter (0.5f), false, noMarker, false },
        { "down only", false, false, true, true, false, none, coral, Theme::raised, 0.065f, Theme::line.brighter (0.2f), false, noMarker, false },
        { "on", true, false, false, true, false, none, coral, Theme::raised, 0.065f, accentLine (coral), false, tick, false },
        { "on without colour", true, false, false, true, false, none, clear, Theme::raised, 0.065f, accentLine (Theme::mint), false, tick, false },
        { "on primary", true, false, false, true, false, primary, coral, Theme::raised, 0.36f, accentLine (coral), false, wideBar, false },
        { "off primary", false, false, false, true, false, primary, coral, Theme::panel, 0.065f, Theme::line.brighter (0.2f), false, noMarker, false },
        { "off tab", false, false, false, true, false, tab, coral, Theme::panel, 0.16f, Theme::line.brighter (0.2f), false, tick, true },
        { "on tab", true, false, false, true, false, tab, coral, Theme::raised, 0.16f, accentLine (coral), false, tick, false },
        { "off primary tab", false, false, false, true, false, primary | tab, coral, Theme::panel, 0.16f, Theme::line.brighter (0.2f), false, narrowBar, true },
        { "on primary tab", true, false, false, true, false, primary | tab, coral, Theme::raised, 0.36f, accentLine (coral), false, wideBar, false },
        { "focused", false, false, false, true, true, none, coral, Theme::panel, 0.065f, accentLine (coral), true, noMarker, false },
        { "focused on primary", true, false, false, true, true, primary, coral, Theme::raised, 0.36f, accentLine (coral), true, wideBar, false },
        { "disabled", false, false, false, false, false, tab, coral, Theme::panel, 0.0f, Theme::line.brighter (0.2f), false, noMarker, false },
        { "disabled on primary", true, false, false, false, false, primary, coral, Theme::raised, 0.0f, accentLine (coral), false, noMarker, false },
        { "disabled focused", false, false, false, false, true, none, coral, Theme::panel, 0.0f, accentLine (coral), true, noMarker, false },
        { "playhead", false, false, false, true, false, playhead, coral, Theme::panel, 0.065f, Theme::text, true, noMarker, false },
        { "playhead on", true, false, false, true, false, playhead, coral, Theme::raised, 0.065f, Theme::text, true, tick, false },
    };

    // The look is declared outside the loop because each button points to it and must be gone
    // before it is.
    InstrumentLook look;
    const auto background = Theme::bg;
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::TextButton button;  // no text: only the background is painted
        button.setLookAndFeel (&look);
        button.setSize (100, 32);
        // A transparent entry leaves the colour unset on the button, which is the case where the
        // mint accent is expected.
        if (! row.ownColour.isTransparent())
            button.setColour (juce::TextButton::buttonColourId, row.ownColour);
        setProperties (button, row.properties);
        button.setToggleState (row.on, juce::dontSendNotification);
        button.setEnabled (row.enabled);

        const auto accent = row.ownColour.isTransparent() ? Theme::mint : row.ownColour;
        const auto fill = row.base.interpolatedWith (accent, row.tint);
        // A faint marker is the accent at 42% laid over the tinted fill, not over the canvas
        // background, so its expected colour changes with the row's base and tint.
        const auto marker = row.faintMarker ? over (fill, accent.withAlpha (0.42f)) : accent;

        // Both ways of painting below go through this one check, so they are held to the same
        // pixels.
        const auto check = [&] (const paint_probe::Canvas& canvas)
        {
            EXPECT_TRUE (near (canvas.at (50, 16), fill)) << "fill";
            // x 0.3 lies left of the rectangle's edge at 0.7, in the outer half of the outline.
            // The translucent outline colours are therefore blended with the canvas background
            // here, not with the fill.
            EXPECT_TRUE (near (canvas.at (0.3f, 16), over (background, row.outline))) << "outline";
            // Pixel at x 1.25..1.5: inside a 1 px outline's inner edge (1.2), covered by a wider one.
            EXPECT_EQ (near (canvas.at (1.3f, 16), fill, 2), ! row.wideOutline) << "outline width";
            // x 5.7 is the middle of the tick. Rows with a bar expect the plain fill here, so a
            // button showing both markers fails.
            EXPECT_TRUE (near (canvas.at (5.7f, 16), row.marker == tick ? marker : fill)) << "tick";
            EXPECT_TRUE (near (canvas.at (50, 29.3f), row.marker == wideBar || row.marker == narrowBar ? marker : fill)) << "bar";
            // x 40 is inside the wide bar's 38..62 but outside the narrow bar's 44..56, so this
            // point tells the two apart.
            EXPECT_TRUE (near (canvas.at (40, 29.3f), row.marker == wideBar ? marker : fill)) << "bar width";
        };

        const auto flags = ButtonFlags { row.on, row.highlighted, row.down, row.enabled, row.focused };
        // Calling the look directly allows flag sets a lone button cannot reach, such as focus
        // without a window, or down without highlighted.
        check (paint_probe::paint (100, 32, 4.0f, background, [&] (juce::Graphics& g) { look.drawTextButtonBackground (g, button, flags); }));

        // The component's own paint reaches the same drawing, where a real button can be in that state.
        if (! row.focused && (row.highlighted || ! row.down))
        {
            SCOPED_TRACE ("painted by the button");
            // A JUCE button has one state of three, and buttonDown also counts as over. The row
            // with both flags therefore maps to buttonDown, and the "down only" row is left out of
            // this pass.
            button.setState (row.down ? juce::Button::buttonDown : row.highlighted ? juce::Button::buttonOver : juce::Button::buttonNormal);
            check (paint_probe::paintComponent (button, 4.0f, background));
        }
    }
}

// Centre (w/2, h/2); the arc radius is max(5, min(w, h)/2 - 8); angle 0 points up, so the arc
// passes straight above the centre at that radius.
TEST (InstrumentLook, RotaryArcRadiusAndAccent)
{
    struct Case { const char* name; int size; float pos; juce::Colour fill; juce::Point<float> probe; juce::Colour expected; };
    // At 24 px, 24/2 - 8 = 4 is raised to 5, which puts the arc at y 7. The probe at y 6.1 is 5.9
    // from the centre, within the stroke of a radius 5 arc but too far out for radius 4. At 40 px
    // the radius is 12 and the arc passes y 8.
    const Case cases[] {
        { "24 px: radius 5, not 4", 24, 0.0f, Theme::coral, { 12.1f, 6.1f }, Theme::line },
        { "24 px: nothing nearer the centre", 24, 0.0f, Theme::coral, { 12.1f, 10.1f }, Theme::bg },
        { "16 px: radius 5, not 0", 16, 1.0f, Theme::coral, { 8.1f, 2.1f }, Theme::coral },
        { "40 px: radius 12, value arc", 40, 1.0f, Theme::coral, { 20.1f, 8.1f }, Theme::coral },
        { "40 px: radius 12, background arc", 40, 0.0f, Theme::coral, { 20.1f, 8.1f }, Theme::line },
        { "transparent fill draws mint", 40, 1.0f, juce::Colours::transparentBlack, { 20.1f, 8.1f }, Theme::mint },
    };
    InstrumentLook look;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setColour (juce::Slider::rotarySliderFillColourId, c.fill);
        // Angles run clockwise from 3.9 to 8.66 radians, and their midpoint 6.28 is a full turn,
        // straight up. The value arc reaches the probe at about pos 0.5, so pos 0 shows the
        // background arc there and pos 1 the value arc.
        const auto canvas = paint_probe::paint (c.size, c.size, 4.0f, Theme::bg, [&] (juce::Graphics& g)
            { look.drawRotarySlider (g, 0, 0, c.size, c.size, c.pos, 3.9f, 8.66f, slider); });
        EXPECT_TRUE (near (canvas.at (c.probe.x, c.probe.y), c.expected));
    }
}

// A 200 x 30 horizontal slider with its value at x 100, and a 30 x 200 vertical one at y 100.
TEST (InstrumentLook, LinearSliderValueLineAndTrack)
{
    InstrumentLook look;
    for (bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled ? "enabled" : "disabled");
        const float a = enabled ? 1.0f : 0.35f;
        // The layers are blended in drawing order: the track line first, then coral at 80% on top.
        // Disabling scales the alpha of each layer by 0.35 separately, which differs from fading
        // the finished colour.
        const auto value = over (Theme::bg, Theme::line.brighter (0.2f).withMultipliedAlpha (a)).overlaidWith (Theme::coral.withMultipliedAlpha (0.8f * a));
        const auto track = over (Theme::bg, Theme::line.brighter (0.2f).withMultipliedAlpha (a));

        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setColour (juce::Slider::thumbColourId, Theme::coral);
        slider.setEnabled (enabled);
        const auto horizontal = paint_probe::paint (200, 30, 1.0f, Theme::bg, [&] (juce::Graphics& g)
            { look.drawLinearSlider (g, 0, 0, 200, 30, 100.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, slider); });
        EXPECT_TRUE (near (horizontal.at (40, 15), value));
        EXPECT_TRUE (near (horizontal.at (160, 15), track));
        // When disabled, the thumb's alpha of 0.35 lets the layer beneath show, and the expected
        // colour has the bare track there, not the value line.
        EXPECT_TRUE (near (horizontal.at (100, 15), over (track, Theme::coral.withMultipliedAlpha (a)))) << "thumb";

        // The minimum is passed as 200 and the maximum as 0 because y grows downwards. With the
        // value at y 100, the coloured part covers y 100..200, so 160 is on it and 40 is not.
        const auto vertical = paint_probe::paint (30, 200, 1.0f, Theme::bg, [&] (juce::Graphics& g)
            { look.drawLinearSlider (g, 0, 0, 30, 200, 100.0f, 200.0f, 0.0f, juce::Slider::LinearVertical, slider); });
        EXPECT_TRUE (near (vertical.at (15, 160), value)) << "value runs up from the bottom";
        EXPECT_TRUE (near (vertical.at (15, 40), track));
    }
}

// Names are matched in two different ways, both sensitive to case. The large button font goes to
// names that start with "Tempo" and a further word, while the large, editable text box goes to a
// slider named exactly "Tempo".
TEST (InstrumentLook, TempoNamesPickTheLargeFontsAndTheEditableBox)
{
    InstrumentLook look;
    struct ButtonCase { const char* name; int height; float expected; };
    // Ordinary buttons fit 0.42 of the height, capped at 13: 20 gives 8.4, 30 gives 12.6, and 40
    // would give 16.8 but stays at 13. The two 22 px rows show that the tempo buttons ignore their
    // height.
    for (auto& c : { ButtonCase { "Tempo x", 40, 22.0f }, ButtonCase { "Tempo increase", 20, 22.0f }, ButtonCase { "Tempo", 40, 13.0f },
                     ButtonCase { "tempo x", 40, 13.0f }, ButtonCase { "Seed", 20, 8.4f }, ButtonCase { "Seed", 30, 12.6f } })
    {
        juce::TextButton button;
        button.setName (c.name);
        const auto font = look.getTextButtonFont (button, c.height);
        EXPECT_NEAR (font.getHeight(), c.expected, 1.0e-4f) << c.name << " at " << c.height;
        EXPECT_TRUE (font.isBold()) << c.name;
    }

    struct BoxCase { const char* name; float height; bool editable; };
    for (auto& c : { BoxCase { "Tempo", 16.0f, true }, BoxCase { "tempo", 13.0f, false }, BoxCase { "Tempo x", 13.0f, false } })
    {
        juce::Slider slider;
        slider.setName (c.name);
        slider.setColour (juce::Slider::textBoxOutlineColourId, Theme::coral);
        // The look hands over a raw pointer that the caller owns, so the test must hold it in a
        // unique_ptr or leak the label.
        std::unique_ptr<juce::Label> box (look.createSliderTextBox (slider));
        EXPECT_FLOAT_EQ (box->getFont().getHeight(), c.height) << c.name;
        EXPECT_TRUE (box->getFont().isBold()) << c.name;
        EXPECT_EQ (box->isEditableOnSingleClick(), c.editable) << c.name;
        EXPECT_EQ (box->isEditableOnDoubleClick(), c.editable) << c.name;
        // False means that text being typed is kept when the box loses focus, instead of being
        // thrown away.
        EXPECT_FALSE (box->doesLossOfFocusDiscardChanges()) << c.name;
        EXPECT_EQ (box->findColour (juce::Label::outlineColourId), Theme::coral) << c.name;
        EXPECT_EQ (box->findColour (juce::Label::textColourId), Theme::text) << c.name;
    }

    juce::Slider tempo;
    tempo.setName ("Tempo");
    for (bool increment : { true, false })
    {
        std::unique_ptr<juce::Button> button (look.createSliderButton (tempo, increment));
        EXPECT_EQ (button->getButtonText(), increment ? "+" : "-");
        // The button's name is built from the slider's name, and "Tempo increase" is a name that
        // earns the 22 px font tested above.
        EXPECT_EQ (button->getName(), increment ? "Tempo increase" : "Tempo decrease");
        EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), Theme::mint);
        // A missing property would read as false, so this proves the look set it. It is the same
        // property that the background test switches on for its primary rows.
        EXPECT_TRUE ((bool) button->getProperties()["primaryAccent"]);
    }
}

// The text box sits at the left, centred vertically; the buttons take the rest.
TEST (InstrumentLook, IncrementDecrementLayout)
{
    InstrumentLook look;
    struct Case { int width, height, boxWidth, boxHeight; juce::Rectangle<int> box, buttons; };
    // The box is centred in the strip it gets at the left. At width 60 that strip is only 60 wide,
    // so an 84 px box starts at (60 - 84) / 2 = -12 and the buttons are left with no width. Height
    // behaves differently: it is cut to the slider's 24 instead of overhanging.
    const Case cases[] {
        { 200, 34, 84, 30, { 0, 2, 84, 30 }, { 84, 0, 116, 34 } },
        { 60, 34, 84, 30, { -12, 2, 84, 30 }, { 60, 0, 0, 34 } },   // narrower than the box
        { 200, 24, 84, 30, { 0, 0, 84, 24 }, { 84, 0, 116, 24 } },  // box taller than the slider
    };
    for (auto& c : cases)
    {
        juce::Slider slider (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
        // The box size has to be set on the slider, along with the slider's own size, before the
        // layout is asked for, since the layout is computed from both.
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, c.boxWidth, c.boxHeight);
        slider.setSize (c.width, c.height);
        const auto layout = look.getSliderLayout (slider);
        EXPECT_EQ (layout.textBoxBounds, c.box) << c.width << " x " << c.height;
        EXPECT_EQ (layout.sliderBounds, c.buttons) << c.width << " x " << c.height;
    }
}

namespace
{
// A face whose glyphs are squares, counting how often the renderer asks for a glyph's outline.
struct CountingTypeface : juce::CustomTypeface
{
    CountingTypeface()
    {
        setCharacteristics ("Counting", 0.8f, false, false, ' ');
        // Sixty consecutive characters starting at 'A' get a glyph; the test's string uses exactly
        // this range, so no letter falls back to the default character.
        for (juce::juce_wchar c = 'A'; c < 'A' + 60; ++c)
        {
            juce::Path square;
            // Glyph coordinates are fractions of the font height. The square ends at 0.6 and the
            // advance is 0.7, so neighbours do not touch.
            square.addRectangle (0.1f, 0.2f, 0.5f, 0.6f);
            addGlyph (c, square, 0.7f);
        }
    }

    // The renderer calls this when it has no stored outline for a glyph, so the count measures
    // store misses. The work is passed on to the base class, and drawing is unaffected.
    juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float height) override
    {
        ++outlines;
        return CustomTypeface::getEdgeTableForGlyph (glyph, transform, height);
    }

    int outlines = 0;
};
}

// A page draws more distinct glyphs than the renderer's own 120 slots hold: with the look in place
// a second repaint of 240 glyphs finds every one of them kept.
TEST (InstrumentLook, GlyphStoreHoldsAPagesGlyphsBetweenRepaints)
{
    // Nothing below refers to this object, yet it must stay: its existence is what is being
    // tested, and it has to be there before the first repaint.
    InstrumentLook look;
    // The counted pointer keeps the face alive beside the fonts that share it, so its counter can
    // still be read after they are gone.
    juce::ReferenceCountedObjectPtr<CountingTypeface> face (new CountingTypeface());
    juce::String letters;
    for (juce::juce_wchar c = 'A'; c < 'A' + 60; ++c)
        letters += juce::String::charToString (c);

    // The widest line, 60 glyphs at height 16, needs about 4 + 60 x 0.7 x 16 = 676 px, and the
    // last baseline is at y 140, so the whole text fits inside the image.
    juce::Image image (juce::Image::ARGB, 1200, 200, true);
    const auto repaint = [&]
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        for (int size = 0; size < 4; ++size)
        {
            // Heights 10, 12, 14 and 16 make the same letter four different glyphs to the store:
            // 60 x 4 = 240.
            g.setFont (juce::Font (juce::Typeface::Ptr (face.get())).withHeight (10.0f + 2.0f * (float) size));
            g.drawSingleLineText (letters, 4, 20 + 40 * size);
        }
    };
    repaint();
    // The first pass must ask for each outline once. The equal count after the second pass then
    // means that nothing was dropped and asked for again.
    EXPECT_EQ (face->outlines, 240);
    repaint();
    EXPECT_EQ (face->outlines, 240);
}

// The preset button's text ends in a menu arrow the interface font has no glyph for (it drew as
// an empty box): the arrow is a filled triangle after the text, and text and arrow sit centred.
TEST (InstrumentLook, MenuArrowIsDrawnAsAFilledTriangleAfterTheText)
{
    InstrumentLook look;
    juce::TextButton button;
    button.setLookAndFeel (&look);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setBounds (0, 0, 320, 40);
    button.setButtonText ("INIT / FELT HORIZON  " + juce::String::charToString ((juce::juce_wchar) 0x25be));

    // The image is cleared to black and the text is white, so brightness alone tells ink from
    // background.
    juce::Image image (juce::Image::RGB, 320, 40, true);
    {
        juce::Graphics g (image);
        look.drawButtonText (g, button, false, false);
    }
    const auto inked = [&] (int x, int y) { return image.getPixelAt (x, y).getBrightness() > 0.5f; };
    int left = -1, right = -1;
    // Columns are scanned from left to right, so the first hit fixes `left` and the last one
    // leaves `right` at the outermost inked column.
    for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 40; ++y)
            if (inked (x, y))
            {
                if (left < 0)
                    left = x;
                right = x;
            }
    // With no ink at all both ends stay at -1, and the positions worked out below would mean
    // nothing.
    ASSERT_GE (left, 0);

    // At height 40 the font is 13 px, so the arrow is 0.55 x 13 = 7.15 px wide; 5 px is the lower
    // limit for small fonts. As the arrow is the last ink on the right, its middle is 4 px left of
    // `right`.
    const float arrow = juce::jmax (5.0f, look.getTextButtonFont (button, 40).getHeight() * 0.55f);
    const int middle = right - juce::roundToInt (0.5f * arrow);
    EXPECT_TRUE (inked (middle, 19) || inked (middle, 20)) << "the arrow's middle is filled";
    // Here the probe is at y 20 + 2 + 2 = 24, just under the tip.
    EXPECT_FALSE (inked (middle, 20 + juce::roundToInt (0.3f * arrow) + 2)) << "nothing below its tip";
    // The middle of all the ink must fall on 160, half the button's width. Centring the text alone
    // would push it right by at least half the arrow, 3.6 px, which is beyond the tolerance of 3.
    EXPECT_NEAR (0.5f * (float) (left + right), 160.0f, 3.0f);
    button.setLookAndFeel (nullptr);
}
