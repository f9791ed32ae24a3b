// The reverb's block form against tick over one block of noise, for the reverb's tests.
#pragma once

#include "engine/SpaceReverb.h"

#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace reverb_comparison
{
// `n` samples of noise at `level` (left then right from `noise`, sample by sample) through
// `perSample` one tick at a time and through `inBlocks` as one block, in place: every wet sample
// with the same bits. `start` names the block's first sample in a failure.
inline ::testing::AssertionResult blockKeepsTheTickBits (SpaceReverb& perSample, SpaceReverb& inBlocks, SignalProbe::Noise& noise, float level, int n,
                                                         int start)
{
    std::vector<float> left ((size_t) n), right ((size_t) n), expectedLeft ((size_t) n), expectedRight ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        left[(size_t) i] = level * noise.next();
        right[(size_t) i] = level * noise.next();
        float l = left[(size_t) i], r = right[(size_t) i];
        perSample.tick (l, r);
        expectedLeft[(size_t) i] = perSample.wet().left;
        expectedRight[(size_t) i] = perSample.wet().right;
    }
    inBlocks.wetBlock (left.data(), right.data(), left.data(), right.data(), n);
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };
    for (int i = 0; i < n; ++i)
        if (! same (left[(size_t) i], expectedLeft[(size_t) i]) || ! same (right[(size_t) i], expectedRight[(size_t) i]))
            return ::testing::AssertionFailure() << "sample " << start + i << " (block of " << n << "): " << left[(size_t) i] << ", "
                                                 << right[(size_t) i] << " for " << expectedLeft[(size_t) i] << ", " << expectedRight[(size_t) i];
    return ::testing::AssertionSuccess();
}
}
