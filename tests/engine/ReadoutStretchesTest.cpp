// Short blocks publish the interface's readouts of where the layers stand once per stretch of at
// least 128 samples, from the stretch's last block. With every layer moving (evolution energies
// and voicings, drums stepping, the collision field turning, chords changing), each publishing
// block shows exactly what a processor that publishes every block shows after that block, the
// blocks between hold what was shown last, and the sound is the same bits.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"
#include "engine/StillBlocks.h"

#include <algorithm>
#include <string>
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
