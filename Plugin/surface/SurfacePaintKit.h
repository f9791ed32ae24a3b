// Drawing helpers shared by the surface's page painters.
#pragma once

#include <JuceHeader.h>

namespace SurfacePaintKit
{
// One line of `text` in `area` in Theme::font, shortened with an ellipsis when it does not fit.
// An area without positive width and height draws nothing.
void text (juce::Graphics&, const juce::String& text, juce::Rectangle<int> area, float size, juce::Colour colour,
           bool bold = false, juce::Justification justification = juce::Justification::centredLeft);

// `colour` with its alpha replaced by `alpha` (0..1).
inline juce::Colour atAlpha (juce::Colour colour, float alpha) { return colour.withAlpha (alpha); }

// Width of the left page column for a surface `width` wide: 0.57 of the content width (the
// surface less 16 px each side), truncated as the layout does. The right column starts 32 px after it.
inline int leftColumnWidth (int width) { return (int) (0.57f * (float) (width - 32)); }
}
