/*
 * Draws the header pill from a set of button flags. paintButton collects the flags from the live
 * button and hands them to paintFace, which reads toggle, hover, press and focus from them alone.
 */
#include "editor/OrvelHeaderButton.h"

#include "editor/Theme.h"

OrvelHeaderButton::OrvelHeaderButton (const juce::String& buttonText, juce::Colour accentColour, bool isSolid)
    : juce::TextButton (buttonText), accent (accentColour), solid (isSolid)
{
}

void OrvelHeaderButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintFace (g, ButtonFlags::of (*this, highlighted, down));
}

void OrvelHeaderButton::paintFace (juce::Graphics& g, const ButtonFlags& state)
{
    const bool filled = state.on || solid;
    auto fill = filled ? accent : Theme::panel.interpolatedWith (accent, 0.3f);
    const auto ink = filled ? Theme::bg : Theme::text;
    // Hover and press add up: a pressed button under the mouse is brightened first, then darkened.
    if (state.highlighted)
        fill = fill.brighter (0.1f);
    if (state.down)
        fill = fill.darker (0.12f);

    // Opaque on the interface's background, as a text button (InstrumentLook) paints it.
    if (isOpaque())
        g.fillAll (Theme::bg);
    const auto bounds = getLocalBounds().toFloat();
    const auto r = bounds.reduced (1.0f);
    g.setColour (fill);
    Theme::fillRounded (g, r, 7.0f);
    g.setColour (accent);
    Theme::outlineRounded (g, r, 7.0f, state.on ? 2.0f : 1.3f);

    g.setColour (ink);
    // The focus ring uses the ink colour, because the accent would vanish on a filled face.
    if (state.focused)
        Theme::outlineRounded (g, r.reduced (2.0f), 5.0f, 1.5f);

    g.setFont (Theme::font (14.0f, true));
    g.drawText (getButtonText(), bounds.reduced (6.0f, 0.0f), juce::Justification::centred, true);

    // Still in the ink colour: a bar 28 px wide, from 6 to 4 px above the pill's lower edge.
    if (state.on)
        g.fillRoundedRectangle ({ r.getCentreX() - 14.0f, r.getBottom() - 6.0f, 28.0f, 2.0f }, 1.0f);
}
