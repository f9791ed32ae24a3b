/*
 * Parameter changes reach the toggle state through the attachment's callback, and clicks go back
 * through clicked(), where the flag keeps the first path from setting off the second.
 */
#include "editor/Switch.h"

#include "editor/BoundParameter.h"

Switch::Switch (OrvelProcessor& processor, const juce::String& parameterId, const juce::String& buttonText)
    : juce::TextButton (buttonText)
{
    auto& parameter = boundParameter (processor, parameterId);
    setComponentID (parameterId);
    setName (parameter.getName (128));
    setClickingTogglesState (true);
    attachment = std::make_unique<juce::ParameterAttachment> (parameter, [this] (float value)
    {
        // The synchronous notification makes clicked() run before this guard restores the flag.
        const juce::ScopedValueSetter<bool> following (followingParameter, true);
        setToggleState (value >= 0.5f, juce::sendNotificationSync);
    }, nullptr);
    attachment->sendInitialUpdate();
}

void Switch::clicked()
{
    if (! followingParameter)
        attachment->setValueAsCompleteGesture (getToggleState() ? 1.0f : 0.0f);
}

Switch::~Switch()
{
    // Ends the callbacks while the flag they set still exists.
    attachment.reset();
}
