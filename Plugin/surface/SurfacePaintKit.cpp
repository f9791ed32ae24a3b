// Drawing helpers shared by the surface's page painters.
#include "surface/SurfacePaintKit.h"

#include "editor/Theme.h"

// Draws one line of text for the page painters; the colour and font stay set on the Graphics, so a
// caller must set its own before drawing more.
void SurfacePaintKit::text (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float size,
                            juce::Colour colour, bool bold, juce::Justification justification)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;
    g.setColour (colour);
    g.setFont (Theme::font (size, bold));
    g.drawText (text, area, justification, true);
}
