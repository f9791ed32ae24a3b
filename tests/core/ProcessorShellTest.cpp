// The processor object: identity, buses, lifecycle and the id builders.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cstring>
#include <thread>

// Exercises the processor as a host would: what it reports about itself, which bus layouts it
// takes, and how it prepares, renders and releases. Each test builds its own processor or calls
// static functions, so no processor state passes between them. Tests that render call
// prepareToPlay before processBlock and stay within the prepared block size. The id builder tests
// cover the functions that form the ids of numbered parameters, both for valid indices and for
// requests that must match nothing.
TEST (ProcessorShell, HostFacingIdentity)
{
    OrvelProcessor processor;
    EXPECT_EQ (processor.getName(), juce::String ("Orvel Grains")); // the tests link the application build
    EXPECT_EQ (processor.getTailLengthSeconds(), 120.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
}

TEST (ProcessorShell, NewProcessorHasNoHistoryAndNoUnsavedChanges)
{
    OrvelProcessor processor;
    EXPECT_TRUE (processor.undoStack.empty());
    EXPECT_TRUE (processor.redoStack.empty());
    EXPECT_FALSE (processor.modified);
    // Slots start at -1, which cannot be mistaken for a controller value, since those run from 0
    // to 127.
    for (int i = 0; i < OrvelProcessor::numMidiTargets; ++i)
    {
        EXPECT_EQ (processor.midiMappings[i].load(), -1);
        EXPECT_EQ (processor.midiValues[i].load(), -1);
    }
}

TEST (ProcessorShell, ApplicationBusLayouts)
{
    OrvelProcessor processor;
    using Set = juce::AudioChannelSet;
    struct Case { Set input, output; bool accepted; };
    // The output has to be stereo. The input may be mono or stereo but not absent, and a 5.1 input
    // is refused.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::stereo(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

// processBlock must not wait for renderLock. It returns a silent block instead and leaves the MIDI
// in the buffer, so the note at sample 3 is not lost.
TEST (ProcessorShell, BlockWhileRenderLockIsHeldIsSilentAndKeepsMidi)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 64; ++n)
            buffer.setSample (ch, n, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);

    std::atomic<bool> held { false }, release { false };
    // Keeps the lock until release is set, which happens only after processBlock returns. A
    // processBlock that waited for the lock would hang the test here.
    std::thread holder ([&]
    {
        const juce::SpinLock::ScopedLockType lock (processor.renderLock);
        held = true;
        while (! release)
            std::this_thread::yield();
    });
    while (! held)
        std::this_thread::yield();

    processor.processBlock (buffer, midi);
    release = true;
    holder.join();

    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
    EXPECT_TRUE (buffer.hasBeenCleared());
    EXPECT_EQ (midi.getNumEvents(), 1);

    processor.processBlock (buffer, midi); // a rendered block consumes the MIDI
    EXPECT_TRUE (midi.isEmpty());
}

// A load worked out against the block's duration has nothing to divide by at 0 samples; infinity
// and NaN both fail the finite check.
TEST (ProcessorShell, LoadFigureForEmptyAndSingleSampleBlocks)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 1);
    for (int size : { 0, 1 })
    {
        juce::AudioBuffer<float> buffer (2, size);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        const float load = processor.cpuLoad.load();
        EXPECT_TRUE (std::isfinite (load));
        EXPECT_GE (load, 0.0f);
    }
}

TEST (ProcessorShell, IdBuilders)
{
    EXPECT_STREQ (OrvelProcessor::indexedId ("wall", 63, 1), "wall63_1");
    EXPECT_STREQ (OrvelProcessor::indexedId ("phrase", 10, 5), "phrase10_5");
    EXPECT_STREQ (OrvelProcessor::indexedId ("lfoRestart", 5, 0), "lfoRestart5_0");
    EXPECT_STREQ (OrvelProcessor::indexedId ("lfoClock", 3, 0), "lfoClock3_0");
    EXPECT_STREQ (OrvelProcessor::indexedId ("lfoPhase", 2, 0), "lfoPhase2_0");
    EXPECT_STREQ (OrvelProcessor::indexedId ("response", 5, 3), "response5_3");
    // EXPECT_EQ on C strings compares addresses: equal arguments must give the same pointer back.
    // Code that collects these pointers without copying the text depends on them staying valid.
    EXPECT_EQ (OrvelProcessor::indexedId ("response", 2, 3), OrvelProcessor::indexedId ("response", 2, 3));
    EXPECT_STREQ (OrvelProcessor::drumStepId (3, 15), "drumStep3_15");
    EXPECT_STREQ (OrvelProcessor::drumStepId (0, 0), "drumStep0_0");
    EXPECT_EQ (OrvelProcessor::drumStepId (1, 7), OrvelProcessor::drumStepId (1, 7));
}

#if ! JUCE_DEBUG
// Out-of-range requests assert in debug builds; in release they must name no parameter.
TEST (ProcessorShell, IdBuildersOutOfRangeNameNoParameter)
{
    OrvelProcessor processor;
    // Unknown, shortened, wrongly cased, empty and null names, then indices just past a limit: 64
    // for a wall, 4 for a drum lane, 16 for a step.
    const char* bad[] = {
        OrvelProcessor::indexedId ("walls", 0, 0),
        OrvelProcessor::indexedId ("lfoCloc", 0, 0),
        OrvelProcessor::indexedId ("l", 0, 0),
        OrvelProcessor::indexedId ("", 0, 0),
        OrvelProcessor::indexedId ("Phrase", 0, 0),
        OrvelProcessor::indexedId (nullptr, 0, 0),
        OrvelProcessor::indexedId ("wall", 64, 0),
        OrvelProcessor::indexedId ("wall", -1, 0),
        OrvelProcessor::indexedId ("wall", 0, 6),
        OrvelProcessor::drumStepId (4, 0),
        OrvelProcessor::drumStepId (0, 16),
        OrvelProcessor::drumStepId (-1, -1),
    };
    for (auto* id : bad)
    {
        ASSERT_NE (id, nullptr);
        EXPECT_EQ (processor.parameters.getParameter (id), nullptr) << id;
    }
}
#endif

TEST (ProcessorShell, EditorCanBeCreatedAndDestroyedRepeatedly)
{
    OrvelProcessor processor;
    for (int i = 0; i < 3; ++i)
    {
        // The editor is destroyed at the end of each pass, before the next one is created and
        // before its processor goes.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1260);
        EXPECT_EQ (editor->getHeight(), 800);
    }
}

TEST (ProcessorShell, RepeatedLifecycleRendersFiniteBlocks)
{
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        OrvelProcessor processor;
        // Even cycles run at 48000 Hz and odd ones at 44100, so set-up tied to the sample rate is
        // covered for both.
        processor.prepareToPlay (cycle % 2 == 0 ? 48000.0 : 44100.0, 256);
        testing_support::renderBlocks (processor, 256, 4, [] (const juce::AudioBuffer<float>& b)
                                       { EXPECT_TRUE (testing_support::allFinite (b)); });
        processor.releaseResources();
        EXPECT_FALSE (processor.audioReady.load());
    }
}
