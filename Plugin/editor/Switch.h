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

    // True while the button follows a change of its parameter that did not come from it (a host,
    // an undo, a preset): its click listeners run then too, and can tell the user's clicks apart.
    bool isFollowingParameter() const { return followingParameter; }

    std::unique_ptr<juce::ParameterAttachment> attachment;

protected:
    void clicked() override;

private:
    bool followingParameter = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Switch)
};
