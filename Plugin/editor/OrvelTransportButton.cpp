/*
 * Paints a rounded button whose fill and icon follow its kind, with the text beside the icon.
 * paintButton only gathers the button's state into ButtonFlags; paintFace does all the drawing
 * from those flags, so a caller can also paint a given state directly.
 */
#include "editor/OrvelTransportButton.h"

#include "editor/Theme.h"

OrvelTransportButton::OrvelTransportButton (const juce::String& buttonText, int initialKind)
    : juce::TextButton (buttonText), kind (initialKind)
{
}

void OrvelTransportButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintFace (g, ButtonFlags::of (*this, highlighted, down));
}

void OrvelTransportButton::paintFace (juce::Graphics& g, const ButtonFlags& state)
{
    // Record and stop share the red fill and differ only in their icon, a circle or a square.
    auto fill = juce::Colour (kind == play ? 0xff65cf91u : kind == pause ? 0xffefbf69u : 0xffee5960u);
    if (state.highlighted)
        fill = fill.brighter (0.08f);
    if (state.down)
        fill = fill.darker (0.12f);

    // Opaque on the interface's background, as a text button (InstrumentLook) paints it.
    if (isOpaque())
        g.fillAll (Theme::bg);
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (fill.withMultipliedAlpha (state.enabled ? 1.0f : 0.45f));
    g.fillRoundedRectangle (bounds.reduced (0.7f), 6.0f);

    if (state.focused)
    {
        g.setColour (Theme::text);
        g.drawRoundedRectangle (bounds.reduced (2.0f), 4.0f, 1.5f);
    }

    // Icon and text keep the full ink even when the button is disabled.
    g.setColour (Theme::bg);
    // Top edge that centres the 12 px icon: a height of 32 gives 10, so the icon covers 10 to 22.
    const float t = bounds.getHeight() * 0.5f - 6.0f;
    if (kind == play)
    {
        juce::Path triangle;
        triangle.addTriangle (10.0f, t, 10.0f, t + 12.0f, 21.0f, t + 6.0f);
        g.fillPath (triangle);
    }
    else if (kind == pause)
    {
        g.fillRoundedRectangle ({ 10.0f, t, 4.0f, 12.0f }, 1.0f);
        g.fillRoundedRectangle ({ 17.0f, t, 4.0f, 12.0f }, 1.0f);
    }
    else if (kind == record)
    {
        g.fillEllipse (10.0f, t, 12.0f, 12.0f);
    }
    else
    {
        g.fillRoundedRectangle ({ 10.0f, t, 12.0f, 12.0f }, 1.5f);
    }

    g.setFont (Theme::font (12.0f, true));
    // Starts clear of the icons, which end by x = 22, and leaves 5 px at the right: a 100 px
    // button gives text from 27 to 95.
    const auto textArea = getLocalBounds().withTrimmedLeft (27).withWidth (juce::jmax (0, getWidth() - 32));
    g.drawFittedText (getButtonText(), textArea, juce::Justification::centred, 1);
}
