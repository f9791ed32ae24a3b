#include "engine/GrainRoam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

TEST (GrainRoam, PhaseKeepsAdvancingAfterHoursOfPlay)
{
    // Ten hours in at the slowest roam speed: a float phase would have stopped moving long ago.
    const double inc = GrainRoam::increment (1.0f, 0.005f, 0.0f, 48000.0);
    const double start = 36000.0 * 0.005;
    double clock = start, phase = start;
    for (int n = 0; n < 48000; ++n)
        GrainRoam::advance (clock, phase, inc, 0.0f);
    EXPECT_NEAR (phase - start, 0.005, 1e-9);
    EXPECT_NEAR (clock - start, 0.005, 1e-9);
}

TEST (GrainRoam, IncrementScalesWithSpeedAndElastic)
{
    EXPECT_DOUBLE_EQ (GrainRoam::increment (1.0f, 0.04f, 0.0f, 48000.0), (double) 0.04f / 48000.0);
    EXPECT_NEAR (GrainRoam::increment (0.5f, 0.04f, 1.0f, 48000.0), 0.5 * 0.04 * 0.05 / 48000.0, 1e-15);
}

TEST (GrainRoam, HoldPausesThePhaseWhileTheClockRuns)
{
    struct Case { double clock; float hold; bool moves; };
    const Case cases[] = {
        { 0.0822, 0.5f, false },   // sin(19.1 x clock) near 1
        { 0.0822, 0.0f, true },    // no hold
        { 0.2467, 0.5f, true },    // sin near -1
        { 0.0100, 0.9f, false },   // sin = 0.19 is above 1 - 0.9
        { 0.0100, 0.5f, true },
    };
    for (const auto& c : cases)
    {
        double clock = c.clock, phase = 0.3;
        GrainRoam::advance (clock, phase, 1e-6, c.hold);
        EXPECT_DOUBLE_EQ (clock, c.clock + 1e-6);
        EXPECT_EQ (phase != 0.3, c.moves) << "clock " << c.clock << " hold " << c.hold;
    }
}

TEST (GrainRoam, ShapesOffsetsAndTarget)
{
    struct Case { double phase; int mode; float expected; };
    const Case shapes[] = {
        { 0.25, 0, -0.25f }, { 3.25, 0, -0.25f }, { 0.25, 1, 0.25f },
        { 0.25, 2, 0.0f }, { 0.5, 2, 0.5f }, { 0.0, 2, -0.5f }, { 0.75, 2, 0.0f },
    };
    for (const auto& c : shapes)
        EXPECT_NEAR (GrainRoam::roam (c.phase, c.mode, 1.0f), c.expected, 1e-6f) << c.phase << " mode " << c.mode;
    EXPECT_NEAR (GrainRoam::roam (0.5, 2, 0.7f), 0.35f, 1e-6f);

    EXPECT_NEAR (GrainRoam::wander (1.0, 0.5f), std::sin (7.31) * 0.075, 1e-6);
    EXPECT_EQ (GrainRoam::jump (5.0, 1.0f, 0.0f), 0.0f);
    // The jump clock steps 30 + 40 x chaos times per roam unit and holds its value between steps.
    EXPECT_NEAR (GrainRoam::jump (0.101, 0.0f, 1.0f), std::sin (3 * 8.13) * 0.4, 1e-6);
    EXPECT_EQ (GrainRoam::jump (0.101, 0.0f, 1.0f), GrainRoam::jump (0.132, 0.0f, 1.0f));
    EXPECT_NEAR (GrainRoam::jump (0.101, 1.0f, 0.5f), std::sin (7 * 8.13) * 0.2, 1e-6);

    EXPECT_FLOAT_EQ (GrainRoam::target (0.45f, 0.1f, 0.05f, 0.0f, 0.0f), 0.6f);
    EXPECT_FLOAT_EQ (GrainRoam::target (0.9f, 0.3f, 0.0f, 0.0f, -0.35f), 0.93f);  // clamp, then the energy shift
    EXPECT_FLOAT_EQ (GrainRoam::target (0.1f, -0.3f, 0.0f, 0.0f, 0.65f), 0.13f);
    EXPECT_FLOAT_EQ (GrainRoam::target (0.9f, 0.0f, 0.0f, 0.0f, 1.0f), 1.0f);

    EXPECT_FLOAT_EQ (GrainRoam::scrubPoint (0.5f, 0.25f, 0.75f), 0.5f);
    EXPECT_FLOAT_EQ (GrainRoam::scrubPoint (0.1f, 0.25f, 0.75f), 0.0f);
    EXPECT_FLOAT_EQ (GrainRoam::scrubPoint (0.9f, 0.25f, 0.75f), 1.0f);
}

// The roam takes the phase's floor without the library: every bit as the plain form gives it,
// for phases negative and positive, at and just beside whole numbers, and past where a double
// has no fraction left.
TEST (GrainRoam, RoamKeepsTheBitsOfTheLibraryFloor)
{
    const auto plain = [] (double phase, int mode, float range)
    {
        const double g = phase - std::floor (phase);
        const double shape = mode == 0 ? g : (mode == 1 ? 1.0 - g : 1.0 - std::abs (2.0 * g - 1.0));
        return (float) (shape - 0.5) * range;
    };
    std::vector<double> phases { 0.0, -0.0, 1.0, -1.0, 0.999999999, -0.999999999, 1e-300, -1e-300, 3.5, -3.5,
                                 4503599627370495.5, -4503599627370495.5, 4503599627370496.0, -4503599627370497.0, 1e18, -1e18 };
    for (const double whole : { 1.0, 2.0, 37.0, 1048576.0, -5.0, -1048577.0 })
        for (const double beside : { std::nextafter (whole, -1e300), whole, std::nextafter (whole, 1e300) })
            phases.push_back (beside);
    uint32_t noise = 99;
    for (int i = 0; i < 2000; ++i)
    {
        noise ^= noise << 13; noise ^= noise >> 17; noise ^= noise << 5;
        phases.push_back (((double) noise / 4294967296.0 - 0.5) * std::ldexp (1.0, i % 60));
    }
    for (const double phase : phases)
        for (int mode = 0; mode < 3; ++mode)
        {
            const float fast = GrainRoam::roam (phase, mode, 0.8f), slow = plain (phase, mode, 0.8f);
            ASSERT_EQ (std::memcmp (&fast, &slow, sizeof (float)), 0) << phase << " mode " << mode;
        }
}

// The wander's sine without the library keeps every bit of the library's: over the clock's range
// (hours of play at any roam speed, and beyond, where the library takes over), and where the
// sine lies right beside the point between two floats, the one place a sine a few units off in
// the last place of a double could round to the other float.
TEST (GrainRoam, WanderKeepsTheBitsOfTheLibrarySine)
{
    const auto plain = [] (double clock, float amount) { return (float) std::sin (7.31 * clock) * amount * 0.15f; };
    std::vector<double> clocks { 0.0, -0.0, 1e-300, 0.2148, -0.2148, 1e5, 2e5, -3e5, 1e9, 1e300 };
    uint32_t noise = 7;
    const auto next = [&noise]
    {
        noise ^= noise << 13; noise ^= noise >> 17; noise ^= noise << 5;
        return (double) noise / 4294967296.0;
    };
    for (int i = 0; i < 20000; ++i)
        clocks.push_back ((next() - 0.1) * std::ldexp (1.0, i % 18));
    // Sines at the midpoint between a float and the next one up, on both slopes and both signs.
    const double pi = 3.141592653589793;
    for (int i = 0; i < 20000; ++i)
    {
        const auto f = (float) (0.001 + 0.999 * next());
        const double midpoint = 0.5 * ((double) f + (double) std::nextafter (f, 2.0f));
        const double x = std::asin (midpoint);
        const double turn = 2.0 * pi * (double) (i % 3);
        const double points[] = { x + turn, pi - x + turn, -x - turn, x - pi - turn };
        clocks.push_back (points[i % 4] / 7.31);
    }
    int differing = 0;
    for (const double clock : clocks)
    {
        const float fast = GrainRoam::wander (clock, 0.7f), slow = plain (clock, 0.7f);
        if (std::memcmp (&fast, &slow, sizeof (float)) != 0 && ++differing <= 5)
            ADD_FAILURE() << "clock " << clock << ": " << fast << " against " << slow;
    }
    EXPECT_EQ (differing, 0);
}

// Roam and wander for a stretch of samples at once: every entry has the bits of the one-sample
// functions at its clock and phase, for each shape, across signs, whole numbers, long sessions
// and clocks past where the sine's reduction gives way to the library.
TEST (GrainRoam, MotionAheadKeepsTheBitsOfOneSampleAtATime)
{
    struct Case { double clock, phase, step; int mode; float range, amount, position; int count; };
    const Case cases[] = {
        { 0.0, 0.0, 3.0e-4, 0, 0.8f, 0.7f, 0.45f, 32 },
        { 0.37, 0.12, 2.1e-5, 1, 0.5f, 0.35f, 0.2f, 32 },
        { 12.9, 12.9, 1.7e-3, 2, 1.0f, 0.9f, 0.6f, 29 },   // a stretch that is not whole fours
        { -3.2, -0.999, 4.0e-2, 2, 0.3f, 0.2f, 0.5f, 32 },
        { 1234.5, 77.25, 6.0e-6, 0, 0.7f, 1.2f, 0.9f, 32 },
        { 143440.0, 9.5, 1.0, 5, 0.6f, 0.5f, 0.3f, 32 },   // 7.31 x clock crosses 2^20
        { 4.0e17, 4.503599627370496e15, 64.0, 1, 0.4f, 0.5f, 0.1f, 8 },
        { 0.001, -0.0, 1.0e-7, 2, 0.9f, 0.05f, 0.0f, 3 },
    };
    for (const auto& c : cases)
    {
        double clocks[32], phases[32];
        for (int k = 0; k < c.count; ++k)
        {
            clocks[k] = k == 0 ? c.clock : clocks[k - 1] + c.step;
            phases[k] = k == 0 ? c.phase : phases[k - 1] + c.step;
        }
        float ahead[32];
        GrainRoam::motionAhead (clocks, phases, c.count, c.mode, c.range, c.amount, c.position, ahead);
        for (int k = 0; k < c.count; ++k)
        {
            const float plain = c.position + GrainRoam::roam (phases[k], c.mode, c.range) + GrainRoam::wander (clocks[k], c.amount);
            EXPECT_EQ (0, std::memcmp (&plain, &ahead[k], sizeof (float)))
                << "clock " << clocks[k] << " phase " << phases[k] << " mode " << c.mode << ": " << plain << " vs " << ahead[k];
        }
    }
}
