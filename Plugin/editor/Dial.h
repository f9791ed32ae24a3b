// A labelled knob bound to one parameter, with an editable value box below it. Drags, typed
// values and the double-click (or Alt-click) reset each reach the parameter as one gesture, so
// each is one undo step named after the parameter.
#pragma once

#include <JuceHeader.h>

#include <memory>

#include "editor/OrvelDialSlider.h"
#include "editor/ValueText.h"

class OrvelProcessor;

class Dial : public juce::Component
{
public:
    Dial (OrvelProcessor&, const juce::String& parameterId, const juce::String& caption, const juce::String& tooltip,
          juce::Colour accent);
    ~Dial() override;

    // The caption takes the top min(20, height) pixels, the knob the rest.
    void resized() override;

    // Restyles the knob as a horizontal bar with its value box on the right (the master strip's
    // and the output panel's level controls).
    void makeHorizontal (int valueBoxWidth, int valueBoxHeight);

    juce::String tooltipText;
    OrvelDialSlider slider;
    juce::Label label;
    // Declared last, so it lets go of the slider before the slider and the label go.
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dial)
};
