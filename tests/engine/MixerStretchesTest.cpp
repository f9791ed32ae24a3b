// The mixer's block form takes a moving strip a stretch at a time (its glides, then its one-poles,
// its voice filter, then the sums); the sample-wise mix steps everything once per sample. Long
// holds let every glide run to its end, the high-pass's glide to "off" included.
#include "engine/StereoMixer.h"

#include "MixerComparison.h"
#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

struct Scene
{
    const char* name;
    // Sets the channels for the block starting at `seconds`.
    std::function<void (StereoMixer::Channel (&)[StereoMixer::numChannels], double seconds)> set;
};
}

TEST (MixerStretches, MovingStripsKeepTheSampleWiseBitsToTheEndOfTheirGlides)
{
    using Channels = StereoMixer::Channel[StereoMixer::numChannels];
    const Scene scenes[] = {
        // The high-pass glides from 300 Hz to off and ends there while nothing else moves: from
        // then on the strip passes its input untouched.
        { "high-pass to off", [] (Channels& ch, double t)
          {
              for (auto& c : ch)
                  c.highpass = t < 0.7 ? 300.0f : 0.0f;
          } },
        // Held from the start, so every glide lands within the first second: from then on the
        // strips play with their values held through each stretch, panned, with both corners and
        // a voice filter of every mode on.
        { "landed with corners and filters on", [] (Channels& ch, double)
          {
              for (int k = 0; k < StereoMixer::numChannels; ++k)
              {
                  auto& c = ch[k];
                  c.gain = 0.3f + 0.1f * (float) k;
                  c.pan = -0.8f + 0.2f * (float) k;
                  c.reverbSend = 0.2f + 0.05f * (float) k;
                  c.highpass = k == 3 ? 0.0f : 80.0f + 10.0f * (float) k;
                  c.lowpass = k == 5 ? 20000.0f : 3000.0f + 500.0f * (float) k;
                  c.filter.mode = k == 6 ? 0 : 1 + k % 6;
                  c.filter.cutoff = 800.0f + 300.0f * (float) k;
                  c.filter.resonance = 0.4f;
                  c.filter.drive = (float) (k % 3) * 3.0f;
                  c.delaySend = 0.1f;
                  c.shimmerSend = 0.2f;
                  c.spaceSend = 0.3f;
              }
          } },
        // Corners at their defaults (the low-pass glides open and lands) under gains that move
        // every block, as modulated volumes do: the open one-poles still run, and their output
        // need not be their input to the last bit.
        { "gains moving, corners at rest", [] (Channels& ch, double t)
          {
              for (int k = 0; k < StereoMixer::numChannels; ++k)
              {
                  auto& c = ch[k];
                  c.gain = 0.5f + 0.4f * (float) std::sin (7.0 * t + (double) k);
                  c.pan = 0.1f * (float) k - 0.3f;
                  c.filter.mode = k % 3 == 0 ? 2 : 0;
                  c.filter.cutoff = 1200.0f;
              }
          } },
        // Everything at once: gain, pan, sends, both corners and the voice filter's cutoff.
        { "all moving", [] (Channels& ch, double t)
          {
              const int step = (int) (t / 0.25);
              for (int k = 0; k < StereoMixer::numChannels; ++k)
              {
                  auto& c = ch[k];
                  c.gain = (step + k) % 3 == 0 ? 0.0f : 0.2f + 0.1f * (float) ((step + k) % 5);
                  c.pan = -1.0f + 0.25f * (float) ((step * 3 + k) % 9);
                  c.reverbSend = 0.1f * (float) ((step + 2 * k) % 7);
                  c.highpass = (step + k) % 4 == 0 ? 0.0f : 50.0f * (float) ((step + k) % 6);
                  c.lowpass = (step + k) % 3 == 1 ? 20000.0f : 1500.0f + 700.0f * (float) k;
                  c.filter.mode = (k + step / 4) % 7;
                  c.filter.cutoff = 300.0f + 400.0f * (float) ((step + k) % 8);
                  c.filter.resonance = 0.3f;
                  c.delaySend = 0.1f * (float) ((step + k) % 4);
                  c.shimmerSend = 0.05f * (float) ((step + 3 * k) % 5);
                  c.spaceSend = 0.2f * (float) ((step + k) % 3);
              }
          } },
    };

    for (const auto& scene : scenes)
        for (const bool sends : { false, true })
        {
            SCOPED_TRACE (std::string (scene.name) + (sends ? ", with sends" : ""));
            StereoMixer sampleWise, blockWise;
            sampleWise.prepare (rate);
            blockWise.prepare (rate);
            StereoMixer::Channel channels[StereoMixer::numChannels];
            SignalProbe::Noise noise;
            const int sizes[] = { 128, 37, 200, 64, 5 };
            int start = 0;
            for (int b = 0; start < (int) (2.0 * rate); ++b)
            {
                const int n = sizes[b % 5];
                scene.set (channels, (double) start / rate);
                std::vector<float> lanes ((size_t) (2 * StereoMixer::numSources * n));
                for (auto& x : lanes)
                    x = 0.4373f * noise.next();  // not a power of two: samples of every precision
                ASSERT_NO_FATAL_FAILURE (mixer_comparison::mixAndCompare (sampleWise, blockWise, channels, lanes, n, sends,
                                                                          "block from sample " + std::to_string (start)));
                start += n;
            }
        }
}
