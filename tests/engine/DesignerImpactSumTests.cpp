// The Asterism layer's designer notes sum their slots in slot order, whether few or many sound,
// on top of the residual of the notes taken over: the sample a pool returns is exactly that sum,
// sample by sample and in runs.
#include <gtest/gtest.h>

#include "engine/SynthDesigner.h"

#include <cstring>

namespace
{
using SD = SynthDesigner;

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

SD::Runtime sawRuntime()
{
    SD::Settings s;
    s.enabled = true;
    s.oscillators[0].shape = SD::saw;
    s.oscillators[0].level = 0.8f;
    SD::Runtime r;
    r.prepare (48000.0);
    r.configure (s);
    r.settle();
    return r;
}
}

TEST (DesignerImpactSum, TheSampleIsTheResidualPlusEverySoundingSlotInOrder)
{
    const auto runtime = sawRuntime();
    SD::Impacts::Envelope e;
    e.releaseSeconds = 0.05f;
    // From one note to all sixteen; slots end at different times, so the sounding slots leave
    // gaps, and the residual of a slot taken over is non-zero.
    for (const int notes : { 1, 3, 4, 5, 9, 16, 20 })
        for (const int blockSamples : { 0, 64 })  // sample by sample, then in runs
        {
            SD::Impacts pool;
            pool.sampleRate = 48000.0f;
            for (int n = 0; n < notes; ++n)
            {
                e.releaseSeconds = 0.01f + 0.013f * (float) (n % 5);
                pool.start (40 + 3 * n, 0.3f + 0.04f * (float) n, e);
            }
            for (int sample = 0; sample < 3000; ++sample)
            {
                const auto residual = pool.residual;
                const auto out = blockSamples == 0 ? pool.render (runtime) : pool.render (runtime, sample % blockSamples, blockSamples);
                float left = residual.left, right = residual.right;
                for (const auto& slot : pool.slots)
                    if (slot.level > 0.0f)
                    {
                        left += slot.lastOutput.left;
                        right += slot.lastOutput.right;
                    }
                ASSERT_TRUE (sameBits (out.left, left) && sameBits (out.right, right))
                    << notes << " notes, sample " << sample << ": " << out.left << " against " << left;
            }
        }
}
