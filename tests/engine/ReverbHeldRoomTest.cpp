// A held room lets the reverb's block form skip the per-sample test that its line taps stay
// inside [stretch, line end): only where the room's lengths keep clear of both ends by more than
// the modulation can swing them. Rooms (outside the usual range) whose lengths sit within the
// swing of either end must still give the bits of tick, sample by sample.
#include "ReverbComparison.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Case
{
    const char* name;
    float room;        // held from the start; its glide from the prepared room lands in the first seconds
    float modulation;  // 2: a swing of 48 samples at 48 kHz
    int blockSize;
};

class ReverbHeldRoom : public ::testing::TestWithParam<Case>
{
};
}

TEST_P (ReverbHeldRoom, BlocksKeepTheTickBits)
{
    const Case& c = GetParam();
    SpaceReverb::Settings settings;
    settings.room = c.room;
    settings.modulation = c.modulation;
    settings.decay = 2.0f;
    settings.predelay = 5.0f;
    settings.amount = 0.8f;
    settings.deriveGains();

    SpaceReverb perSample, inBlocks;
    perSample.prepare (48000.0);
    inBlocks.prepare (48000.0);
    perSample.setSettings (settings);
    inBlocks.setSettings (settings);

    SignalProbe::Noise noise;
    const int total = 6 * 48000;
    for (int start = 0; start < total; start += c.blockSize)
        // Noise throughout, so the lines always hold sound and no stretch rests.
        ASSERT_TRUE (reverb_comparison::blockKeepsTheTickBits (perSample, inBlocks, noise, 0.3f, c.blockSize, start));
}

// The shortest line at 1.7 room + 0.5 = 0.0617 of its length is 88 samples, the longest at 3.13
// is 11,975 of the 11,999 a tap may reach: each 24 samples inside its end, half the swing.
INSTANTIATE_TEST_SUITE_P (Rooms, ReverbHeldRoom,
                          ::testing::Values (Case { "shortestNearTheStretch", -0.2578f, 2.0f, 64 },
                                             Case { "shortestNearTheStretchBlock16", -0.2712f, 2.0f, 16 },
                                             Case { "longestNearTheLineEnd", 1.5469f, 2.0f, 64 },
                                             Case { "defaultRoomNoSwing", 0.85f, 0.0f, 64 }),
                          [] (const auto& test) { return std::string (test.param.name); });
