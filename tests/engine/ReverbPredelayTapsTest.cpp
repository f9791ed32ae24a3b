// A held predelay between whole samples reads two neighbouring pairs of its line and weighs
// them; the block form reads a stretch's taps four at a time where neither the writes nor the
// taps wrap. Whatever the predelay's fraction and the block lengths, it gives tick's bits.
#include "engine/SpaceReverb.h"

#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }

struct Case
{
    const char* name;
    double rate;
    float predelay;  // ms, held from the start
};
}

TEST (ReverbPredelayTaps, HeldFractionalPredelaysKeepTheTickBits)
{
    const Case cases[] = {
        { "under a sample", 48000.0, 0.01f },     // 0.48 samples: the taps sit on the newest pairs
        { "default and a bit", 48000.0, 20.01f },  // 960.48 samples
        { "near the longest", 48000.0, 199.99f },
        { "44.1 kHz", 44100.0, 7.3f },             // 321.93 samples
    };
    // Lengths that leave stretches of whole steps, single samples after them, and lone samples.
    const int blockSizes[] = { 64, 7, 100, 1, 333 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SpaceReverb::Settings settings;
        settings.predelay = c.predelay;
        settings.modulation = 0.6f;
        settings.deriveGains();
        SpaceReverb perSample, inBlocks;
        perSample.prepare (c.rate);
        inBlocks.prepare (c.rate);
        perSample.setSettings (settings);
        inBlocks.setSettings (settings);
        SignalProbe::Noise noise;
        float left[333], right[333], wetLeft[333], wetRight[333];
        bool same = true;
        float loudest = 0.0f;
        // Four seconds: the predelay's glide from its prepared value lands within the first two,
        // and the line wraps many times after it.
        for (int done = 0, block = 0; done < (int) (4.0 * c.rate) && same; ++block)
        {
            const int n = blockSizes[block % 5];
            for (int i = 0; i < n; ++i)
            {
                left[i] = 0.5f * noise.next();
                right[i] = 0.5f * noise.next();
            }
            inBlocks.wetBlock (left, right, wetLeft, wetRight, n);
            for (int i = 0; i < n && same; ++i)
            {
                float l = left[i], r = right[i];
                perSample.tick (l, r);
                same = sameBits (perSample.wet().left, wetLeft[i]) && sameBits (perSample.wet().right, wetRight[i]);
                loudest = std::max (loudest, std::abs (wetLeft[i]));
            }
            done += n;
        }
        EXPECT_TRUE (same);
        EXPECT_GT (loudest, 0.01f);
    }
}
