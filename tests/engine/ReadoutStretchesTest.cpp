// Short blocks publish the interface's readouts of where the layers stand once per stretch of at
// least 128 samples, from the stretch's last block. With every layer moving (evolution energies
// and voicings, drums stepping, the collision field turning, chords changing), each publishing
// block shows exactly what a processor that publishes every block shows after that block, the
// blocks between hold what was shown last, and the sound is the same bits. A publishing block in
// which the LFOs only step their phases shows the LFOs and routes (the routes reading LFOs and
// moving followers) as when the LFO and route stages run.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"
#include "engine/StillBlocks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
using testing_support::bitsOf;
using testing_support::firstDifference;
using testing_support::setPlain;

struct Session
{
    std::vector<uint32_t> output;
    std::vector<std::vector<uint32_t>> shown;   // per block
    std::vector<bool> published;                // per block: the block ended a stretch
};

std::vector<uint32_t> readouts (const OrvelProcessor& p)
{
    std::vector<uint32_t> s;
    for (int value : { p.grainTargetNote.load(), p.padVoicing.load(), p.atmosphereNotes[1].load(),
                       p.drumStep.load(), p.drumHits.load(), p.asterismVoices.load() })
        s.push_back ((uint32_t) value);
    for (float value : { p.grainEnergy.load(), p.padEnergy.load(), p.wallAngle.load() })
        s.push_back (bitsOf (value));
    for (uint64_t count : { p.noteCount.load(), p.bounceCount.load() })
        s.push_back ((uint32_t) count);
    return s;
}

// The six LFOs' and routes' readouts, as the interface reads them.
void noteModulation (const OrvelProcessor& p, std::vector<uint32_t>& s)
{
    for (int i = 0; i < 6; ++i)
    {
        s.push_back (bitsOf (p.lfoValues[i].load()));
        s.push_back (bitsOf (p.routeValues[i].load()));
    }
}

// `everyBlock`: the processor keeps no record of its blocks, so every block publishes (and runs
// every stage).
Session render (const std::vector<int>& lengths, bool everyBlock)
{
    auto processor = testing_support::playingProcessor (-1, true);
    auto& p = *processor;
    setPlain (p, "evolveOn", 1.0f);
    setPlain (p, "evolveGrains", 0.8f);
    setPlain (p, "evolvePad", 0.9f);
    setPlain (p, "evolveRate", 0.0f);
    setPlain (p, "drumsOn", 1.0f);
    setPlain (p, "orbOn", 1.0f);
    setPlain (p, "tempo", 180.0f);
    setPlain (p, "textureBOn", 1.0f);
    setPlain (p, "evolveTextureRateA", 1.0f);
    setPlain (p, "evolveTextureRateB", 1.0f);
    p.prepareToPlay (48000.0, *std::max_element (lengths.begin(), lengths.end()));
    if (everyBlock)
        p.stillBlocks.reset();

    Session s;
    testing_support::playSession (p, lengths, 2.0, s.output, { { 0.9, "bars", 1.0f }, { 1.3, "drumDensity", 0.9f } }, {},
                                  [&]
                                  {
                                      s.shown.push_back (readouts (p));
                                      s.published.push_back (p.stillBlocks == nullptr || p.stillBlocks->publishes);
                                  });
    return s;
}
}

TEST (ReadoutStretches, ShortBlocksShowWhatEveryBlockWouldAtEachStretchEnd)
{
    for (const auto& lengths : std::vector<std::vector<int>> { { 16 }, { 1 }, { 48 }, { 16, 1, 100, 7, 64, 33 } })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (lengths.front()) + (lengths.size() > 1 ? " and others" : ""));
        const auto stretched = render (lengths, false);
        const auto every = render (lengths, true);
        ASSERT_EQ (stretched.output.size(), every.output.size());
        EXPECT_EQ (firstDifference (stretched.output, every.output), every.output.size());

        ASSERT_EQ (stretched.shown.size(), every.shown.size());
        size_t publications = 0, changes = 0;
        std::vector<uint32_t> held = stretched.shown.front();
        for (size_t b = 0; b < every.shown.size(); ++b)
        {
            if (stretched.published[b])
            {
                ++publications;
                if (stretched.shown[b] != held)
                    ++changes;
                held = stretched.shown[b];
                ASSERT_EQ (stretched.shown[b], every.shown[b]) << "publishing block " << b;
            }
            else
            {
                ASSERT_EQ (stretched.shown[b], held) << "block " << b << " between publications";
            }
        }
        // Every readout moves (so each is published at all).
        for (size_t field = 0; field < every.shown.front().size(); ++field)
        {
            size_t moves = 0;
            for (size_t b = 1; b < every.shown.size(); ++b)
                if (every.shown[b][field] != every.shown[b - 1][field])
                    ++moves;
            EXPECT_GT (moves, 0u) << "readout " << field;
        }
        // Every stretch publishes once, and the readouts do move.
        const size_t samples = every.output.size() / 2;
        EXPECT_GE (publications, samples / 256);
        EXPECT_LE (publications, samples / 128 + 1u);
        EXPECT_GT (changes, publications / 4);
    }
}

TEST (ReadoutStretches, PhaseStepsAloneShowTheLfosAndRoutesOfAFullRun)
{
    // `stepsAlone`: blocks whose LFOs only step their phases pass over the LFO and route stages
    // (they ride with the still blocks' switch).
    const auto render = [] (const std::vector<int>& lengths, bool stepsAlone)
    {
        auto processor = testing_support::playingProcessor (-1, true);
        SilenceShortcuts::stillBlocks = stepsAlone;
        auto& p = *processor;
        // Free sines, one with a phase offset past a turn; the routes keep their defaults: each
        // shows its source (the three followers, then LFOs 1 to 3) and moves nothing.
        const float rates[6] = { 2.7f, 0.05f, 7.5f, 0.31f, 8.0f, 1.0f };
        for (int i = 0; i < 6; ++i)
            setPlain (p, OrvelProcessor::lfoIds[i][0], rates[i]);
        setPlain (p, OrvelProcessor::indexedId ("lfoPhase", 1, 0), 300.0f);
        setPlain (p, "gravity", 90.0f);
        p.prepareToPlay (48000.0, *std::max_element (lengths.begin(), lengths.end()));
        std::pair<std::vector<uint32_t>, std::vector<uint32_t>> s;
        // A tone at the input for half a second moves the input envelope up, then lets it fall.
        const auto input = [] (juce::AudioBuffer<float>& block, int done)
        {
            for (int n = 0; n < block.getNumSamples() && done + n < 24000; ++n)
                for (int ch = 0; ch < block.getNumChannels(); ++ch)
                    block.setSample (ch, n, 0.3f * std::sin (0.05f * (float) (done + n)));
        };
        testing_support::playSession (p, lengths, 1.5, s.first, {}, input, [&] { noteModulation (p, s.second); });
        SilenceShortcuts::stillBlocks = true;
        return s;
    };
    for (const auto& lengths : std::vector<std::vector<int>> { { 16 }, { 1 }, { 37 }, { 16, 1, 100, 128, 7, 64, 33 } })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (lengths.front()) + (lengths.size() > 1 ? " and others" : ""));
        const auto full = render (lengths, false);
        const auto alone = render (lengths, true);
        ASSERT_EQ (alone.first.size(), full.first.size());
        EXPECT_EQ (firstDifference (alone.first, full.first), full.first.size());
        ASSERT_EQ (alone.second.size(), full.second.size());
        const auto value = firstDifference (alone.second, full.second);
        EXPECT_EQ (value, full.second.size()) << "first readout difference in block " << value / 12 << ", value " << value % 12;
        // The input envelope's route (route 3) shows it rise and fall.
        std::vector<uint32_t> envelope;
        for (size_t at = 5; at < full.second.size(); at += 12)
            if (envelope.empty() || envelope.back() != full.second[at])
                envelope.push_back (full.second[at]);
        EXPECT_GT (envelope.size(), 20u);
    }
}
