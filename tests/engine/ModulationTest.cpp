// LFOs, response routes and their offsets on their own.
#include "engine/Modulation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Drives the modulation code directly, with hand-set LFOs and routes and no processor, and reads
// its phases, values and offsets back after each simulated block. The fixture owns the settings
// arrays and passes them in on each run, so a test changes a field and the next block picks it up.
// One block runs the LFOs and then the routes, both adding into a shared table of offsets per
// destination. The followers that routes can read are fed separately by the tests, after a block,
// and count from the next one.
struct Mod : ::testing::Test
{
    Modulation modulation;
    Modulation::Lfo lfos[Modulation::numLfos];
    Modulation::Route routes[Modulation::numRoutes];

    void SetUp() override
    {
        modulation.prepare();
        // Gives each route a different source; sources 0 to 2 are the followers, and the LFOs
        // start at 3.
        for (int i = 0; i < Modulation::numRoutes; ++i)
            routes[i].source = i;
    }

    // The LFOs must run first, because a route may read an LFO's output from the same block. The
    // position is in beats and drives synced LFOs; the sample count moves free ones, 480 samples
    // being 10 ms.
    void block (bool playing, double position, int numSamples = 480)
    {
        modulation.runLfos (lfos, playing, position, numSamples, 48000.0);
        modulation.runRoutes (routes);
    }
};
}

TEST_F (Mod, ShapesAtKnownPhases)
{
    const struct { int shape; double phase; float value; } cases[] = {
        { Modulation::sine, 0.0, 0.0f },      { Modulation::sine, 0.25, 1.0f },
        { Modulation::sine, 0.75, -1.0f },    { Modulation::triangle, 0.0, -1.0f },
        { Modulation::triangle, 0.25, 0.0f }, { Modulation::triangle, 0.5, 1.0f },
        { Modulation::ramp, 0.0, -1.0f },     { Modulation::ramp, 0.75, 0.5f },
        { Modulation::square, 0.49, 1.0f },   { Modulation::square, 0.5, -1.0f },
        { 9, 0.25, 1.0f },                    // an unknown shape is a sine
    };
    for (const auto& c : cases)
        EXPECT_NEAR (Modulation::shapeValue (c.shape, c.phase), c.value, 1e-6f) << c.shape << " at " << c.phase;

    // The phase offset turns a sine at phase 0 into its peak.
    lfos[0].phaseDegrees = 90.0f;
    // Zero samples keep the free LFO at phase 0, so only the offset counts: 90 / 360 is a quarter
    // cycle.
    block (false, 0.0, 0);
    EXPECT_NEAR (modulation.lfoValues[0], 1.0f, 1e-6f);
}

TEST_F (Mod, FreeLfosRunWithTheBlocksWhateverTheTransport)
{
    lfos[0].rate = 1.0f;
    lfos[0].shape = Modulation::ramp;
    for (int b = 0; b < 25; ++b)
        block (b % 2 == 0, 0.0);
    // 25 blocks of 480 samples at 1 Hz: a quarter cycle.
    EXPECT_NEAR (modulation.phases[0], 0.25, 1e-9);
    // The value belongs to the phase after the block's advance: 2 * 0.25 - 1 = -0.5.
    EXPECT_NEAR (modulation.lfoValues[0], -0.5f, 1e-6f);
}

TEST_F (Mod, SyncedLfosFollowTheClockAndRestartOnTheTransportStart)
{
    lfos[0].clock = 3; // "1 BAR"
    lfos[0].shape = Modulation::ramp;
    lfos[1].clock = 1; // "1 BEAT", restarting
    lfos[1].restart = true;
    lfos[1].shape = Modulation::ramp;

    block (false, 6.0);
    // A bar is four beats here: 6 / 4 = 1.5, whose fraction is 0.5.
    EXPECT_DOUBLE_EQ (modulation.phases[0], 0.5);
    EXPECT_DOUBLE_EQ (modulation.phases[1], 0.0) << "stopped at 6 beats: 6 whole beats";

    // The first playing block anchors the restarting LFO at the clock position.
    block (true, 10.25);
    EXPECT_DOUBLE_EQ (modulation.anchors[1], 10.25);
    // Counted from clock 0 the phase would be 0.25; the anchor makes it 0.
    EXPECT_DOUBLE_EQ (modulation.phases[1], 0.0);
    EXPECT_DOUBLE_EQ (modulation.phases[0], 0.5625);
    block (true, 11.5);
    EXPECT_DOUBLE_EQ (modulation.anchors[1], 10.25) << "the anchor stays while the transport plays";
    EXPECT_DOUBLE_EQ (modulation.phases[1], 0.25);

    // Stopping and starting again re-anchors it.
    block (false, 11.5);
    block (true, 13.0);
    EXPECT_DOUBLE_EQ (modulation.anchors[1], 13.0);
    // The old anchor would have given 13 - 10.25 = 2.75, so phase 0.75.
    EXPECT_DOUBLE_EQ (modulation.phases[1], 0.0);

    // Without restart the LFO runs from clock 0 again, whatever anchor it had.
    lfos[1].restart = false;
    // The longer cycle tells the two origins apart: 13 / 4 leaves 0.25 from clock 0, while the
    // anchor at 13 would give 0.
    lfos[1].clock = 3;
    block (true, 13.0);
    EXPECT_DOUBLE_EQ (modulation.phases[1], 0.25);
}

TEST_F (Mod, OffsetsAddPerDestinationWithSignedDepth)
{
    // Two square LFOs at phase 0 (output +1) on destination 30, one inverted on 31.
    for (int i : { 0, 1, 2 })
    {
        lfos[i].shape = Modulation::square;
        lfos[i].clock = 1;
        lfos[i].depth = 1.0f;
        lfos[i].target = 30;
    }
    lfos[2].target = 31;
    lfos[2].depth = -0.5f;
    lfos[3].target = 200; // clamped to the last destination
    lfos[3].depth = 0.4f;
    lfos[3].shape = Modulation::square;
    lfos[3].clock = 1;
    block (false, 0.0);
    // An LFO at +1 with full depth moves its destination by 0.5, and two of them add up to 1.
    EXPECT_FLOAT_EQ (modulation.offsets[30], 1.0f);
    EXPECT_FLOAT_EQ (modulation.offsets[31], -0.25f);
    EXPECT_FLOAT_EQ (modulation.offsets[82], 0.2f);
    // Destination 30 is listed once although two LFOs write to it.
    ASSERT_EQ (modulation.numActive, 3);
    EXPECT_EQ (modulation.active[0], 30);
    EXPECT_EQ (modulation.active[1], 31);
    EXPECT_EQ (modulation.active[2], 82);

    // Every block starts from zero offsets.
    for (auto& lfo : lfos)
        lfo.depth = 0.0f;
    block (false, 0.0);
    EXPECT_EQ (modulation.offsets[30], 0.0f);
    EXPECT_EQ (modulation.numActive, 0);
}

TEST_F (Mod, RoutesReadThisBlocksLfosAndLastBlocksFollowers)
{
    lfos[1].shape = Modulation::square;
    lfos[1].clock = 1;
    routes[0] = { 4, 12, 1.0f, true };  // "LFO 2"
    routes[1] = { 0, 13, 1.0f, true };  // "IMPACT"
    routes[2] = { 2, 14, 1.0f, false }; // "INPUT ENVELOPE", disabled
    block (false, 0.0);
    EXPECT_FLOAT_EQ (modulation.routeValues[0], 1.0f);
    EXPECT_FLOAT_EQ (modulation.offsets[12], 0.5f);
    EXPECT_EQ (modulation.routeValues[1], 0.0f);

    // Fed after the block above, so route 1 still read 0 there and sees 0.8 only in the next one.
    modulation.updateFollowers (0.8f, 0, 0.25f, 480, 48000.0);
    block (false, 0.0);
    EXPECT_FLOAT_EQ (modulation.routeValues[1], 0.8f);
    EXPECT_FLOAT_EQ (modulation.offsets[13], 0.4f);
    EXPECT_FLOAT_EQ (modulation.routeValues[2], 0.5f) << "a disabled route still publishes its source";
    EXPECT_EQ (modulation.offsets[14], 0.0f);
}

TEST_F (Mod, FollowersDecayByEightNepersPerSecondAndCountImpacts)
{
    modulation.updateFollowers (1.0f, 0, 0.5f, 480, 48000.0);
    EXPECT_FLOAT_EQ (modulation.followers[0], 1.0f);
    EXPECT_FLOAT_EQ (modulation.followers[2], 1.0f) << "twice the input peak, capped";
    for (int b = 0; b < 100; ++b)
        modulation.updateFollowers (0.0f, 0, 0.0f, 480, 48000.0);
    // 100 blocks of 10 ms make one second, hence e^-8, about 0.000335.
    EXPECT_NEAR (modulation.followers[0], std::exp (-8.0f), 1e-5f);
    EXPECT_NEAR (modulation.followers[2], std::exp (-8.0f), 1e-5f);

    modulation.updateFollowers (0.0f, 10, 0.0f, 480, 48000.0);
    EXPECT_FLOAT_EQ (modulation.followers[1], 0.9f);
    modulation.updateFollowers (0.0f, 10, 0.0f, 480, 48000.0);
    // The second ten impacts add to what is left of the first, and the sum stops at 1.
    EXPECT_FLOAT_EQ (modulation.followers[1], 1.0f);
}
