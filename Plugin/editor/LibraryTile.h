// A clickable card of the LIBRARY page: title, optional muted subtitle, and an accent bar while
// it marks the current item (its toggle state).
#pragma once

#include <JuceHeader.h>

#include "editor/ButtonFlags.h"
#include "editor/TextPicture.h"

class LibraryTile : public juce::TextButton
{
public:
    LibraryTile (const juce::String& title, const juce::String& subtitle, juce::Colour accent);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void paintFace (juce::Graphics&, const ButtonFlags&);

    // A favourite preset's title begins with this mark.
    static inline const juce::String favouriteMark { juce::CharPointer_UTF8 ("\xe2\x98\x85 ") };

    juce::String subtitle;  // may be empty: the title then takes the whole height
    juce::Colour accent;

private:
    TextPicture titleText, subtitleText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryTile)
};
