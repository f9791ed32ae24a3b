// Synth grains' designer voices rendered ahead a whole run at a time, the voices of a group that
// start together in one call: a few one by one, most of them in the designer's eight lanes.
// Either way every sample keeps the bits of the voices rendered one sample at a time.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/DesignerRuns.h"

#include <vector>

namespace
{
struct VoicesCase
{
    const char* name;
    float density, size;      // grains per second, ms: about density x size / 1000 sound at once
    int fewest, most;         // some block of the session sounds this many grains (inclusive)
};

struct VoicesSession
{
    std::vector<uint32_t> bits;
    int blocksInRange = 0, voicedBlocks = 0, blocks = 0;
};

VoicesSession renderVoices (const VoicesCase& c, bool runs)
{
    DesignerRuns::enabled = runs;
    auto processor = testing_support::playingProcessor (3, true);
    auto& p = *processor;
    testing_support::setPlain (p, "density", c.density);
    testing_support::setPlain (p, "size", c.size);
    p.prepareToPlay (48000.0, 512);

    VoicesSession session;
    // Long blocks render whole runs; a short one in between starts runs part of the way in.
    testing_support::playSession (p, { 512, 128, 200, 37, 128 }, 3.0, session.bits, {}, {}, [&]
    {
        const int sounding = p.activeGrains.load();
        session.blocksInRange += sounding >= c.fewest && sounding <= c.most ? 1 : 0;
        session.voicedBlocks += p.designerRuntimes[0].mix > 0.0f ? 1 : 0;
        ++session.blocks;
    });
    DesignerRuns::enabled = true;
    return session;
}
}

TEST (GrainVoicePieces, VoicesRenderedAheadKeepTheBitsWhateverTheGroupHolds)
{
    const VoicesCase cases[] = {
        { "one to three voices", 6.0f, 300.0f, 1, 3 },
        { "four or five voices", 10.0f, 450.0f, 4, 5 },
        { "six to eight voices", 16.0f, 450.0f, 6, 8 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bySample = renderVoices (c, false);
        const auto ahead = renderVoices (c, true);
        EXPECT_TRUE (testing_support::sameBits (bySample.bits, ahead.bits));
        // The case sounds what it names, through the layer's designer.
        EXPECT_GT (ahead.blocksInRange, ahead.blocks / 10);
        EXPECT_GT (ahead.voicedBlocks, ahead.blocks / 2);
    }
}
