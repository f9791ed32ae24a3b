// LFOs that are all free sines moving nothing, in blocks that publish nothing, only step their
// phases: the readouts of the blocks that publish, and the sound once an LFO is turned onto a
// destination, are as when every block works every LFO out, at short, single-sample, odd and
// changing block lengths and with phase offsets that wrap.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace
{
using testing_support::bitsOf;
using testing_support::firstDifference;
using testing_support::setPlain;

struct Session
{
    std::vector<uint32_t> output, shown;
};

// `stepsAlone`: the phase-only steps on (they ride with the still blocks' switch).
Session render (const std::vector<int>& lengths, bool stepsAlone, const std::array<float, 6>& rates)
{
    auto processor = testing_support::playingProcessor (-1, true);
    SilenceShortcuts::stillBlocks = stepsAlone;
    auto& p = *processor;
    // Six free sines at unlike rates, two with phase offsets that wrap past a turn.
    for (int i = 0; i < 6; ++i)
        setPlain (p, OrvelProcessor::lfoIds[i][0], rates[i]);
    setPlain (p, OrvelProcessor::indexedId ("lfoPhase", 2, 0), 300.0f);
    setPlain (p, OrvelProcessor::indexedId ("lfoPhase", 4, 0), 190.0f);
    p.prepareToPlay (48000.0, *std::max_element (lengths.begin(), lengths.end()));

    Session s;
    // At 0.6 s the fast sine moves the grain size, from the phase its steps left.
    const std::vector<testing_support::TimedMove> moves { { 0.6, OrvelProcessor::lfoIds[2][2], 2.0f },
                                                          { 0.6, OrvelProcessor::lfoIds[2][3], 0.7f } };
    testing_support::playSession (p, lengths, 1.0, s.output, moves, {},
                                  [&]
                                  {
                                      for (int i = 0; i < 6; ++i)
                                      {
                                          s.shown.push_back (bitsOf (p.lfoValues[i].load()));
                                          s.shown.push_back (bitsOf (p.routeValues[i].load()));
                                      }
                                  });
    SilenceShortcuts::stillBlocks = true;
    return s;
}
}

TEST (HeldLfoPhases, PhaseStepsAloneKeepTheReadoutsAndTheSound)
{
    // Unlike rates, and rates at which every sine turns over a few times (the phases step two at
    // a time: each of a pair must wrap on its own).
    const std::array<float, 6> rateSets[] = { { 2.7f, 0.05f, 7.5f, 0.31f, 8.0f, 1.0f }, { 3.1f, 5.7f, 2.3f, 9.1f, 4.4f, 6.6f } };
    for (const auto& rates : rateSets)
    {
        for (const auto& lengths : std::vector<std::vector<int>> { { 16 }, { 1 }, { 37 }, { 16, 1, 100, 128, 7, 64, 33 } })
        {
            SCOPED_TRACE ("blocks of " + std::to_string (lengths.front()) + (lengths.size() > 1 ? " and others" : "") + ", second rate "
                          + std::to_string (rates[1]));
            const auto full = render (lengths, false, rates);
            const auto alone = render (lengths, true, rates);
            ASSERT_EQ (alone.output.size(), full.output.size());
            const auto sample = firstDifference (alone.output, full.output);
            EXPECT_EQ (sample, full.output.size()) << "first output difference at sample " << sample / 2;
            const auto value = firstDifference (alone.shown, full.shown);
            EXPECT_EQ (value, full.shown.size()) << "first readout difference in block " << value / 12;
        }
    }
}

// The host stops in a block that publishes nothing and starts again in the next, where an LFO is
// set onto the grain size to restart with the transport: the phase-only step must have noted the
// stop, or the restart is missed.
TEST (HeldLfoPhases, ARestartRightAfterAStepAloneStillRestarts)
{
    const auto render = [] (bool stepsAlone)
    {
        auto processor = testing_support::playingProcessor (-1, true);
        SilenceShortcuts::stillBlocks = stepsAlone;
        auto& p = *processor;
        testing_support::HostTransport host;
        host.playing = true;
        setPlain (p, "hostSync", 1.0f);
        p.setPlayHead (&host);
        p.prepareToPlay (48000.0, 16);
        std::vector<uint32_t> output;
        juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), 16);
        juce::MidiBuffer midi;
        for (int b = 0; b < 3000; ++b)
        {
            // Blocks 0, 8, 16, ... publish.
            host.playing = b != 1201;
            if (b == 1202)
            {
                setPlain (p, OrvelProcessor::lfoIds[2][2], 2.0f);
                setPlain (p, OrvelProcessor::lfoIds[2][3], 0.7f);
                setPlain (p, OrvelProcessor::indexedId ("lfoRestart", 2, 0), 1.0f);
            }
            if (host.playing)
                host.ppq += host.bpm / 60.0 * 16.0 / 48000.0;
            buffer.clear();
            midi.clear();
            p.processBlock (buffer, midi);
            for (int n = 0; n < 16; ++n)
                for (int ch = 0; ch < 2; ++ch)
                    output.push_back (bitsOf (buffer.getSample (ch, n)));
        }
        p.setPlayHead (nullptr);
        SilenceShortcuts::stillBlocks = true;
        return output;
    };
    const auto full = render (false);
    const auto alone = render (true);
    ASSERT_EQ (alone.size(), full.size());
    const auto sample = firstDifference (alone, full);
    EXPECT_EQ (sample, full.size()) << "first output difference at sample " << sample / 2;
}
