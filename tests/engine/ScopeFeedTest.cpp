// The scope ring the interface draws from: filled by the mix stage a stretch at a time, it holds
// after every block exactly what mixing sample by sample leaves in it, also where a block wraps
// around the ring's end or is longer than the ring.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
struct Case
{
    std::string name;
    std::vector<int> blockSizes;  // taken in turn
};

// The output, then after each block the scope's index and its whole ring, as bits; `loudest`
// gets the largest magnitude the ring held.
std::vector<uint32_t> render (const Case& c, bool inStretches, float& loudest)
{
    auto processor = testing_support::playingProcessor (-1, inStretches);
    processor->prepareToPlay (48000.0, *std::max_element (c.blockSizes.begin(), c.blockSizes.end()));

    std::vector<uint32_t> bits;
    testing_support::playSession (
        *processor, c.blockSizes, 1.0, bits, {}, {},
        [&bits, &processor, &loudest]
        {
            bits.push_back ((uint32_t) processor->scopeIndex);
            for (const auto& value : processor->scope)
            {
                bits.push_back (testing_support::bitsOf (value.load()));
                loudest = std::max (loudest, std::abs (value.load()));
            }
        });
    SilenceShortcuts::enabled = true;
    return bits;
}

class ScopeFeed : public ::testing::TestWithParam<Case>
{
};
}

TEST_P (ScopeFeed, StretchesLeaveTheSampleWiseRing)
{
    float loudest = 0.0f, unused = 0.0f;
    const auto sampleBySample = render (GetParam(), false, loudest);
    const auto inStretches = render (GetParam(), true, unused);
    EXPECT_TRUE (testing_support::sameBits (sampleBySample, inStretches));
    // The ring held sound, not just the zeros it started with.
    EXPECT_GT (loudest, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Blocks, ScopeFeed,
                          ::testing::Values (Case { "block16", { 16 } }, Case { "block100WrapsMidBlock", { 100 } },
                                             Case { "block1024LongerThanTheRing", { 1024 } }, Case { "changing", { 7, 333, 64, 511, 1 } }),
                          [] (const auto& test) { return test.param.name; });
