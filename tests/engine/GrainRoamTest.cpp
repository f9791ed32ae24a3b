#include "engine/GrainRoam.h"

#include <gtest/gtest.h>

#include <cmath>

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
