// The space reverb's block form takes stretches of samples stage by stage; tick takes them one
// at a time. Whatever the settings do between blocks (glides under way, lines as short as the
// room allows, taps outside the lines, a predelay near its end) and however long the blocks
// are, the two give the same bits, rest at the same samples and come back from rest alike.
#include "engine/SpaceReverb.h"

#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <functional>
#include <vector>

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }

struct Case
{
    const char* name;
    double rate;
    // The settings at a time in seconds (asked every block).
    std::function<SpaceReverb::Settings (double seconds)> settingsAt;
};

SpaceReverb::Settings with (float room, float decay, float damping, float modulation, float predelay, float amount)
{
    SpaceReverb::Settings s;
    s.room = room;
    s.decay = decay;
    s.damping = damping;
    s.modulation = modulation;
    s.predelay = predelay;
    s.amount = amount;
    s.deriveGains();
    return s;
}
}

TEST (ReverbStretches, BlocksKeepTheTickBitsWhateverTheSettingsDo)
{
    // Every 8 s: half a second of noise with the settings changing twice in it, then silence
    // long enough for the glides to land and the space to rest.
    const auto cycle = [] (double seconds) { return std::fmod (seconds, 8.0); };
    const Case cases[] = {
        { "defaults", 48000.0, [] (double) { return SpaceReverb::Settings {}; } },
        // Settings that stay: the glides land early, and the space rests as soon as it is empty.
        { "short space", 48000.0, [] (double) { return with (0.3f, 0.3f, 0.3f, 1.0f, 30.0f, 0.6f); } },
        // Every glide moving: room, predelay (to 0 and to its longest) and amount.
        { "settings moving", 48000.0, [cycle] (double t)
          {
              const double c = cycle (t);
              return c < 0.2 ? with (0.0f, 0.3f, 0.3f, 1.0f, 0.0f, 0.9f)
                   : c < 0.4 ? with (1.0f, 0.5f, 0.0f, 0.5f, 200.0f, 0.2f)
                             : with (0.4f, 0.3f, 1.0f, 0.0f, 35.0f, 0.6f);
          } },
        // A low rate: short all-passes and lines, a predelay close to its line's end.
        { "8 kHz", 8000.0, [cycle] (double t) { return cycle (t) < 0.25 ? with (0.0f, 0.3f, 0.2f, 1.0f, 200.0f, 0.7f) : with (1.0f, 0.3f, 0.2f, 1.0f, 0.0f, 0.7f); } },
        { "96 kHz", 96000.0, [cycle] (double t) { return cycle (t) < 0.25 ? with (0.2f, 0.3f, 0.4f, 0.8f, 10.0f, 0.5f) : with (0.8f, 0.3f, 0.4f, 0.8f, 120.0f, 0.5f); } },
        // Outside the ranges: modulation so deep that taps leave the lines or come too close.
        // A rate so low that the longest predelay comes within a stretch of its line's end.
        { "36 Hz", 36.0, [] (double) { return with (1.0f, 0.3f, 0.5f, 0.0f, 200.0f, 0.7f); } },
        // A room beyond its range gliding in and out: the longest line's taps cross the end of
        // the lines while the room glides, in both directions.
        { "room across the lines' end", 48000.0, [cycle] (double t) { return cycle (t) < 0.25 ? with (2.0f, 0.3f, 0.5f, 0.0f, 20.0f, 0.7f) : with (0.0f, 0.3f, 0.5f, 0.0f, 20.0f, 0.7f); } },
        { "outside ranges", 48000.0, [cycle] (double t) { return cycle (t) < 0.25 ? with (-1.0f, 0.3f, 1.5f, 60.0f, -5.0f, 1.2f) : with (0.1f, 0.3f, 0.5f, 30.0f, 500.0f, 0.8f); } },
    };
    // Blocks of many lengths; after 16 s a stretch of 64 then 64 single samples, which ask after
    // the rest at every one of them.
    const int blockSizes[] = { 1, 7, 16, 64, 100, 128, 333, 5, 512 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SpaceReverb perSample, inBlocks;
        perSample.prepare (c.rate);
        inBlocks.prepare (c.rate);
        SignalProbe::Noise noise;
        const int total = (int) (24.0 * c.rate);
        int restingBlocks = 0, block = 0;
        for (int start = 0; start < total; ++block)
        {
            const bool finely = start >= (int) (16.0 * c.rate);
            const int n = std::min (finely ? (block % 65 == 0 ? 64 : 1) : blockSizes[block % 9], total - start);
            const auto settings = c.settingsAt ((double) start / c.rate);
            perSample.setSettings (settings);
            inBlocks.setSettings (settings);

            // Bursts of noise with silences long enough to rest in (the short spaces do).
            std::vector<float> left ((size_t) n), right ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                const bool sounding = (start + i) % (int) (8.0 * c.rate) < (int) (0.5 * c.rate);
                left[(size_t) i] = sounding ? 0.5f * noise.next() : 0.0f;
                right[(size_t) i] = sounding ? 0.5f * noise.next() : -0.0f;
            }
            std::vector<float> expectedLeft ((size_t) n), expectedRight ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                float l = left[(size_t) i], r = right[(size_t) i];
                perSample.tick (l, r);
                expectedLeft[(size_t) i] = perSample.wet().left;
                expectedRight[(size_t) i] = perSample.wet().right;
            }
            // In place, as the mix stage calls it.
            restingBlocks += inBlocks.isResting() ? 1 : 0;
            inBlocks.wetBlock (left.data(), right.data(), left.data(), right.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (sameBits (left[(size_t) i], expectedLeft[(size_t) i]) && sameBits (right[(size_t) i], expectedRight[(size_t) i]))
                    << "sample " << start + i << " (block of " << n << ")";
            ASSERT_EQ (inBlocks.isResting(), perSample.isResting()) << "after sample " << start + n;
            start += n;
        }
        if (c.rate >= 8000.0 && std::string (c.name) != "defaults")  // the long default space rings on
            EXPECT_GT (restingBlocks, 100) << "the reverb rests between the bursts";
    }
}
