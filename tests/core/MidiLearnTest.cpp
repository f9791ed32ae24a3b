// MIDI learn: learning codes, learned values played at once and forwarded by the timer, pickup.
#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "TestSupport.h"
#include "engine/AllocationCounter.h"

#include <initializer_list>
#include <vector>

namespace
{
using testing_support::setPlain;

// Feeds raw MIDI bytes to an OrvelProcessor block by block and checks the atomics that learning
// and playing leave behind. An armed midiLearnTarget is consumed by a block, which fills
// midiMappings; a mapped controller stores 0 to 127 in midiValues, where -1 means nothing is
// pending. effectiveValue reflects a pending value at once, while rawValue follows only after the
// message loop has run the timer. Tests of the whole path therefore run a block first and call
// forwardPendingValues afterwards.
constexpr int drift = 1, bloom = 2, grainFader = 4;

// The channel counts from 0 and is OR-ed into the status byte, so channel 2 gives 0xB2. It must
// stay within 0 to 15, or it would spill into the message type bits.
std::vector<juce::uint8> controller (int channel, int number, int value)
{
    return { (juce::uint8) (0xb0 | channel), (juce::uint8) number, (juce::uint8) value };
}

// One block of 64 samples with these messages at its start.
void blockWith (OrvelProcessor& processor, std::initializer_list<std::vector<juce::uint8>> messages = {})
{
    // At least two channels even with fewer inputs, because processBlock writes its output into
    // the same buffer.
    juce::AudioBuffer<float> buffer (juce::jmax (2, processor.getTotalNumInputChannels()), 64);
    juce::MidiBuffer midi;
    for (const auto& bytes : messages)
        midi.addEvent (bytes.data(), (int) bytes.size(), 0);
    processor.processBlock (buffer, midi);
}

// Runs the message loop until the 60 Hz timer has forwarded every pending value.
void forwardPendingValues (OrvelProcessor& processor)
{
    // A negative slot counts as forwarded. EXPECT_TRUE records a timeout but lets the calling test
    // go on.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&]
    {
        for (auto& value : processor.midiValues)
            if (value.load() >= 0)
                return false;
        return true;
    })) << "the timer never forwarded the pending values";
}

// Goes through the target's own range, as the expected value must match exactly: 32 becomes 32 /
// 127, about 0.252, before conversion.
float plainOf (OrvelProcessor& processor, int target, int value)
{
    return processor.midiTargetParameters[target]->convertFrom0to1 ((float) value / 127.0f);
}
}

TEST (MidiLearn, OnlyLearnableControllerMessagesConsumeAnArmedLearn)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    processor.midiLearnTarget = drift;

    const std::vector<juce::uint8> ignored[] = {
        controller (0, 64, 100),                // sustain plays the bass
        controller (0, 121, 100),               // channel-mode messages
        controller (3, 120, 100),
        { 0xb0, 1 },                            // two bytes only
        { 0xc0, 5 },                            // a program change
        { 0x90, 60, 100 },                      // a note
    };
    // One block per message, so a failure points at a single message; the learn armed above must
    // survive all of them.
    for (const auto& message : ignored)
    {
        blockWith (processor, { message });
        EXPECT_EQ (processor.midiLearnTarget.load(), drift);
        EXPECT_EQ (processor.midiMappings[drift].load(), -1);
    }

    // Controller 1 on MIDI channel 3 (status 0xB2) learns 1 + 128 x 2; only the first message learns.
    blockWith (processor, { controller (2, 1, 90), controller (0, 7, 30) });
    EXPECT_EQ (processor.midiLearnTarget.load(), -1);
    EXPECT_EQ (processor.midiValues[drift].load(), 90);
    for (int i = 0; i < OrvelProcessor::numMidiTargets; ++i)
        EXPECT_EQ (processor.midiMappings[i].load(), i == drift ? 257 : -1) << i;
}

TEST (MidiLearn, LearningTakesTheCodeFromItsPreviousTarget)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    // Seeds drift as if it had learned the code, received 12 and been picked up. Learning must
    // clear all three, or the stale 12 would still override drift.
    processor.midiMappings[drift] = 257;
    processor.midiValues[drift] = 12;
    processor.midiPickup[drift] = true;

    processor.midiLearnTarget = bloom;
    blockWith (processor, { controller (2, 1, 100) });
    EXPECT_EQ (processor.midiMappings[drift].load(), -1);
    EXPECT_EQ (processor.midiValues[drift].load(), -1);
    EXPECT_FALSE (processor.midiPickup[drift].load());
    EXPECT_EQ (processor.midiMappings[bloom].load(), 257);
    // The learning message already drives its new control.
    EXPECT_EQ (processor.effectiveValue ("bloom"), plainOf (processor, bloom, 100));
    EXPECT_EQ (processor.effectiveValue ("drift"), processor.rawValue ("drift"));
}

TEST (MidiLearn, ValuePlaysAtOnceAndReachesTheParameterAtTheNextTick)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    processor.midiMappings[grainFader] = 5 + 128 * 9;
    const float before = processor.rawValue ("grainVolume");

    blockWith (processor, { controller (9, 5, 32) });
    const float heard = plainOf (processor, grainFader, 32);
    // If the controller happened to land on the starting value, the comparisons below could not
    // tell a pending value from a forwarded one.
    ASSERT_NE (heard, before);
    EXPECT_EQ (processor.effectiveValue ("grainVolume"), heard);
    blockWith (processor);
    EXPECT_EQ (processor.effectiveValue ("grainVolume"), heard) << "pending until the timer runs";
    EXPECT_EQ (processor.rawValue ("grainVolume"), before);

    forwardPendingValues (processor);
    EXPECT_EQ (EditTesting::value (processor, "grainVolume"), 32.0f / 127.0f);
    EXPECT_EQ (processor.rawValue ("grainVolume"), heard);
    EXPECT_TRUE (processor.undoStack.empty()) << "learned values are not undoable";
}

// The audio thread may store a newer value while the timer forwards the older one.
TEST (MidiLearn, ValueArrivingDuringForwardingIsForwardedAtTheFollowingTick)
{
    OrvelProcessor processor;
    auto& fader = EditTesting::parameter (processor, "grainVolume");

    struct NewerValueOnFirstChange : juce::AudioProcessorParameter::Listener
    {
        OrvelProcessor& processor;
        int changes = 0;
        explicit NewerValueOnFirstChange (OrvelProcessor& p) : processor (p) {}
        void parameterValueChanged (int, float) override
        {
            // Runs inside the parameter change, so it stands in for the audio thread storing 100
            // while 40 is being forwarded. A timer that cleared the slot after setting the
            // parameter would lose the 100 and leave one change instead of two. Storing only on
            // the first change lets forwarding come to an end.
            if (++changes == 1)
                processor.midiValues[grainFader] = 100;
        }
        void parameterGestureChanged (int, bool) override {}
    } newer (processor);
    fader.addListener (&newer);

    processor.midiValues[grainFader] = 40;
    forwardPendingValues (processor);
    // The fader holds a plain pointer to the listener, which is destroyed before the processor, so
    // it has to be detached first.
    fader.removeListener (&newer);
    EXPECT_EQ (newer.changes, 2);
    EXPECT_EQ (fader.getValue(), 100.0f / 127.0f);
}

TEST (MidiLearn, ControllerTakesAFaderOutOfAStillMorphUntilTheMorphMoves)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    setPlain (processor, "grainVolume", 0.2f);
    processor.captureScene (0);
    setPlain (processor, "grainVolume", 0.8f);
    processor.captureScene (1);
    // Exactly the position that controller value 64 produces, so sending 64 later does not move
    // the morph.
    setPlain (processor, "sceneMorph", 64.0f / 127.0f);
    setPlain (processor, "sceneOn", 1.0f);
    processor.midiMappings[grainFader] = 7;
    processor.midiMappings[0] = 1; // the morph's own controller
    blockWith (processor);
    blockWith (processor);
    const float morphed = processor.effectiveValue ("grainVolume");
    // About 0.2 + 0.6 x 0.504 = 0.502, a value neither scene holds by itself.
    EXPECT_EQ (morphed, 0.2f + (0.8f - 0.2f) * (64.0f / 127.0f));

    blockWith (processor, { controller (0, 7, 10) });
    EXPECT_TRUE (processor.midiPickup[grainFader].load());
    EXPECT_EQ (processor.effectiveValue ("grainVolume"), plainOf (processor, grainFader, 10));
    forwardPendingValues (processor);
    blockWith (processor);
    EXPECT_EQ (processor.effectiveValue ("grainVolume"), processor.rawValue ("grainVolume")) << "picked up after forwarding";

    // The morph controller at the position the morph already has releases nothing...
    blockWith (processor, { controller (0, 1, 64) });
    EXPECT_TRUE (processor.midiPickup[grainFader].load());
    // ...a new position releases every fader.
    blockWith (processor, { controller (0, 1, 127) });
    EXPECT_FALSE (processor.midiPickup[grainFader].load());
    EXPECT_EQ (processor.effectiveValue ("grainVolume"), 0.8f);

    // The same controller while the morph is off does not pick up.
    setPlain (processor, "sceneOn", 0.0f);
    blockWith (processor);
    blockWith (processor, { controller (0, 7, 11) });
    EXPECT_FALSE (processor.midiPickup[grainFader].load());
    EXPECT_EQ (processor.effectiveValue ("grainVolume"), plainOf (processor, grainFader, 11));
}

TEST (MidiLearn, LearningAndMorphingAllocateNothingInTheCallback)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    processor.captureScene (0);
    processor.captureScene (1);
    setPlain (processor, "sceneOn", 1.0f);
    processor.midiMappings[grainFader] = 7;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    for (int b = 0; b < 8; ++b)
    {
        midi.clear();
        // Arms a different target from the block before, so controller 7 is learned again and
        // taken from its previous owner, which covers the reassigning path too. Controller 20 + b
        // comes second, after the learn is used up.
        processor.midiLearnTarget = b % OrvelProcessor::numMidiTargets;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, b), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + b, b), 3);
        // Created after the events are added, so the test's own buffer work stays outside the
        // count.
        AllocationCounter counter;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0u) << "block " << b;
    }
}
