// Small helpers shared by the surface's layout files.
#pragma once

#include <JuceHeader.h>

namespace surface_geometry
{
inline int max0 (int v) { return juce::jmax (0, v); }

// The framework gives a negative width or height 0: however small the surface, no control gets
// a negative size.
inline void place (juce::Component& component, juce::Rectangle<int> bounds)
{
    component.setBounds (bounds);
    component.setVisible (true);
}
}
