// Values the mix stage holds through a block instead of stepping them sample by sample: the
// block form must give the bits of the sample-wise mix (the silence shortcuts off) through
// every kind of block length and every move of what is held.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <vector>

namespace
{
struct Case
{
    const char* name;
    int preset;                // -1: the default patch
    std::vector<int> lengths;  // host block lengths, taken in turn
};

class MixHeldValues : public ::testing::TestWithParam<Case>
{
protected:
    static std::vector<uint32_t> render (const Case& c, bool shortcuts, const std::vector<testing_support::TimedMove>& moves, double seconds)
    {
        auto processor = testing_support::playingProcessor (c.preset, shortcuts);
        processor->prepareToPlay (48000.0, *std::max_element (c.lengths.begin(), c.lengths.end()));
        std::vector<uint32_t> bits;
        testing_support::playSession (*processor, c.lengths, seconds, bits, moves);
        SilenceShortcuts::enabled = true;
        return bits;
    }
};
}

// The master gain glides onto a value a step no longer moves (its target, or short of it where a
// step rounds to nothing) and holds there; each move of the gain or the trim starts it gliding
// again, down to silence and back.
TEST_P (MixHeldValues, MasterGainKeepsTheSampleWiseBits)
{
    const std::vector<testing_support::TimedMove> moves = {
        { 0.9, "gain", 0.31f }, { 1.3, "outputTrim", -5.0f }, { 1.7, "gain", 0.0f }, { 2.3, "gain", 0.85f }, { 2.31, "outputTrim", 3.0f },
    };
    const auto plain = render (GetParam(), false, moves, 3.0);
    const auto held = render (GetParam(), true, moves, 3.0);
    EXPECT_TRUE (testing_support::sameBits (held, plain));
}

INSTANTIATE_TEST_SUITE_P (Blocks, MixHeldValues,
                          ::testing::Values (Case { "defaultBlock16", -1, { 16 } }, Case { "defaultOddLengths", -1, { 7, 33, 128, 1, 250 } },
                                             Case { "preset3Block128", 3, { 128 } }),
                          [] (const auto& test) { return std::string (test.param.name); });
