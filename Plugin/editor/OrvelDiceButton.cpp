/*
 * Draws the button entirely in code: paintButton() packs the framework's flags together with the
 * button's own state, and paintFace() paints from that state and the button's bounds.
 */
#include "editor/OrvelDiceButton.h"

#include "editor/Theme.h"

OrvelDiceButton::OrvelDiceButton (const juce::String& buttonText) : juce::TextButton (buttonText) {}

void OrvelDiceButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintFace (g, ButtonFlags::of (*this, highlighted, down));
}

void OrvelDiceButton::paintFace (juce::Graphics& g, const ButtonFlags& state)
{
    // Opaque on the interface's background, as a text button (InstrumentLook) paints it.
    if (isOpaque())
        g.fillAll (Theme::bg);
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (state.down ? Theme::mint.darker (0.2f) : state.highlighted ? Theme::mint.brighter (0.1f) : Theme::mint);
    g.fillRoundedRectangle (bounds.reduced (1.0f), 6.0f);

    g.setColour (Theme::bg);
    // Centres the 18-pixel die: a button 44 high gives 22 - 9 = 13, so the die spans 13 to 31. Pip
    // x values are absolute, y values count from this top edge.
    const float t = bounds.getHeight() * 0.5f - 9.0f;
    g.drawRoundedRectangle ({ 8.0f, t, 18.0f, 18.0f }, 3.0f, 1.4f);
    for (auto [px, py] : { std::pair { 12.0f, 4.0f }, { 22.0f, 4.0f }, { 17.0f, 9.0f }, { 12.0f, 14.0f }, { 22.0f, 14.0f } })
        g.fillEllipse (px - 1.3f, t + py - 1.3f, 2.6f, 2.6f);

    // The face always reads DICE, whatever the button's own text.
    g.setFont (Theme::font (11.0f, true));
    g.drawText ("DICE", bounds.withTrimmedLeft (29.0f), juce::Justification::centred, true);

    if (state.focused)
        g.drawRoundedRectangle (bounds.reduced (3.0f), 4.0f, 1.5f);
}
