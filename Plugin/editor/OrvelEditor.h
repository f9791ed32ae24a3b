// The plug-in editor.
#pragma once

#include <JuceHeader.h>

#include "editor/OrvelHostControls.h"
#include "surface/OrvelSurface.h"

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
    OrvelSurface surface;
    juce::Viewport viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelEditor)
};
