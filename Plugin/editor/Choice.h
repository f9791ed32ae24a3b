// A captioned drop-down list bound to one choice parameter; each selection is one undo step
// named after the parameter.
#pragma once

#include <JuceHeader.h>

#include <memory>

#include "editor/OrvelChoice.h"

class OrvelProcessor;

class Choice : public juce::Component
{
public:
    Choice (OrvelProcessor&, const juce::String& parameterId, const juce::String& caption);
    ~Choice() override;

    // The caption takes the top min(20, height) pixels; the list sits 2 px below it.
    void resized() override;

    juce::Label label;
    OrvelChoice box;
    // Declared last, so it lets go of the list first.
    std::unique_ptr<juce::ComboBoxParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Choice)
};
