// The mixer's block form against its sample-wise form over one block, for the mixer's tests.
#pragma once

#include "engine/StereoMixer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace mixer_comparison
{
inline bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }

// Both mixers through one block of `n` samples of the given lanes (source k's left in lane 2k,
// right in 2k + 1) with the channels as given, compared sample for sample (dry, bus, and the
// three layer sends where `sends`), then their meters. `where` names the block in a failure.
inline void mixAndCompare (StereoMixer& sampleWise, StereoMixer& blockWise, const StereoMixer::Channel (&channels)[StereoMixer::numChannels],
                           const std::vector<float>& lanes, int n, bool sends, const std::string& where)
{
    using Stereo = StereoMixer::Stereo;
    constexpr int sides = 2 * StereoMixer::numSources;
    sampleWise.beginBlock (channels);
    blockWise.beginBlock (channels);

    std::vector<float> expected ((size_t) (10 * n)), got ((size_t) (10 * n));
    for (int i = 0; i < n; ++i)
    {
        Stereo x[StereoMixer::numSources];
        for (int k = 0; k < StereoMixer::numSources; ++k)
            x[k] = { lanes[(size_t) (2 * k * n + i)], lanes[(size_t) ((2 * k + 1) * n + i)] };
        Stereo bus, layerSends[3];
        const Stereo dry = sampleWise.mixSources (x, bus, nullptr, sends ? layerSends : nullptr);
        const float values[10] = { dry.left, dry.right, bus.left, bus.right, layerSends[0].left, layerSends[0].right,
                                   layerSends[1].left, layerSends[1].right, layerSends[2].left, layerSends[2].right };
        for (int j = 0; j < 10; ++j)
            expected[(size_t) (j * n + i)] = sends || j < 4 ? values[j] : 0.0f;
    }
    const float* sources[sides];
    for (int k = 0; k < sides; ++k)
        sources[k] = lanes.data() + (size_t) (k * n);
    float* out[10];
    for (int j = 0; j < 10; ++j)
        out[j] = got.data() + (size_t) (j * n);
    blockWise.mixBlock (sources, n, out[0], out[1], out[2], out[3], sends ? out + 4 : nullptr);

    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE (sameBits (got[i], expected[i])) << where << ": lane " << i / (size_t) n << ", sample " << i % (size_t) n;
    for (int c = 0; c < StereoMixer::numChannels; ++c)
    {
        ASSERT_TRUE (sameBits (blockWise.getPeak (c), sampleWise.getPeak (c))) << where << ": channel " << c;
        ASSERT_EQ (blockWise.getSumSquares (c), sampleWise.getSumSquares (c)) << where << ": channel " << c;
    }
}
}
