/*
 * Sets the interface's default colours and draws its buttons, sliders and call-out boxes. The
 * framework calls the draw methods while a component paints, and they take what varies from that
 * component: its colours, its properties, its name and its state. A button is painted in two
 * calls, first the background, by way of ButtonFlags, and then the text in the font
 * getTextButtonFont picks. Slider parts are created and laid out here as well, and their names
 * steer the fonts. Styles without a drawing of their own go on to LookAndFeel_V4.
 */
#include "editor/InstrumentLook.h"

#include "editor/Theme.h"

#include <vector>

namespace
{
// The software renderer keeps the outlines of 120 glyphs and grows that store only when misses
// outnumber half its hits. A page here draws more distinct glyphs than that (several sizes, bold
// and plain) and settles just under the growth rule, rebuilding about a third of its glyphs from
// their outlines on every repaint. Asking for glyphs while holding the ones already made forces the
// store to add room; let go, the slots serve whatever the pages draw.
void reserveGlyphSlots (int slots)
{
    using namespace juce::RenderingHelpers;
    using Cache = GlyphCache<CachedGlyphEdgeTable<SoftwareRendererSavedState>, SoftwareRendererSavedState>;
    // One cache shared by the whole process, so the added slots also serve whatever else the
    // software renderer draws in it.
    auto& cache = Cache::getInstance();
    // Characters the interface's font lacks: making their slots costs no outline.
    const auto font = Theme::font (9.0f, false);
    std::vector<juce::ReferenceCountedObjectPtr<CachedGlyphEdgeTable<SoftwareRendererSavedState>>> held;
    held.reserve ((size_t) slots);
    // Each slot needs a character of its own, since asking again for the same font and character
    // finds the existing glyph and adds nothing. With 256 slots the codes run from U+E000 to
    // U+E0FF, inside Unicode's Private Use Area.
    for (int i = 0; i < slots; ++i)
        held.push_back (cache.findOrCreateGlyph (font, 0xe000 + i));
}
}

InstrumentLook::InstrumentLook()
{
    reserveGlyphSlots (256);

    // These are defaults: findColour prefers a colour set on the component itself, which is how a
    // single button or slider brings its own accent to the draw methods below.
    setColour (juce::Label::textColourId, Theme::text);
    // Transparent, so a button without a colour of its own is drawn with the mint accent.
    setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::textColourOffId, Theme::muted);
    setColour (juce::TextButton::textColourOnId, Theme::text);
    setColour (juce::Slider::textBoxTextColourId, Theme::text);
    setColour (juce::Slider::textBoxOutlineColourId, Theme::line.brighter (0.22f));
    setColour (juce::Slider::textBoxBackgroundColourId, Theme::bg);
    setColour (juce::ComboBox::backgroundColourId, Theme::panel);
    setColour (juce::ComboBox::outlineColourId, Theme::line);
    setColour (juce::ComboBox::focusedOutlineColourId, Theme::mint);
    setColour (juce::ComboBox::textColourId, Theme::text);
    setColour (juce::ComboBox::arrowColourId, Theme::muted);
    setColour (juce::PopupMenu::backgroundColourId, Theme::panel);
    setColour (juce::PopupMenu::textColourId, Theme::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Theme::raised);
    setColour (juce::PopupMenu::highlightedTextColourId, Theme::text);
    setColour (juce::TooltipWindow::backgroundColourId, Theme::raised);
    setColour (juce::TooltipWindow::textColourId, Theme::text);
    setColour (juce::TooltipWindow::outlineColourId, Theme::line);
}

//==============================================================================
void InstrumentLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool highlighted, bool down)
{
    drawTextButtonBackground (g, button, ButtonFlags::of (button, highlighted, down));
}

// Paints from the given state instead of asking the button for it, so a button can be drawn in a
// state it isn't in. Accent, properties, bounds and opacity still come from the button.
void InstrumentLook::drawTextButtonBackground (juce::Graphics& g, juce::Button& button, const ButtonFlags& state)
{
    auto accent = button.findColour (juce::TextButton::buttonColourId);
    if (accent.isTransparent())
        accent = Theme::mint;
    const auto& properties = button.getProperties();
    const bool primary = properties.getWithDefault ("primaryAccent", false);
    const bool workspaceTab = properties.getWithDefault ("workspaceTab", false);
    const bool playhead = properties.getWithDefault ("playhead", false);

    const auto base = (state.on || state.down || state.highlighted) ? Theme::raised : Theme::panel;
    // The first match wins. A primary button that is on gets 0.36 even if it is a workspace tab as
    // well, while a plain button keeps 0.065 whether on or off and shows its state through the
    // raised base, the outline and the marker. A disabled button shows the bare base colour.
    const float tint = ! state.enabled ? 0.0f
                     : (state.on && primary) ? 0.36f
                     : workspaceTab ? 0.16f
                     : 0.065f;
    const auto r = button.getLocalBounds().toFloat().reduced (0.7f);
    constexpr float corner = 6.0f;

    // A button marked opaque stands on the interface's background and paints it round its face
    // itself: the framework then keeps its picture without an alpha channel, which copies several
    // times faster than a transparent one, and skips the parent's painting under it.
    if (button.isOpaque())
        g.fillAll (Theme::bg);

    g.setColour (base.interpolatedWith (accent, tint));
    Theme::fillRounded (g, r, corner);

    // The playhead outline takes the place of the focus and on outlines, so a focused playhead
    // button looks the same as an unfocused one.
    if (playhead)
    {
        g.setColour (Theme::text);
        Theme::outlineRounded (g, r, corner, 2.0f);
    }
    else
    {
        // Focus and on share the accent colour; the width tells them apart, as focus alone raises
        // it from 1 to 1.4 px.
        g.setColour (state.focused || state.on ? accent.withAlpha (0.85f)
                                               : Theme::line.brighter (state.highlighted ? 0.5f : 0.2f));
        Theme::outlineRounded (g, r, corner, state.focused ? 1.4f : 1.0f);
    }

    // The marker is for enabled buttons that are on or are workspace tabs. A tab that is off still
    // gets one, at 0.42 alpha.
    if (! ((state.on || workspaceTab) && state.enabled))
        return;
    g.setColour (state.on ? accent : accent.withAlpha (0.42f));
    if (primary)
    {
        // The 12 px width is reached just by a primary button that is also a workspace tab,
        // because any other button that is off has already returned.
        const float width = state.on ? 24.0f : 12.0f;
        g.fillRoundedRectangle ({ r.getCentreX() - width * 0.5f, r.getBottom() - 3.0f, width, 2.0f }, 1.0f);
    }
    else
    {
        g.fillRoundedRectangle ({ r.getX() + 4.0f, r.getCentreY() - 5.0f, 2.0f, 10.0f }, 1.0f);
    }
}

juce::Font InstrumentLook::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // createSliderButton names its buttons after their slider, so those of the slider called
    // "Tempo" become "Tempo increase" and "Tempo decrease" and match here. Changing either naming
    // loses the large font.
    if (button.getName().startsWith ("Tempo "))
        return Theme::font (22.0f, true);
    // The size grows with the button up to a limit: a height of 24 px gives 10.08, and from 31 px
    // on it stays at 13.
    return Theme::font (juce::jmin (0.42f * (float) buttonHeight, 13.0f), true);
}

void InstrumentLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const auto text = button.getButtonText();
    // An empty text has 0 as its last character, so it takes the framework's path too.
    if (text.getLastCharacter() != (juce::juce_wchar) 0x25be)
    {
        LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
        return;
    }

    const auto font = getTextButtonFont (button, button.getHeight());
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setFont (font);
    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The text keeps the spaces before the arrow; text and arrow are centred together and the
    // text gives way (with an ellipsis) when both do not fit.
    const auto body = text.dropLastCharacters (1);
    const float arrow = juce::jmax (5.0f, font.getHeight() * 0.55f);
    const auto area = button.getLocalBounds().toFloat().reduced (juce::jmin (font.getHeight(), 2.0f + 0.25f * (float) button.getHeight()),
                                                                  juce::jmin (4.0f, 0.3f * (float) button.getHeight()));
    // The arrow's width is set aside first and the text gets at most the rest. In an area 80 px
    // wide with an arrow of 7 px, a text of 60 px keeps its width and starts 6.5 px in; one of 90
    // px is cut to 73 px and starts at the left edge.
    const float bodyWidth = juce::jmin (font.getStringWidthFloat (body), juce::jmax (0.0f, area.getWidth() - arrow));
    const float left = area.getCentreX() - 0.5f * (bodyWidth + arrow);
    // The spare pixel keeps rounding from putting an ellipsis into a text that just fits.
    g.drawText (body, juce::Rectangle<float> (left, area.getY(), bodyWidth + 1.0f, area.getHeight()),
                juce::Justification::centredLeft, true);

    const float x = left + bodyWidth, y = area.getCentreY();
    juce::Path triangle;
    // Two upper corners and a tip below them: the arrow is as wide as `arrow` and 0.6 of that
    // high, centred on the middle of the text area.
    triangle.addTriangle (x, y - 0.3f * arrow, x + arrow, y - 0.3f * arrow, x + 0.5f * arrow, y + 0.3f * arrow);
    g.fillPath (triangle);
}

//==============================================================================
void InstrumentLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float minSliderPos, float maxSliderPos,
                                       juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Bars and the styles with two or three values are left to the framework; the code below draws
    // a single thumb and doesn't use the minimum and maximum positions.
    const bool horizontal = style == juce::Slider::LinearHorizontal;
    if (! horizontal && style != juce::Slider::LinearVertical)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const float a = slider.isEnabled() ? 1.0f : 0.35f;
    const auto accent = slider.findColour (juce::Slider::thumbColourId);
    const float fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    // The vertical track starts at the bottom. The filled part is drawn from the track's start to
    // the value, so it grows upwards from the low end, as the horizontal one grows from the left.
    const juce::Line<float> track = horizontal ? juce::Line<float> (fx, fy + fh * 0.5f, fx + fw, fy + fh * 0.5f)
                                               : juce::Line<float> (fx + fw * 0.5f, fy + fh, fx + fw * 0.5f, fy);
    // sliderPos is a pixel coordinate here, unlike in drawRotarySlider, where it is a proportion
    // from 0 to 1.
    const auto value = horizontal ? juce::Point<float> (sliderPos, fy + fh * 0.5f)
                                  : juce::Point<float> (fx + fw * 0.5f, sliderPos);

    g.setColour (Theme::line.brighter (0.2f).withMultipliedAlpha (a));
    g.drawLine (track, 6.0f);
    g.setColour (accent.withMultipliedAlpha (0.8f * a));
    g.drawLine ({ track.getStart(), value }, 6.0f);

    const auto thumb = juce::Rectangle<float> (15.0f, 15.0f).withCentre (value);
    g.setColour (accent.withMultipliedAlpha (a));
    g.fillEllipse (thumb);
    g.setColour (Theme::text.withMultipliedAlpha (0.8f * a));
    g.drawEllipse (thumb, 1.4f);
}

void InstrumentLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const float cx = (float) x + (float) width * 0.5f;
    const float cy = (float) y + (float) height * 0.5f;
    // The 8 px margin leaves room for the arc's stroke. An area of 60 x 80 gives 30 - 8 = 22;
    // anything under 26 px on its shorter side stays at 5.
    const float r = juce::jmax (5.0f, (float) juce::jmin (width, height) * 0.5f - 8.0f);
    auto accent = slider.findColour (juce::Slider::rotarySliderFillColourId);
    if (accent == juce::Colours::transparentBlack)
        accent = Theme::mint;
    // Angles are in radians, clockwise from the top. With a range of 1.2 pi to 2.8 pi, a position
    // of 0.5 gives 2 pi, which points straight up.
    const float valueAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    const auto strokeArc = [&] (float to, juce::Colour colour, float thickness)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, r, r, 0.0f, rotaryStartAngle, to, true);
        g.setColour (colour);
        g.strokePath (arc, { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    };
    // The full range goes first and the value arc over it. Both begin at the same angle, and the
    // wider value stroke covers the grey one beneath.
    strokeArc (rotaryEndAngle, Theme::line, 3.0f);
    strokeArc (valueAngle, accent, 4.2f);

    // Below 7 px of arc radius there is no room for the knob inside the arc.
    if (const float knob = r - 7.0f; knob > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (Theme::raised, cx, cy - r, Theme::panel, cx, cy + r, false));
        g.fillEllipse (cx - knob, cy - knob, knob * 2.0f, knob * 2.0f);
    }

    // With 0 at the top and y growing downwards, x takes the sine and y the negated cosine.
    // Straight up gives s = 0 and c = 1, so the pointer runs from 0.36 r to 0.64 r above the
    // centre.
    const float s = std::sin (valueAngle), c = std::cos (valueAngle);
    g.setColour (accent.withAlpha (slider.isMouseOverOrDragging() ? 1.0f : 0.7f));
    g.drawLine (cx + s * 0.36f * r, cy - c * 0.36f * r, cx + s * 0.64f * r, cy - c * 0.64f * r, 2.0f);
}

// The slider takes ownership of the returned button. The name is copied from the slider at this
// moment, so a slider must have its name before its buttons are made for getTextButtonFont to
// recognise them.
juce::Button* InstrumentLook::createSliderButton (juce::Slider& slider, bool isIncrement)
{
    auto* button = new juce::TextButton (isIncrement ? "+" : "-");
    Theme::buttonAccent (*button, Theme::mint, true);
    button->setName (slider.getName() + (isIncrement ? " increase" : " decrease"));
    return button;
}

juce::Label* InstrumentLook::createSliderTextBox (juce::Slider& slider)
{
    auto* box = LookAndFeel_V4::createSliderTextBox (slider);
    const bool tempo = slider.getName() == "Tempo";
    box->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    box->setColour (juce::Label::textColourId, Theme::text);
    box->setFont (Theme::font (tempo ? 16.0f : 13.0f, true));
    // A single click opens the tempo box for typing, and losing the focus keeps the typed text
    // instead of discarding it.
    if (tempo)
        box->setEditable (true, true, false);
    return box;
}

// For increment sliders the value box always stands on the left and the buttons share what
// remains, whatever text box position the slider asks for.
juce::Slider::SliderLayout InstrumentLook::getSliderLayout (juce::Slider& slider)
{
    if (slider.getSliderStyle() != juce::Slider::IncDecButtons)
        return LookAndFeel_V4::getSliderLayout (slider);

    const auto bounds = slider.getLocalBounds();
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const int tw = slider.getTextBoxWidth();
    const int m = juce::jmin (w, tw);
    const int th = juce::jmin (slider.getTextBoxHeight(), h);

    juce::Slider::SliderLayout layout;
    // With w = 160, h = 30 and a box of 70 x 24, the box lands at x 0, y 3 and the buttons get 90
    // px. If the slider is narrower than its box, say 50 against 70, the box is centred over it,
    // sticking out 10 px on each side, and the buttons get no width.
    layout.textBoxBounds = { x + (m - tw) / 2, y + (h - th) / 2, tw, th };
    layout.sliderBounds = { x + m, y, w - m, h };
    return layout;
}

void InstrumentLook::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g, const juce::Path& outline, juce::Image&)
{
    // The image offered for caching the background isn't used, so the outline is filled and
    // stroked anew on each call.
    g.setColour (Theme::panel);
    g.fillPath (outline);
    g.setColour (Theme::line);
    g.strokePath (outline, juce::PathStrokeType (1.5f));
}
