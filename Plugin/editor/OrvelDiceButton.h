// The header's DICE button: a mint pill with a five-pip die.
#pragma once

#include <JuceHeader.h>

#include "editor/ButtonFlags.h"

class OrvelDiceButton : public juce::TextButton
{
public:
    explicit OrvelDiceButton (const juce::String& text = "DICE");

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void paintFace (juce::Graphics&, const ButtonFlags&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelDiceButton)
};
