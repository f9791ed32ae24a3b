// One strip of the eight-channel mixer: name, pan, effects send (or "WET BUS" on the effects
// return), input trim, level fader with a meter beside it, level read-out, mute and solo.
#pragma once

#include <JuceHeader.h>

#include <memory>

#include "editor/Dial.h"
#include "editor/Switch.h"

class OrvelProcessor;

class ChannelStrip : public juce::Component
{
public:
    // `sendId` is nullptr for the effects return, which has no send. The trim is the channel's
    // entry of OrvelProcessor::mixerTrimIds.
    ChannelStrip (OrvelProcessor&, int index, const juce::String& name, const char* levelId, const char* panId,
                  const char* sendId, const char* muteId, const char* soloId, juce::Colour colour);
    ~ChannelStrip() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The read-out's whole decibels ("-12", "-inf"): halves round to even.
    static juce::String wholeDecibels (float level);

    OrvelProcessor& processor;
    int index;
    juce::String name;
    juce::Colour colour;
    Dial panDial;
    std::unique_ptr<Dial> sendDial;
    Switch muteSwitch, soloSwitch;
    juce::Slider fader, trim;
    // Declared after the sliders, so they let go of them first.
    std::unique_ptr<juce::SliderParameterAttachment> faderAttachment, trimAttachment;

    // Linear levels the meter paints; the owner copies them from the processor's meters.
    float peak = 0.0f, rms = 0.0f;

    static constexpr float faderMidLevel = 0.12589254f;  // -18 dB at half travel

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStrip)
};
