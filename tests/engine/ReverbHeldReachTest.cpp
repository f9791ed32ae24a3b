// While its room and predelay hold, the reverb's block form keeps the room's line lengths and
// whether every tap of a stretch stays inside its line from one stretch to the next. A swing
// switched between blocks, or a room that glides and lands somewhere new, must be seen: near
// either end of the lines a stale reach would read taps the stretch has not written yet, or
// past the line's end. Blocks of changing length give the bits of tick, sample by sample.
#include "ReverbComparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Case
{
    const char* name;
    float rooms[2];        // taken in turns of `roomTurn` samples
    int roomTurn;
    float modulations[2];  // taken in turns of `modulationTurn` samples (2: a swing of 48 samples)
    int modulationTurn;
};

class ReverbHeldReach : public ::testing::TestWithParam<Case>
{
};
}

TEST_P (ReverbHeldReach, BlocksKeepTheTickBits)
{
    const Case& c = GetParam();
    SpaceReverb perSample, inBlocks;
    perSample.prepare (48000.0);
    inBlocks.prepare (48000.0);

    const std::vector<int> lengths { 16, 1, 7, 33, 64, 5, 128, 31 };
    SignalProbe::Noise noise;
    const int total = 10 * 48000;
    for (int b = 0, start = 0; start < total; ++b)
    {
        const int n = lengths[(size_t) b % lengths.size()];
        SpaceReverb::Settings settings;
        settings.room = c.rooms[(start / c.roomTurn) % 2];
        settings.modulation = c.modulations[(start / c.modulationTurn) % 2];
        settings.decay = 2.0f;
        settings.predelay = 5.0f;
        settings.amount = 0.8f;
        settings.deriveGains();
        perSample.setSettings (settings);
        inBlocks.setSettings (settings);

        // Noise throughout, so the lines always hold sound and no stretch rests.
        ASSERT_TRUE (reverb_comparison::blockKeepsTheTickBits (perSample, inBlocks, noise, 0.3f, n, start));
        start += n;
    }
}

// Room -0.2578 puts the shortest line 88 samples long: clear of a 64-sample stretch without a
// swing, not with one of 48. Room 1.5469 puts the longest 24 samples inside the line's end. A
// room's glide lands about 3 s after it moves (the first from the prepared room), so the rooms
// turn every 4.2 s.
INSTANTIATE_TEST_SUITE_P (Reaches, ReverbHeldReach,
                          ::testing::Values (Case { "swingSwitchedNearTheStretch", { -0.2578f, -0.2578f }, 48000, { 0.0f, 2.0f }, 9000 },
                                             Case { "swingSwitchedNearTheLineEnd", { 1.5469f, 1.5469f }, 48000, { 0.0f, 2.0f }, 9000 },
                                             Case { "roomLandingNearTheStretch", { 0.85f, -0.2578f }, 200000, { 2.0f, 2.0f }, 48000 },
                                             Case { "roomLandingNearTheLineEnd", { 0.5f, 1.5469f }, 200000, { 0.0f, 0.0f }, 48000 }),
                          [] (const auto& test) { return std::string (test.param.name); });
