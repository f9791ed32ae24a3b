#pragma once
// A texture unit's block path beside a unit ticked sample by sample over the same signal: one
// block through the block path, and its check against the ticks, bit for bit.
#include "engine/TextureFX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace texture_comparison
{
// What both units take: the dry pair and, for a send fed by a shimmer, the shimmer's pair.
struct Signal
{
    const std::vector<float>& left;
    const std::vector<float>& right;
    const std::vector<float>& shimmerLeft;
    const std::vector<float>& shimmerRight;
    bool shimmerInput;
};

// The samples [start, start + size) through the block path: an insert in place, a send's wet pair.
inline void runBlock (TextureFX& unit, bool insert, const Signal& in, int start, int size,
                      std::vector<float>& outLeft, std::vector<float>& outRight)
{
    const auto k0 = (size_t) start;
    if (insert)
    {
        std::copy_n (in.left.begin() + start, size, outLeft.begin());
        std::copy_n (in.right.begin() + start, size, outRight.begin());
        unit.tickBlock (outLeft.data(), outRight.data(), size);
    }
    else
        unit.wetBlock (in.left.data() + k0, in.right.data() + k0, in.shimmerInput ? in.shimmerLeft.data() + k0 : nullptr,
                       in.shimmerInput ? in.shimmerRight.data() + k0 : nullptr, outLeft.data(), outRight.data(), size);
}

// Ticks `perSample` through the same samples; whether the block gave out the ticks' bits.
inline ::testing::AssertionResult matchesTicks (TextureFX& perSample, bool insert, const Signal& in, int start, int size,
                                                const std::vector<float>& outLeft, const std::vector<float>& outRight)
{
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };
    for (int i = 0; i < size; ++i)
    {
        const auto k = (size_t) start + (size_t) i;
        float l = in.left[k], r = in.right[k];
        const StereoSample shimmer { in.shimmerLeft[k], in.shimmerRight[k] };
        perSample.tick (l, r, in.shimmerInput ? &shimmer : nullptr);
        const float wantLeft = insert ? l : perSample.wet().left, wantRight = insert ? r : perSample.wet().right;
        if (! (same (outLeft[(size_t) i], wantLeft) && same (outRight[(size_t) i], wantRight)))
            return ::testing::AssertionFailure() << "sample " << k << " in a block of " << size;
    }
    return ::testing::AssertionSuccess();
}
}
