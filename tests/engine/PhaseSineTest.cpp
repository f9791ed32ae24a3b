// The oscillator sine against the exact sine over every phase the drum voices give it (0 to
// 4 pi): within 2e-7 everywhere, with the points next to each multiple of pi / 2 (where the
// reduction turns) and the ends of the range taken one float at a time.
#include "engine/PhaseSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Largest |four (x) - sin x| over the phases, in lanes of four, and the phase where it falls.
double worstError (const std::vector<float>& phases, float& worstPhase)
{
    double worst = 0.0;
    for (size_t i = 0; i < phases.size(); i += 4)
    {
        float in[4];
        for (size_t lane = 0; lane < 4; ++lane)
            in[lane] = phases[std::min (i + lane, phases.size() - 1)];
        const Float4 out = PhaseSine::four (Vector4::load (in));
        for (int lane = 0; lane < 4; ++lane)
        {
            const double error = std::abs ((double) out[lane] - std::sin ((double) in[lane]));
            if (! (error <= worst))
            {
                worst = error;
                worstPhase = in[lane];
            }
        }
    }
    return worst;
}
}

TEST (PhaseSine, WithinTwoTenMillionthsOfTheSineFromZeroToFourPi)
{
    constexpr double pi = 3.141592653589793;
    std::vector<float> phases;
    // An even spread, about 2.5e-5 apart.
    constexpr int spread = 1 << 19;
    for (int i = 0; i < spread; ++i)
        phases.push_back ((float) (4.0 * pi * i / spread));
    // 300 neighbouring floats either side of each multiple of pi / 2, and at both ends.
    for (int m = 0; m <= 8; ++m)
    {
        float x = (float) (m * pi / 2.0);
        for (int k = 0; k < 300; ++k)
            x = std::nextafter (x, 0.0f);
        for (int k = 0; k < 600; ++k, x = std::nextafter (x, 100.0f))
            if (x >= 0.0f && x < (float) (4.0 * pi))
                phases.push_back (x);
    }
    phases.push_back (0.0f);
    phases.push_back (std::nextafter ((float) (4.0 * pi), 0.0f));

    float where = -1.0f;
    const double worst = worstError (phases, where);
    EXPECT_LE (worst, 2.0e-7) << "at phase " << where;
}

TEST (PhaseSine, SignsAndExactPoints)
{
    // Zero gives zero; each quarter turn gives 1, 0, -1, 0 up to the float rounding of the
    // argument; the halves take their signs.
    const struct { float phase; float low, high; } cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { 1.5707964f, 0.9999999f, 1.0f },
        { 3.1415927f, -1.0e-6f, 0.0f },
        { 4.712389f, -1.0f, -0.9999999f },
        { 2.0f, 0.9092973f, 0.9092975f },
        { 4.0f, -0.7568026f, -0.7568024f },
        { 8.0f, 0.98935813f, 0.98935837f },
        { 11.0f, -0.99999035f, -0.99999017f },
    };
    for (const auto& c : cases)
    {
        const Float4 out = PhaseSine::four (Vector4::splat (c.phase));
        EXPECT_GE (out[0], c.low) << c.phase;
        EXPECT_LE (out[0], c.high) << c.phase;
        EXPECT_EQ (out[0], out[3]) << c.phase;
    }
}
