// The parameter layout: every host-visible parameter, in the order hosts and undo snapshots rely on.
#include "core/OrvelProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout OrvelProcessor::layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    auto twoDecimals = juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float value, int)
                                                                                          { return juce::String (value, 2); });
    if (isApplicationBuild)
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "source", 1 }, "Source",
                                                                  juce::StringArray { "SAMPLE", "LIVE INPUT" }, 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "drone", 1 }, "Drone", true));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.6f, twoDecimals));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "playing", 1 }, "Transport", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "hostSync", 1 }, "Host tempo sync", false));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "tempo", 1 }, "Tempo",
                                                             juce::NormalisableRange<float> (30.0f, 180.0f), 72.0f, twoDecimals));
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "seed", 1 }, "Asterism seed", 1, 9999, 1739));
    return layout;
}
