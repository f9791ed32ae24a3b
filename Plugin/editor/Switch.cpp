#include "editor/Switch.h"

#include "editor/BoundParameter.h"

Switch::Switch (OrvelProcessor& processor, const juce::String& parameterId, const juce::String& buttonText)
    : juce::TextButton (buttonText)
{
    auto& parameter = boundParameter (processor, parameterId);
    setComponentID (parameterId);
    setName (parameter.getName (128));
    setClickingTogglesState (true);
    attachment = std::make_unique<juce::ButtonParameterAttachment> (parameter, *this, nullptr);
}

Switch::~Switch()
{
    attachment.reset();
}
