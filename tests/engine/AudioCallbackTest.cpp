// The callback's frame and transport, driven through the real processor.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/SoundLibrary.h"
#include "engine/AllocationCounter.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{
using testing_support::setPlain;

// A play head whose answers the test sets.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};
}

TEST (AudioCallback, ClockAdvancesAtTempoOnlyWhilePlaying)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    setPlain (processor, "tempo", 120.0f);

    testing_support::renderBlocks (processor, 480, 10);
    EXPECT_EQ (processor.clockBeats, 0.0) << "stopped transport must not move the clock";

    setPlain (processor, "playing", 1.0f);
    testing_support::renderBlocks (processor, 480, 100); // one second
    EXPECT_NEAR (processor.clockBeats, 2.0, 1e-9);       // 120 BPM: 1/24000 beat per sample
    EXPECT_FLOAT_EQ (processor.currentTempo.load(), 120.0f);

    setPlain (processor, "playing", 0.0f);
    const double held = processor.clockBeats;
    testing_support::renderBlocks (processor, 480, 10);
    EXPECT_EQ (processor.clockBeats, held);
}

TEST (AudioCallback, SeedOrReplayChangeRestartsTheClockAtTheNextBlock)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    setPlain (processor, "playing", 1.0f);
    testing_support::renderBlocks (processor, 256, 20);
    ASSERT_GT (processor.clockBeats, 0.0);

    processor.replayCounter += 1;
    testing_support::renderBlocks (processor, 1, 1);
    EXPECT_NEAR (processor.clockBeats, 72.0 / (60.0 * 48000.0), 1e-12) << "clock restarts from 0";

    testing_support::renderBlocks (processor, 256, 20);
    setPlain (processor, "seed", 42.0f);
    testing_support::renderBlocks (processor, 1, 1);
    EXPECT_NEAR (processor.clockBeats, 72.0 / (60.0 * 48000.0), 1e-12);
    EXPECT_EQ (processor.appliedSeed, 42);
}

TEST (AudioCallback, HostSyncFollowsThePlayHead)
{
    OrvelProcessor processor;
    FakePlayHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, 480);
    setPlain (processor, "playing", 1.0f);
    setPlain (processor, "hostSync", 1.0f);

    head.info.setIsPlaying (true);
    head.info.setBpm (90.0);
    head.info.setPpqPosition (16.0);
    testing_support::renderBlocks (processor, 480, 1);
    EXPECT_FLOAT_EQ (processor.currentTempo.load(), 90.0f);
    EXPECT_NEAR (processor.clockBeats, 16.0 + 480 * 90.0 / (60.0 * 48000.0), 1e-9);

    // A stopped host stops the clock even with the transport switch on.
    head.info.setIsPlaying (false);
    testing_support::renderBlocks (processor, 480, 1);
    EXPECT_EQ (processor.clockBeats, 16.0);

    // A tempo that is not a positive number falls back to the tempo parameter.
    for (double bad : { 0.0, -10.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
    {
        head.info.setIsPlaying (true);
        head.info.setBpm (bad);
        testing_support::renderBlocks (processor, 480, 1);
        EXPECT_FLOAT_EQ (processor.currentTempo.load(), 72.0f) << bad;
        EXPECT_TRUE (std::isfinite (processor.clockBeats));
    }

    // Position without tempo: parameter tempo between block starts.
    head.info.setBpm ({});
    head.info.setPpqPosition (4.0);
    testing_support::renderBlocks (processor, 480, 1);
    EXPECT_NEAR (processor.clockBeats, 4.0 + 480 * 72.0 / (60.0 * 48000.0), 1e-9);

    // A position that is not finite counts as not given: the clock runs on from where it stood,
    // and so does the pre-read that the LFO restart uses.
    for (double bad : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN() })
    {
        const double before = processor.clockBeats;
        head.info.setPpqPosition (bad);
        testing_support::renderBlocks (processor, 480, 1);
        EXPECT_EQ (processor.block.preReadPosition, before) << bad;
        EXPECT_NEAR (processor.clockBeats, before + 480 * 72.0 / (60.0 * 48000.0), 1e-9) << bad;
    }
    processor.setPlayHead (nullptr);
}

TEST (AudioCallback, PreparationDropsARunningTakeTail)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    setPlain (processor, "playing", 1.0f);
    processor.takeTailRemaining = 48000;
    processor.takeRecording = true;

    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.takeTailRemaining.load(), -1);
    EXPECT_FALSE (processor.takeRecording.load());
    testing_support::renderBlocks (processor, 256, 4);
    EXPECT_GT (processor.clockBeats, 0.0) << "the transport plays again after re-preparation";
}

// The controllers that release notes get past MIDI learn to the grain keys; the grains ignore the
// sustain pedal (only the bass voice holds notes with it).
TEST (AudioCallback, AllSoundOffAndAllNotesOffReleaseTheGrainKeys)
{
    for (int controller : { 120, 123 })
    {
        OrvelProcessor processor;
        processor.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (2, 64, 127), 0);
        midi.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOn (2, 67, (juce::uint8) 100), 1);
        midi.addEvent (juce::MidiMessage::noteOff (2, 67), 2);
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (processor.grainHeld[64]);
        EXPECT_FALSE (processor.grainHeld[67]) << "released although the pedal is down";
        EXPECT_FLOAT_EQ (processor.grainTranspose, 4.0f) << "highest held key after release";

        midi.addEvent (juce::MidiMessage::controllerEvent (2, controller, 0), 10);
        midi.addEvent (juce::MidiMessage::noteOn (2, 70, (juce::uint8) 100), 64); // beyond the block: dropped
        processor.processBlock (buffer, midi);
        EXPECT_FALSE (processor.grainHeld[64]) << "controller " << controller;
        EXPECT_FALSE (processor.grainAnyHeld) << "controller " << controller;
        EXPECT_FALSE (processor.grainHeld[70]);
        EXPECT_FLOAT_EQ (processor.grainTranspose, 4.0f) << "release keeps the last transposition";
        EXPECT_TRUE (midi.isEmpty());
    }
}

namespace
{
// The counter must see both kinds of allocation, or a zero count proves nothing.
void expectCounterSeesAllocations()
{
    {
        AllocationCounter sanity;
        static int* volatile sink;
        sink = new int (1);
        delete sink;
        ASSERT_EQ (sanity.count(), 1u) << "the counter must see allocations";
    }
    if (AllocationCounter::seesMalloc)
    {
        AllocationCounter sanity;
        static void* volatile sink;
        sink = std::malloc (16);
        std::free (sink);
        ASSERT_EQ (sanity.count(), 1u) << "the counter must see the framework's own allocations";
    }
}
}

TEST (AudioCallback, NoAllocationInsideProcessBlockAfterPreparation)
{
    ASSERT_NO_FATAL_FAILURE (expectCounterSeesAllocations());

    // System-exclusive messages of 3, 64 and 1,000 bytes in all, start and end bytes included.
    std::vector<juce::MidiMessage> sysEx;
    for (int size : { 3, 64, 1000 })
    {
        const std::vector<juce::uint8> payload ((size_t) size - 2, 0x42);
        sysEx.push_back (juce::MidiMessage::createSysExMessage (payload.data(), (int) payload.size()));
        ASSERT_EQ (sysEx.back().getRawDataSize(), size);
    }

    OrvelProcessor processor;
    for (int blockSize : { 1, 17, 64, 512, 4096 })
    {
        processor.prepareToPlay (48000.0, blockSize);
        setPlain (processor, "playing", 1.0f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        for (int b = 0; b < 8; ++b)
        {
            buffer.clear();
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + b, (juce::uint8) 90), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
            for (const auto& message : sysEx)
                midi.addEvent (message, 0);
            AllocationCounter counter;
            processor.processBlock (buffer, midi);
            EXPECT_EQ (counter.count(), 0u) << "block size " << blockSize << ", block " << b;
        }
    }
}

// Every factory preset playing, prepared at small, common, large and odd block sizes: the first
// blocks take over the preset's sample, designer voices and scenes, later ones run its layers,
// sends and morph; none of them may allocate. Each preset renders about a third of a second per
// size (the presets' ten-second renders live with the factory preset tests), which keeps the
// sweep to seconds.
TEST (AudioCallback, NoAllocationInsideProcessBlockForEveryPresetAndBlockSize)
{
    ASSERT_NO_FATAL_FAILURE (expectCounterSeesAllocations());
    OrvelProcessor processor;
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    constexpr int blockSizes[] = { 16, 128, 1024, 333 };
    for (int p = 0; p < SoundLibrary::numPresets; ++p)
        for (int k = 0; k < 4; ++k)
        {
            // The preset is loaded into a prepared processor, at a different first size for each
            // preset, so that the sample and voice hand-over is counted at every size.
            const int blockSize = blockSizes[(p + k) % 4];
            processor.prepareToPlay (48000.0, blockSize);
            if (k == 0)
            {
                processor.applyPreset (p);
                setPlain (processor, "playing", 1.0f);
            }
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int b = 0, blocks = 16000 / blockSize + 2; b < blocks; ++b)
            {
                buffer.clear();
                midi.clear();
                if (b == 1)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
                AllocationCounter counter;
                processor.processBlock (buffer, midi);
                ASSERT_EQ (counter.count(), 0u) << "preset " << p << ", block size " << blockSize << ", block " << b;
            }
        }
}

// The callback copies the scenes and the custom outline only after a writer moved them: every
// writer's change reaches the audio copies by the next block.
TEST (AudioCallback, ScenesAndOutlineReachTheAudioCopiesAfterEveryWriter)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    const auto copiesMatch = [&processor]
    {
        testing_support::renderBlocks (processor, 64, 1);
        const juce::SpinLock::ScopedLockType lock (processor.sceneLock);
        const auto& a = processor.audioOutline;
        const auto& b = processor.customOutline;
        return std::equal (std::begin (processor.sceneA), std::end (processor.sceneA), std::begin (processor.audioSceneA))
               && std::equal (std::begin (processor.sceneB), std::end (processor.sceneB), std::begin (processor.audioSceneB))
               && processor.audioHasSceneA == processor.hasSceneA.load() && processor.audioHasSceneB == processor.hasSceneB.load()
               && a.count == b.count && a.points == b.points;
    };
    ASSERT_TRUE (copiesMatch());

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    setPlain (processor, "size", 900.0f);
    processor.captureScene (0);
    EXPECT_TRUE (copiesMatch()) << "capture A";
    setPlain (processor, "size", 100.0f);
    processor.captureScene (1);
    EXPECT_TRUE (copiesMatch()) << "capture B";

    AsterismEngine::Outline triangle;
    triangle.count = 3;
    triangle.points[0] = { 0.0f, 0.8f };
    triangle.points[1] = { -0.7f, -0.5f };
    triangle.points[2] = { 0.7f, -0.5f };
    ASSERT_TRUE (processor.setCollisionOutline (triangle));
    EXPECT_TRUE (copiesMatch()) << "outline";
    EXPECT_EQ (processor.audioOutline.count, 3);

    processor.undo();
    EXPECT_TRUE (copiesMatch()) << "undo";
    EXPECT_EQ (processor.audioOutline.count, 0);
    processor.redo();
    EXPECT_TRUE (copiesMatch()) << "redo";

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (copiesMatch()) << "restore";
    EXPECT_FALSE (processor.audioHasSceneA);

    processor.captureScene (0);
    processor.applyPreset (3);
    EXPECT_TRUE (copiesMatch()) << "preset";
}
