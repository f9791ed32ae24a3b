// A predelay gliding within a sample of zero taps the pair its own sample has just written: the
// block form must give each sample the bits tick gives it, whatever the block lengths.
#include "engine/SpaceReverb.h"

#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }
}

TEST (ReverbShortPredelay, AGlideNearZeroKeepsTheTickBits)
{
    SpaceReverb perSample, inBlocks;
    perSample.prepare (48000.0);
    inBlocks.prepare (48000.0);
    SignalProbe::Noise noise;
    const int blockSizes[] = { 16, 7, 64, 1, 33, 128 };
    int start = 0;
    for (int block = 0; start < 48000; ++block)
    {
        const int n = blockSizes[block % 6];
        // The target steps between none and a fraction of a sample (1/48 ms), so the glide keeps
        // moving below one sample.
        SpaceReverb::Settings settings;
        settings.predelay = (block / 3) % 2 == 0 ? 0.0f : 1.0f / 48.0f;
        settings.deriveGains();
        perSample.setSettings (settings);
        inBlocks.setSettings (settings);

        std::vector<float> left ((size_t) n), right ((size_t) n), expectedLeft ((size_t) n), expectedRight ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = 0.5f * noise.next();
            right[(size_t) i] = 0.5f * noise.next();
            float l = left[(size_t) i], r = right[(size_t) i];
            perSample.tick (l, r);
            expectedLeft[(size_t) i] = perSample.wet().left;
            expectedRight[(size_t) i] = perSample.wet().right;
        }
        inBlocks.wetBlock (left.data(), right.data(), left.data(), right.data(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (sameBits (left[(size_t) i], expectedLeft[(size_t) i]) && sameBits (right[(size_t) i], expectedRight[(size_t) i]))
                << "sample " << start + i << " (block of " << n << ")";
        start += n;
    }
}
