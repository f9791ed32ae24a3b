// The mixer keeps its block plan (which strips give exact zeros, which play plain, which run their
// voice filters or paired one-poles) from block to block until a strip's decisions change. Two
// mixers fed the same sources through blocks of changing length, with channels muted, soloed,
// filtered, opened to the sends and moved between blocks and sources falling silent and sounding
// again mid-block, give the same bits and meters whether the plan is carried or worked out anew
// in every block.
#include "engine/StereoMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Channels = StereoMixer::Channel[StereoMixer::numChannels];

// A change of one channel, made before the block that holds sample `at`.
struct Change
{
    int at;
    int channel;
    std::function<void (StereoMixer::Channel&)> apply;
};

// Source k: a sine that sounds and falls silent in turns of its own length, so strips rest and
// wake within blocks; source 0 never rests.
float sourceSample (int k, int side, int n)
{
    const int turn = 700 + 311 * k;
    if (k != 0 && (n / turn) % 2 == 1)
        return 0.0f;
    return 0.25f * (float) std::sin (0.003 * (double) n * (k + 1) + side);
}

struct Rendered
{
    std::vector<uint32_t> bits;
    float loudest = 0.0f;
};

void keep (Rendered& run, float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof (b));
    run.bits.push_back (b);
    run.loudest = std::max (run.loudest, std::abs (x));
}

Rendered render (bool carried, const std::vector<int>& lengths, const std::vector<Change>& changes, int total)
{
    StereoMixer::carriesPlan = carried;
    StereoMixer mixer;
    mixer.prepare (48000.0);
    Channels channels;
    Rendered run;
    constexpr int sides = 2 * StereoMixer::numSources;
    std::vector<float> lanes, out;
    for (int b = 0, done = 0; done < total; ++b)
    {
        const int n = lengths[(size_t) b % lengths.size()];
        bool moved = b == 0;
        for (const auto& change : changes)
            if (done <= change.at && change.at < done + n)
            {
                change.apply (channels[change.channel]);
                moved = true;
            }
        mixer.beginBlock (channels, moved);

        lanes.assign ((size_t) (sides * n), 0.0f);
        const float* sources[sides];
        for (int s = 0; s < sides; ++s)
        {
            for (int i = 0; i < n; ++i)
                lanes[(size_t) (s * n + i)] = sourceSample (s / 2, s % 2, done + i);
            sources[s] = lanes.data() + (size_t) (s * n);
        }
        // The layer sends open for the second half, as the processor opens them once.
        const bool sends = 2 * done >= total;
        out.assign ((size_t) (10 * n), -1.0f);
        float* to[10];
        for (int j = 0; j < 10; ++j)
            to[j] = out.data() + (size_t) (j * n);
        mixer.mixBlock (sources, n, to[0], to[1], to[2], to[3], sends ? to + 4 : nullptr);
        for (const float x : out)
            keep (run, x);
        for (int c = 0; c < StereoMixer::numChannels; ++c)
        {
            keep (run, mixer.getPeak (c));
            keep (run, (float) mixer.getSumSquares (c));
        }
        done += n;
    }
    StereoMixer::carriesPlan = true;
    return run;
}

using Set = std::function<void (StereoMixer::Channel&)>;
const Set mute = [] (StereoMixer::Channel& c) { c.mute = true; };
const Set unmute = [] (StereoMixer::Channel& c) { c.mute = false; };
const Set solo = [] (StereoMixer::Channel& c) { c.solo = true; };
const Set unsolo = [] (StereoMixer::Channel& c) { c.solo = false; };
const Set silence = [] (StereoMixer::Channel& c) { c.gain = 0.0f; };
const Set quieter = [] (StereoMixer::Channel& c) { c.gain = 0.4f; };
const Set panLeft = [] (StereoMixer::Channel& c) { c.pan = -0.6f; };
const Set highpassOn = [] (StereoMixer::Channel& c) { c.highpass = 300.0f; };
const Set highpassOff = [] (StereoMixer::Channel& c) { c.highpass = 0.0f; };
const Set lowpassOn = [] (StereoMixer::Channel& c) { c.lowpass = 2000.0f; };
const Set filterOn = [] (StereoMixer::Channel& c)
{
    c.filter.mode = 1;
    c.filter.cutoff = 800.0f;
    c.filter.resonance = 0.5f;
    c.filter.mix = 1.0f;
};
const Set filterOff = [] (StereoMixer::Channel& c) { c.filter.mode = 0; };
const Set sendsOn = [] (StereoMixer::Channel& c)
{
    c.delaySend = 0.5f;
    c.spaceSend = 0.3f;
};
const Set sendsOff = [] (StereoMixer::Channel& c) { c.delaySend = c.spaceSend = 0.0f; };

// Changes every 0.1 s from 0.5 s on, when the first glides have landed (a gain lands about 0.4 s
// after it moves, so some later ones land before the next change and some do not): at gain 0
// and plain, a strip gives exact zeros; with both corners held, its one-poles pair; three
// filters or more run together; a voice filter switched off keeps the strip's plan until its
// fade ends; a returned solo ducks every source.
const std::vector<Change> changes {
    { 24000, 2, silence }, { 28800, 0, highpassOn }, { 28800, 1, lowpassOn }, { 33600, 3, filterOn },
    { 33600, 6, filterOn }, { 38400, 7, filterOn }, { 43200, 2, quieter }, { 48000, 4, mute },
    { 52800, 6, solo }, { 57600, 6, unsolo }, { 62400, 3, filterOff }, { 67200, 0, highpassOff },
    { 72000, 1, panLeft }, { 76800, 4, unmute }, { 81600, 5, solo }, { 86400, 5, unsolo },
    { 91200, 2, sendsOn }, { 96000, 7, sendsOn }, { 100800, 7, filterOff }, { 105600, 2, sendsOff },
    { 110400, 1, silence }, { 115200, 6, highpassOn }, { 120000, 3, filterOn }, { 124800, 0, mute },
    { 129600, 0, unmute }, { 134400, 1, quieter }, { 139200, 6, highpassOff }, { 144000, 3, filterOff },
    { 148800, 7, sendsOff }, { 153600, 2, silence },
};

struct Case
{
    const char* name;
    std::vector<int> lengths;  // taken in turn
    int total;  // samples
};

class MixerCarriedPlan : public ::testing::TestWithParam<Case>
{
};
}

TEST_P (MixerCarriedPlan, KeepsTheBitsOfAPlanWorkedOutEveryBlock)
{
    const Case& c = GetParam();
    const Rendered anew = render (false, c.lengths, changes, c.total);
    const Rendered carried = render (true, c.lengths, changes, c.total);
    ASSERT_EQ (anew.bits.size(), carried.bits.size());
    size_t differ = 0;
    while (differ < anew.bits.size() && anew.bits[differ] == carried.bits[differ])
        ++differ;
    EXPECT_EQ (differ, anew.bits.size()) << "first difference at value " << differ;
    EXPECT_GT (anew.loudest, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Lengths, MixerCarriedPlan,
                          ::testing::Values (Case { "Block16", { 16 }, 4 * 48000 }, Case { "Block1", { 1 }, 4 * 48000 },
                                             Case { "Changing", { 16, 1, 7, 33, 128, 5, 64, 31 }, 4 * 48000 },
                                             Case { "Block128", { 128 }, 4 * 48000 }),
                          [] (const auto& test) { return std::string (test.param.name); });
