// Library calls the layer engines take every sample, replaced by cheaper forms that keep every
// bit of the library's result.
#include "engine/WholeRound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
uint32_t bitsOf (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

float fromBits (uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}
}

// Every float of either sign up to 2^13 at a stride, each half and its two neighbours, whole
// numbers, the edge of the floats with a fraction (2^23) and the values that are no numbers.
TEST (LayerShortcuts, WholeRoundKeepsTheBitsOfTheLibraryRound)
{
    std::vector<float> values { 0.0f, -0.0f, 0.5f, -0.5f, 0.49999997f, -0.49999997f, 1.5f, 2.5f, -2.5f,
                                8388607.5f, -8388607.5f, 8388608.0f, 8388609.0f, -8388609.0f, 1e30f, -1e30f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min() };
    for (int k = 0; k < 3000; ++k)
        for (const float half : { (float) k + 0.5f, (float) k, (float) (k * 2801) + 0.5f })
            for (const float beside : { std::nextafter (half, -1e30f), half, std::nextafter (half, 1e30f) })
            {
                values.push_back (beside);
                values.push_back (-beside);
            }
    for (uint32_t bits = 0; bits < bitsOf (8192.0f); bits += 89)
    {
        values.push_back (fromBits (bits));
        values.push_back (-fromBits (bits));
    }
    int differing = 0;
    for (const float x : values)
        if (bitsOf (WholeRound::nearest (x)) != bitsOf (std::round (x)) && ++differing <= 5)
            ADD_FAILURE() << x << ": " << WholeRound::nearest (x) << " against " << std::round (x);
    EXPECT_EQ (differing, 0);
    EXPECT_TRUE (std::isnan (WholeRound::nearest (std::numeric_limits<float>::quiet_NaN())));
}
