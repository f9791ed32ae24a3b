#include "engine/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The shimmer reads four taps at once; each lane must be the tap a single read would take,
// wherever the write index stands and whatever the delay (fractions, the line's ends, delays
// that wrap, NaN), and the paired read must interpolate exactly as one read does.
TEST (StereoDelayLine, FourTapsAtOnceMatchSingleTaps)
{
    constexpr int length = 50;
    StereoDelayLine line;
    line.allocate (length);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Float4 delayTable[] = {
        { 0.0f, 0.25f, 1.0f, 1.5f },
        { 48.0f, 48.999f, 49.0f, 49.5f },   // the last fast delay, then the wrapped ones
        { 3.75f, 17.125f, 31.5f, 0.999f },
        { -0.5f, 120.25f, nan, 7.0f },
    };

    for (int step = 0; step < 2 * length; ++step)
    {
        for (const auto& delays : delayTable)
        {
            const auto taps = line.taps (delays);
            for (int lane = 0; lane < 4; ++lane)
            {
                const auto one = line.tap (delays[lane]);
                ASSERT_EQ (taps.newer[lane], one.newer) << "step " << step << " delay " << delays[lane];
                ASSERT_EQ (taps.older[lane], one.older) << "step " << step << " delay " << delays[lane];
                ASSERT_EQ (taps.fraction[lane], one.fraction) << "step " << step << " delay " << delays[lane];
            }
            const Float4 both = line.readTwo (taps, 0, 3);
            const Float4 first = line.read (line.tap (delays[0])), last = line.read (line.tap (delays[3]));
            const Float4 expected { first[0], first[1], last[0], last[1] };
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_EQ (both[lane], expected[lane]) << "step " << step;
        }
        // Distinct values on both sides, so a wrong neighbour or side shows.
        line.write (Float4 { (float) step + 0.5f, -(float) step * 0.25f - 1.0f, 0.0f, 0.0f });
        line.advance();
    }
}
