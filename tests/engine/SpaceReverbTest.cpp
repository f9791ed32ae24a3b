#include "engine/SpaceReverb.h"

#include "SignalProbe.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

SpaceReverb::Settings settingsWith (float decay, float predelay = 0.0f)
{
    SpaceReverb::Settings s;
    s.amount = 1.0f;
    s.decay = decay;
    s.predelay = predelay;
    s.deriveGains();
    return s;
}

// Prepared reverb whose glides (room, predelay, amount) have settled in silence.
void settle (SpaceReverb& reverb, const SpaceReverb::Settings& s)
{
    reverb.prepare (rate);
    reverb.setSettings (s);
    for (int n = 0; n < 3 * (int) rate; ++n)
    {
        float l = 0.0f, r = 0.0f;
        reverb.tick (l, r);
    }
}
}

TEST (SpaceReverb, LineGainsLoseSixtyDecibelsInTheDecayTime)
{
    SpaceReverb::Settings s;
    s.room = 0.0f;
    s.decay = 0.5f;
    s.deriveGains();
    EXPECT_NEAR (s.gains[0], 0.8145f, 0.0001f);
    s.room = 1.0f;
    s.decay = 25.0f;
    s.deriveGains();
    EXPECT_NEAR (s.gains[7], 0.9527f, 0.0001f);
    s.decay = 0.01f;  // acts as 0.2 s
    s.deriveGains();
    EXPECT_FLOAT_EQ (s.gains[0], std::pow (0.001f, 0.0297f * 2.2f / 0.2f));
    s.decay = 1.0e6f;  // capped
    s.deriveGains();
    EXPECT_EQ (s.gains[7], 0.998f);
}

// The low band barely meets the damping, so its level falls at 60 dB per `decay` seconds.
TEST (SpaceReverb, DecaySlopeFollowsDecay)
{
    for (float decay : { 1.0f, 3.0f, 8.0f })
    {
        SpaceReverb reverb;
        settle (reverb, settingsWith (decay));

        const float c = 1.0f - std::exp (-2.0f * 3.1415927f * 150.0f / (float) rate);
        float lp1 = 0.0f, lp2 = 0.0f;
        const int window = 4800;
        std::vector<double> levels;  // low band, dB per 100 ms
        double energy = 0.0;
        for (int n = 0; n < (int) (rate * decay * 1.2f); ++n)
        {
            float l = n == 0 ? 1.0f : 0.0f, r = 0.0f;
            reverb.tick (l, r);
            lp1 += (reverb.wet().left - lp1) * c;
            lp2 += (lp1 - lp2) * c;
            energy += (double) lp2 * lp2;
            if ((n + 1) % window == 0)
            {
                levels.push_back (10.0 * std::log10 (energy / window + 1e-300));
                energy = 0.0;
            }
        }

        // Slope over 40 dB, from 300 ms on (after the build-up).
        size_t from = 3, to = from;
        while (to + 1 < levels.size() && levels[to + 1] > levels[from] - 40.0)
            ++to;
        ASSERT_GT (to, from + 2);
        const double slope = (levels[to] - levels[from]) / ((double) (to - from) * 0.1);
        EXPECT_NEAR (slope, -60.0 / decay, 6.0 / decay) << "decay " << decay;
    }
}

// The first reflection moves by the predelay (line modulation off, so the
// reflection paths stay put).
TEST (SpaceReverb, PredelayShiftsTheTail)
{
    auto firstWet = [] (float predelay)
    {
        SpaceReverb reverb;
        auto s = settingsWith (2.0f, predelay);
        s.modulation = 0.0f;
        settle (reverb, s);
        for (int n = 0; n < (int) rate; ++n)
        {
            float l = n == 0 ? 1.0f : 0.0f, r = 0.0f;
            reverb.tick (l, r);
            if (reverb.wet().left != 0.0f || reverb.wet().right != 0.0f)
                return n;
        }
        return -1;
    };
    const int direct = firstWet (0.0f);
    ASSERT_GT (direct, 0);
    // Within a sample: milliseconds to samples rounds in single precision.
    EXPECT_NEAR (firstWet (100.0f), direct + 4800, 1);
    EXPECT_NEAR (firstWet (500.0f), direct + 9600, 1);  // acts as 200 ms
}

TEST (SpaceReverb, AmountZeroAndUnpreparedLeaveTheDryInput)
{
    SpaceReverb dry;
    auto s = settingsWith (8.0f, 20.0f);
    s.amount = 0.0f;
    dry.prepare (rate);
    dry.setSettings (s);
    SpaceReverb unprepared;
    unprepared.setSettings (settingsWith (8.0f));

    SignalProbe::Noise noise;
    for (int n = 0; n < 20000; ++n)
    {
        const float inL = noise.next(), inR = noise.next();
        float l = inL, r = inR;
        dry.tick (l, r);
        ASSERT_EQ (l, inL);
        ASSERT_EQ (r, inR);
        ASSERT_EQ (dry.wet().left, 0.0f);
        l = inL;
        r = inR;
        unprepared.tick (l, r);
        ASSERT_EQ (l, inL);
        ASSERT_EQ (r, inR);
    }
}
