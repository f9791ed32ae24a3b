// Runs of phase steps taken at once must give the bits of the single additions, through wraps,
// binade changes, steps below half a spacing and steps whose rounding ties.
#include "engine/PhaseRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace
{
float wrapUp (float p) { return p >= 1.0f ? p - 1.0f : p; }

float wrapBoth (float p)
{
    if (p >= 1.0f)
        p -= 1.0f;
    else if (p < 0.0f)
        p += 1.0f;
    return p >= 1.0f ? 0.0f : p;
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
}

TEST (PhaseRun, RunsGiveTheBitsOfSingleSteps)
{
    struct Case
    {
        float start, step;
    };
    const Case cases[] = {
        { 0.0f, 0.13f / 48000.0f },         // the reverb's modulation, from 0
        { 0.99f, 0.13f / 44100.0f },        // wraps early
        { 0.5f, 9.0f / 48000.0f },          // the tape's flutter
        { 0.3f, (1.0f - 2.0f) / 4320.0f },  // a shimmer voice an octave up: falling
        { 0.7f, (1.0f - 0.5f) / 4320.0f },  // an octave down: rising
        { 0.0f, -1.0e-3f },                 // falls through 0 into the wrap
        { 0.6f, 1.0e-9f },                  // below half a spacing from 0.5 up: stalls
        // 1.5 spacings of [0.5, 1) from an odd multiple: every step ties, the first rounds
        // down to one spacing, the rest up to two.
        { 0.5f + 5.9604645e-8f, 3.0f * 2.9802322e-8f },
        // Half a spacing of [0.25, 0.5) from an odd multiple: one step up, then it stalls.
        { 0.25f + 2.9802322e-8f, 1.4901161e-8f },
        { 1.0e-30f, 2.0e-6f },              // starts below the step's own binade
    };
    for (const auto& c : cases)
        for (const int count : { 1, 7, 128, 4096, 200000 })
        {
            float serial = c.start;
            for (int n = 0; n < count; ++n)
                serial = c.step > 0.0f ? wrapUp (serial + c.step) : wrapBoth (serial + c.step);
            float run = c.start;
            const float step = c.step;
            if (step > 0.0f)
                PhaseRun::advance (run, step, count, [step] (float p) { return wrapUp (p + step); });
            else
                PhaseRun::advance (run, step, count, [step] (float p) { return wrapBoth (p + step); });
            EXPECT_TRUE (sameBits (run, serial)) << "start " << c.start << " step " << c.step << " count " << count
                                                 << ": " << run << " against " << serial;
        }
}

TEST (PhaseRun, EveryPhaseOfARunHasTheBitsOfItsSingleSteps)
{
    // Through binade changes, a wrap, a stall below half a spacing and steps that tie.
    const std::pair<float, float> cases[] = { { 0.0f, 0.13f / 48000.0f }, { 0.99f, 3.0e-4f }, { 0.2f, 0.011f },
                                              { 0.6f, 1.0e-9f }, { 0.5f + 5.9604645e-8f, 3.0f * 2.9802322e-8f },
                                              { 1.0e-30f, 2.0e-6f } };
    for (const auto& [start, step] : cases)
    {
        std::vector<float> phases (3000);
        const float last = PhaseRun::steps (start, step, (int) phases.size(), phases.data(), [step] (float p) { return wrapUp (p + step); });
        float serial = start;
        for (size_t n = 0; n < phases.size(); ++n)
        {
            serial = wrapUp (serial + step);
            ASSERT_TRUE (sameBits (phases[n], serial)) << "start " << start << " step " << step << " phase " << n << ": " << phases[n]
                                                       << " against " << serial;
        }
        EXPECT_TRUE (sameBits (last, serial));
    }
}

TEST (PhaseRun, ARunTakesManyStepsAtOnce)
{
    // 0.13 / 48000 from 0.6: the increment is 45 spacings of [0.5, 1), so over 180,000 steps
    // fit before the binade ends.
    float increment = 0.0f;
    EXPECT_EQ (PhaseRun::run (0.6f, 0.13f / 48000.0f, 1000, increment), 1000);
    EXPECT_EQ (PhaseRun::run (0.999999f, 0.13f / 48000.0f, 1000, increment), 0);  // the next step leaves
}
