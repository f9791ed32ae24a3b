// MIDI learn: thirteen controls played from controllers. The audio thread learns and plays a
// controller value at once; the 60 Hz timer then writes it into the parameter.
#include "core/OrvelProcessor.h"

int OrvelProcessor::midiTargetIndex (const juce::String& parameterId)
{
    for (int i = 0; i < numMidiTargets; ++i)
        if (parameterId == midiTargets[i])
            return i;
    return -1;
}

// Controller 64 (sustain) plays the bass and 120..127 are channel-mode messages: never learnable.
bool OrvelProcessor::isValidLearnCode (int code) noexcept
{
    const int controller = code % 128;
    return code >= 0 && code <= 2047 && controller <= 119 && controller != 64;
}

void OrvelProcessor::clearMidiMapping (int target)
{
    if (! juce::isPositiveAndBelow (target, numMidiTargets))
        return;
    midiMappings[target] = -1;
    midiValues[target] = -1;
    midiPickup[target] = false;
}

void OrvelProcessor::clearMidiPickups()
{
    for (auto& pickup : midiPickup)
        pickup = false;
}

// The pending controller values as one consistent set, each also in its parameter's units.
OrvelProcessor::MidiPending OrvelProcessor::midiPending() const
{
    MidiPending midi;
    // Mostly nothing is pending: the loads, and the conversions only when one is.
    std::fill (std::begin (midi.plain), std::end (midi.plain), 0.0f);
    int anyPending = -1;
#pragma GCC unroll 16
    for (int i = 0; i < numMidiTargets; ++i)
    {
        midi.value[i] = midiValues[i].load();
        anyPending &= midi.value[i];
    }
#pragma GCC unroll 16
    for (int i = 0; i < numMidiTargets; ++i)
        midi.pickup[i] = midiPickup[i].load();
    if (anyPending < 0)
        return midi;
    for (int i = 0; i < numMidiTargets; ++i)
    {
        const auto* parameter = midiTargetParameters[i];
        if (midi.value[i] >= 0 && parameter != nullptr)
            midi.plain[i] = parameter->convertFrom0to1 ((float) midi.value[i] / 127.0f);
        if (parameter == nullptr)
            midi.value[i] = -1;
    }
    return midi;
}

// The morph position as it stands now: a pending controller value, else the parameter.
float OrvelProcessor::liveMorphPosition() const
{
    const int pending = midiValues[0].load();
    if (pending >= 0 && midiTargetParameters[0] != nullptr)
        return midiTargetParameters[0]->convertFrom0to1 ((float) pending / 127.0f);
    return rawValue ("sceneMorph");
}

// Block stage 3: the scene-active test with its pickup reset, then learning and learned values
// from the whole buffer's controller messages, read from their raw bytes.
void OrvelProcessor::midiLearnStage (const juce::MidiBuffer& midiBuffer)
{
    const bool active = sceneMorphActive (audioHasSceneA, audioHasSceneB);
    const float morphBefore = liveMorphPosition();
    if (active != lastSceneOn.load() || ! (morphBefore == lastMorph.load()))
        clearMidiPickups();
    sceneBlock.active = active;

    for (const auto metadata : midiBuffer)
    {
        const auto* data = metadata.data;
        if (metadata.numBytes != 3 || (data[0] & 0xf0) != 0xb0 || data[1] >= 120 || data[1] == 64)
            continue;

        const int code = (data[0] & 0x0f) * 128 + data[1];
        const int learning = midiLearnTarget.exchange (-1);
        if (juce::isPositiveAndBelow (learning, numMidiTargets))
        {
            // A code belongs to one target: learning takes it from any other.
            for (int i = 0; i < numMidiTargets; ++i)
                if (midiMappings[i].load() == code)
                    clearMidiMapping (i);
            midiMappings[learning] = code;
        }

        const int value = juce::jmin ((int) data[2], 127);
        for (int i = 0; i < numMidiTargets; ++i)
        {
            if (midiMappings[i].load() != code)
                continue;
            if (i == 0)
            {
                // A new morph position gives every picked-up control back to the morph.
                if (liveMorphPosition() != (float) value / 127.0f)
                    clearMidiPickups();
            }
            else
            {
                midiPickup[i] = active;
            }
            midiValues[i] = value;
        }
    }
}

// Timer step: pending values become parameter values without a gesture, so no undo step.
void OrvelProcessor::forwardMidiValues()
{
    for (int i = 0; i < numMidiTargets; ++i)
    {
        int value = midiValues[i].load();
        if (value < 0)
            continue;
        if (auto* parameter = midiTargetParameters[i])
            parameter->setValueNotifyingHost ((float) value / 127.0f);
        // A newer value stored meanwhile makes this fail; it is forwarded next tick.
        midiValues[i].compare_exchange_strong (value, -1);
    }
}
