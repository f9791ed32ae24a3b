// EDIT, PERFORM, MENU and INIT in the editor's header: a filled or outlined pill in its own accent.
#pragma once

#include <JuceHeader.h>

#include "editor/ButtonFlags.h"

class OrvelHeaderButton : public juce::TextButton
{
public:
    // A solid button is always filled; an outlined one only while toggled on.
    OrvelHeaderButton (const juce::String& text, juce::Colour accent, bool solid);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void paintFace (juce::Graphics&, const ButtonFlags&);

    const juce::Colour accent;
    const bool solid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelHeaderButton)
};
