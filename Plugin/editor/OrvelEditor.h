// The plug-in editor.
#pragma once

#include <JuceHeader.h>

#include "editor/OrvelHostControls.h"

class OrvelProcessor;

class OrvelEditor : public juce::AudioProcessorEditor,
                    public OrvelHostControls,
                    private juce::Timer
{
public:
    explicit OrvelEditor (OrvelProcessor&);
    ~OrvelEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void refresh();

    OrvelProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelEditor)
};
