// A toggle button bound to one on/off parameter; each click is one undo step named after it.
#pragma once

#include <JuceHeader.h>

#include <memory>

class OrvelProcessor;

class Switch : public juce::TextButton
{
public:
    Switch (OrvelProcessor&, const juce::String& parameterId, const juce::String& buttonText);
    ~Switch() override;

    std::unique_ptr<juce::ButtonParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Switch)
};
