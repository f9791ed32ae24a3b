// What the callback carries from one block to the next keeps every bit: LFOs that only step their
// phases carry that finding across blocks until a write or another block length ends it, through
// blocks of mixed lengths with parameters, notes and the transport moving; and the live input is
// taken as its bus gives it (a mono input feeds both sides).
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"
#include "engine/StillBlocks.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using testing_support::bitsOf;
using testing_support::firstDifference;
using testing_support::routeId;
using testing_support::setPlain;

struct Session
{
    std::vector<uint32_t> output;
    std::vector<uint32_t> shown;   // per block: the modulation as noteModulationState records it
    int phasesAlone = 0;           // blocks whose LFOs only stepped their phases
};

// A move made before block `b` (which starts at sample `done`), its notes into `midi`.
using Moves = std::function<void (OrvelProcessor&, juce::MidiBuffer& midi, int b, int done)>;

// `stillBlocks`: whether blocks in which nothing moved may pass the block stages over (the LFOs'
// carried finding among them).
Session render (const std::vector<int>& lengths, double seconds, bool stillBlocks, const Moves& moves)
{
    auto processor = testing_support::playingProcessor (-1, true);
    auto& p = *processor;
    // Six free sines that move nothing, at rates from slow to fast and phases over the turn.
    const float rates[6] = { 0.05f, 0.4f, 2.7f, 7.5f, 1.1f, 5.3f };
    const float phases[6] = { 0.0f, 300.0f, 90.0f, 200.0f, 359.9f, 45.0f };
    for (int i = 0; i < 6; ++i)
    {
        setPlain (p, OrvelProcessor::lfoIds[i][0], rates[i]);
        setPlain (p, OrvelProcessor::indexedId ("lfoPhase", i, 0), phases[i]);
    }
    setPlain (p, "orbOn", 1.0f);
    setPlain (p, "drumsOn", 1.0f);
    p.prepareToPlay (48000.0, *std::max_element (lengths.begin(), lengths.end()));
    SilenceShortcuts::stillBlocks = stillBlocks;

    Session s;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), *std::max_element (lengths.begin(), lengths.end()));
    juce::MidiBuffer midi;
    const int total = (int) (seconds * 48000.0);
    for (int b = 0, done = 0; done < total; ++b)
    {
        const int length = lengths[(size_t) b % lengths.size()];
        buffer.setSize (buffer.getNumChannels(), length, false, false, true);
        buffer.clear();
        midi.clear();
        moves (p, midi, b, done);
        p.processBlock (buffer, midi);
        s.phasesAlone += p.stillBlocks->lfoAloneWrites == p.blockWrites ? 1 : 0;
        for (int n = 0; n < length; ++n)
            for (int ch = 0; ch < 2; ++ch)
                s.output.push_back (bitsOf (buffer.getSample (ch, n)));
        testing_support::noteModulationState (p, s.shown);
        done += length;
    }
    SilenceShortcuts::stillBlocks = true;
    return s;
}

// Before block `b` starting at sample `done`: whether the block holds the moment `seconds`.
bool at (double seconds, int done, int b, const std::vector<int>& lengths)
{
    const int sample = (int) (seconds * 48000.0);
    return done <= sample && sample < done + lengths[(size_t) b % lengths.size()];
}
}

// Runs of blocks whose LFOs only step their phases, each ended by what moves them: a write that
// leaves the LFOs as they were, an LFO given a destination and taken off it, a route reading an
// LFO, the transport stopped and started, notes, and blocks of another length between.
TEST (CallbackCarry, LfoPhasesStepAloneAcrossBlocksAsTheFullStagesStepThem)
{
    // Block lengths in turn, and the least share of blocks (in parts of the whole) whose LFOs
    // must step their phases alone: a block whose length differs from the last one's runs the
    // LFO stage, so lengths that change every block take the stage in every block.
    const struct
    {
        std::vector<int> lengths;
        double aloneAtLeast;
    } blockings[] = { { { 16 }, 0.5 }, { { 16, 1, 48, 7, 128 }, 0.0 }, { { 16, 16, 16, 5, 16, 16, 33 }, 0.3 }, { { 64, 64, 1, 1 }, 0.2 } };
    for (const auto& [lengths, aloneAtLeast] : blockings)
    {
        std::string name;
        for (int length : lengths)
            name += std::to_string (length) + " ";
        SCOPED_TRACE ("blocks of " + name);
        const Moves moves = [&lengths = lengths] (OrvelProcessor& p, juce::MidiBuffer& midi, int b, int done)
        {
            if (at (0.3, done, b, lengths))
                setPlain (p, "gain", 0.5f);
            if (at (0.5, done, b, lengths))
            {
                setPlain (p, OrvelProcessor::lfoIds[3][2], 2.0f);
                setPlain (p, OrvelProcessor::lfoIds[3][3], 0.6f);
            }
            if (at (0.7, done, b, lengths))
                setPlain (p, OrvelProcessor::lfoIds[3][3], 0.0f);
            if (at (0.9, done, b, lengths))
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
                setPlain (p, routeId (1, 0), 4.0f);
                setPlain (p, routeId (1, 1), 2.0f);
                setPlain (p, routeId (1, 2), 0.4f);
            }
            if (at (1.1, done, b, lengths))
            {
                midi.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
                setPlain (p, routeId (1, 2), 0.0f);
            }
            if (at (1.3, done, b, lengths))
                setPlain (p, "playing", 0.0f);
            if (at (1.45, done, b, lengths))
                setPlain (p, "playing", 1.0f);
            if (at (1.7, done, b, lengths))
                setPlain (p, OrvelProcessor::lfoIds[0][0], 9.0f);
        };
        const auto full = render (lengths, 2.0, false, moves);
        const auto carried = render (lengths, 2.0, true, moves);
        EXPECT_EQ (full.phasesAlone, 0);
        EXPECT_GE ((double) carried.phasesAlone, aloneAtLeast * (double) (carried.shown.size() / testing_support::modulationWords));
        testing_support::expectSameOutputAndModulation (carried.output, carried.shown, full.output, full.shown);
    }
}

// A mono input bus feeds the same samples to both sides as a stereo bus given the same signal on
// both channels: the grains, the input channel and everything after them give the same bits.
TEST (CallbackCarry, MonoInputFeedsBothSidesAsAStereoPairOfIt)
{
    // `heard`: the input carries the signal (else silence).
    const auto render = [] (const juce::AudioChannelSet& inputSet, const std::vector<int>& lengths, bool heard = true)
    {
        auto processor = testing_support::playingProcessor (-1, true);
        auto& p = *processor;
        auto layout = p.getBusesLayout();
        layout.inputBuses.getReference (0) = inputSet;
        EXPECT_TRUE (p.setBusesLayout (layout));
        setPlain (p, "source", 1.0f);        // the grains read the live input
        setPlain (p, "inputVolume", 0.8f);   // and the input channel is heard
        setPlain (p, "grainOn", 1.0f);
        p.prepareToPlay (48000.0, *std::max_element (lengths.begin(), lengths.end()));
        std::vector<uint32_t> bits;
        // The signal on the first channel; the second holds it too for the stereo bus, and for
        // the mono bus (where it is an output channel only) something else the input must not read.
        const bool pair = inputSet == juce::AudioChannelSet::stereo();
        const auto input = [pair, heard] (juce::AudioBuffer<float>& block, int done)
        {
            for (int n = 0; n < block.getNumSamples() && ! heard; ++n)
                block.setSample (1, n, pair ? 0.0f : 0.3f);
            for (int n = 0; n < block.getNumSamples() && heard; ++n)
            {
                const auto t = (float) (done + n);
                const float x = 0.4f * std::sin (0.031f * t) + 0.2f * std::sin (0.0071f * t * t * 1e-3f);
                block.setSample (0, n, x);
                block.setSample (1, n, pair ? x : 0.3f * std::cos (0.11f * t));
            }
        };
        testing_support::playSession (p, lengths, 1.0, bits, {}, input);
        return std::make_pair (bits, p.getTotalNumInputChannels());
    };
    for (const auto& lengths : std::vector<std::vector<int>> { { 128 }, { 16, 1, 48, 7 } })
    {
        SCOPED_TRACE ("first block " + std::to_string (lengths.front()));
        const auto [mono, monoChannels] = render (juce::AudioChannelSet::mono(), lengths);
        const auto [stereo, stereoChannels] = render (juce::AudioChannelSet::stereo(), lengths);
        ASSERT_EQ (monoChannels, 1);
        ASSERT_EQ (stereoChannels, 2);
        ASSERT_EQ (mono.size(), stereo.size());
        EXPECT_EQ (firstDifference (mono, stereo), stereo.size());
        // The input is heard.
        const auto silent = render (juce::AudioChannelSet::mono(), lengths, false).first;
        EXPECT_NE (firstDifference (mono, silent), silent.size());
    }
}
