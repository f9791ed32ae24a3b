// A number shown as text, built again only when the number changes: a repaint that shows the
// same value builds no string.
#pragma once

#include <JuceHeader.h>

#include <limits>

class NumberText
{
public:
    // prefix + the value with `decimals` decimals + suffix; the same pieces at every call site.
    const juce::String& show (const char* prefix, float value, int decimals, const char* suffix)
    {
        if (! (value == shown))  // NaN never equals itself, so the first call always builds
        {
            shown = value;
            text = prefix + juce::String (value, decimals) + suffix;
        }
        return text;
    }

private:
    float shown = std::numeric_limits<float>::quiet_NaN();
    juce::String text;
};
