// PLAY / PAUSE and RECORD / STOP in the editor's header: a coloured pill with a transport icon.
#pragma once

#include <JuceHeader.h>

#include "editor/ButtonFlags.h"

class OrvelTransportButton : public juce::TextButton
{
public:
    enum Kind { play = 0, pause = 1, record = 2, stop = 3 };

    OrvelTransportButton (const juce::String& text, int kind);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void paintFace (juce::Graphics&, const ButtonFlags&);

    // Set by the editor as the transport and the take change; it repaints on a change. The kind
    // picks the colour and the icon only: the text stays whatever the editor set.
    int kind = play;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelTransportButton)
};
