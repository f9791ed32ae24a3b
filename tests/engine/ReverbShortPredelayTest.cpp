// A predelay gliding within a sample of zero taps the pair its own sample has just written: the
// block form must give each sample the bits tick gives it, whatever the block lengths.
#include "ReverbComparison.h"

#include <gtest/gtest.h>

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

        ASSERT_TRUE (reverb_comparison::blockKeepsTheTickBits (perSample, inBlocks, noise, 0.5f, n, start));
        start += n;
    }
}
