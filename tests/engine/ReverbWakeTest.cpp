// A space whose tail has died away counts quiet samples toward its rest; a sound on one side
// only, arriving while its long predelay still gives silence, must stop that count in the block
// form exactly as tick stops it, or the space would fall to rest with the sound still in its
// predelay. Clicks on either side at many moments of the dying tail give the same bits and the
// same rests both ways.
#include "engine/SpaceReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }
}

TEST (ReverbWake, OneSidedClicksNearRestKeepTheTickBits)
{
    constexpr double rate = 48000.0;
    SpaceReverb::Settings settings;
    settings.decay = 0.2f;  // a tail that dies within a second
    settings.damping = 1.0f;
    settings.predelay = 200.0f;
    settings.amount = 0.8f;
    settings.deriveGains();

    // Seconds of silence first, so the glides from the prepared values land: only then can the
    // space rest. Each session starts from a copy of this one.
    SpaceReverb settled;
    settled.prepare (rate);
    settled.setSettings (settings);
    for (int n = 0; n < (int) (5.0 * rate); ++n)
    {
        float l = 0.0f, r = 0.0f;
        settled.tick (l, r);
    }
    ASSERT_TRUE (settled.isResting());

    // Blocks of whole stretches and blocks whose stretches end in single samples.
    constexpr int blockSizes[] = { 64, 7 };
    constexpr int longest = 64;
    int wakes = 0, sessions = 0;
    for (const int blockSize : blockSizes)
        for (int side = 0; side < 2; ++side)
            for (double clickAt = 0.6; clickAt < 2.2; clickAt += 0.0413)  // at every place in a block
            {
                SCOPED_TRACE (testing::Message() << blockSize << "-sample blocks, side " << side << ", click at " << clickAt << " s");
                SpaceReverb perSample = settled, inBlocks = settled;
                const int click = (int) (clickAt * rate);
                float left[longest], right[longest], wetLeft[longest], wetRight[longest];
                bool same = true, wokeAfterClick = false;
                for (int done = 0; done < (int) (3.0 * rate) && same; done += blockSize)
                {
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const int n = done + i;
                        // A short burst on both sides, then silence but for the click.
                        const float burst = n < 2000 ? 0.5f * (float) std::sin (0.05 * n) : 0.0f;
                        left[i] = burst + (n == click && side == 0 ? 0.7f : 0.0f);
                        right[i] = burst + (n == click && side == 1 ? 0.7f : 0.0f);
                    }
                    inBlocks.wetBlock (left, right, wetLeft, wetRight, blockSize);
                    for (int i = 0; i < blockSize && same; ++i)
                    {
                        float l = left[i], r = right[i];
                        perSample.tick (l, r);
                        same = sameBits (perSample.wet().left, wetLeft[i]) && sameBits (perSample.wet().right, wetRight[i]);
                        if (done + i > click && (wetLeft[i] != 0.0f || wetRight[i] != 0.0f))
                            wokeAfterClick = true;
                    }
                    same = same && perSample.isResting() == inBlocks.isResting();
                }
                EXPECT_TRUE (same);
                wakes += wokeAfterClick ? 1 : 0;
                ++sessions;
            }
    // Every session sounded after its click.
    EXPECT_EQ (wakes, sessions);
}
