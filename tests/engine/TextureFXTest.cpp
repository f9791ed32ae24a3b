#include "EffectSettings.h"
#include "SignalProbe.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;


// The grain insert's settings with every tape effect audible.
TextureFX::Settings insertSettings()
{
    auto s = EffectSettings::insert();
    s.bit8 = true;
    s.hiss = 0.5f;
    s.dropout = s.crinkle = 0.8f;
    s.lowDb = 6.0f;
    s.highDb = -6.0f;
    s.compression = 1.0f;
    return s;
}

TextureFX prepared (const TextureFX::Settings& s, TextureFX::Role role = TextureFX::Role::full)
{
    TextureFX fx (role);
    fx.prepare (rate);
    fx.setSettings (s);
    return fx;
}

// Silence long enough for every glide (delay time starts at 650 ms) to land.
void settle (TextureFX& fx)
{
    for (int n = 0; n < 2 * (int) rate; ++n)
    {
        float l = 0.0f, r = 0.0f;
        fx.tick (l, r);
    }
}
}

TEST (TextureFX, UnpreparedUnitPassesAudioUnchanged)
{
    for (auto role : { TextureFX::Role::full, TextureFX::Role::insert, TextureFX::Role::send })
    {
        TextureFX fx (role);
        fx.setSettings (insertSettings());
        SignalProbe::Noise noise;
        for (int n = 0; n < 1000; ++n)
        {
            const float inL = noise.next(), inR = noise.next();
            float l = inL, r = inR;
            fx.tick (l, r);
            ASSERT_EQ (l, inL);
            ASSERT_EQ (r, inR);
        }
    }
}

// A role only skips sections its settings hold silent: the samples stay the same.
TEST (TextureFX, RolesSoundLikeAFullUnitWithTheirSettings)
{
    struct Case { TextureFX::Role role; TextureFX::Settings settings; };
    auto sendWithEchoes = EffectSettings::send();
    sendWithEchoes.delay = 0.5f;
    sendWithEchoes.feedback = 0.8f;
    sendWithEchoes.delayTime = 40.0f;
    sendWithEchoes.shimmer = 0.9f;
    const Case cases[] = { { TextureFX::Role::insert, insertSettings() },
                           { TextureFX::Role::send, sendWithEchoes } };
    for (const auto& c : cases)
    {
        auto full = prepared (c.settings);
        auto skipping = prepared (c.settings, c.role);
        SignalProbe::Noise noise;
        noise.amplitude = 0.7f;
        const StereoSample shimmerIn { 0.1f, -0.2f };
        for (int n = 0; n < 96000; ++n)
        {
            float aL = noise.next(), aR = noise.next();
            float bL = aL, bR = aR;
            full.tick (aL, aR, n % 2 == 0 ? &shimmerIn : nullptr);
            skipping.tick (bL, bR, n % 2 == 0 ? &shimmerIn : nullptr);
            ASSERT_EQ (aL, bL) << n;
            ASSERT_EQ (aR, bR) << n;
            if (c.role == TextureFX::Role::send)
            {
                ASSERT_EQ (full.wet().left, skipping.wet().left) << n;
            }
        }
    }
}

TEST (TextureFX, BypassedTapeAddsNoHissWowOrDropouts)
{
    auto s = EffectSettings::send();
    s.delay = s.shimmer = 0.0f;
    s.hiss = s.wow = s.flutter = s.dropout = s.crinkle = s.saturation = 1.0f;
    s.bit8 = true;
    s.lowDb = 12.0f;
    auto fx = prepared (s);
    SignalProbe::Noise noise;
    for (int n = 0; n < 96000; ++n)
    {
        const float inL = noise.next(), inR = noise.next();
        float l = inL, r = inR;
        fx.tick (l, r);
        ASSERT_EQ (l, inL) << n;
        ASSERT_EQ (r, inR) << n;
    }
}

// Ping-pong: the first echo returns on the side it came from, the second on the other.
TEST (TextureFX, EchoesLandAtTheDelayTime)
{
    auto s = EffectSettings::send();
    s.shimmer = 0.0f;
    s.delay = 0.5f;
    s.feedback = 0.5f;
    s.cutoff = 20000.0f;
    s.delayTime = 250.0f;
    auto fx = prepared (s, TextureFX::Role::send);
    settle (fx);

    std::vector<float> wetL, wetR;
    for (int n = 0; n < 30000; ++n)
    {
        float l = n == 0 ? 1.0f : 0.0f, r = 0.0f;
        fx.tick (l, r);
        wetL.push_back (fx.wet().left);
        wetR.push_back (fx.wet().right);
    }
    const auto peakAt = [] (const std::vector<float>& x, size_t from, size_t to)
    {
        size_t best = from;
        for (size_t i = from; i < to; ++i)
            if (std::abs (x[i]) > std::abs (x[best]))
                best = i;
        return best;
    };
    EXPECT_EQ (peakAt (wetL, 0, 20000), 12000u);
    EXPECT_NEAR (wetL[12000], 0.5f * std::tanh (1.0f), 1e-5f);
    EXPECT_EQ (peakAt (wetR, 0, 30000), 24000u);
    EXPECT_GT (std::abs (wetR[24000]), 0.1f);
    EXPECT_LT (std::abs (wetL[24000]), 1e-4f);
}

// The delay time starts at 650 ms after preparation and glides (60 ms) to its setting, so
// the first echo after preparation lands a little late and the next ones on time.
TEST (TextureFX, DelayTimeGlidesFromItsStartingValue)
{
    auto s = EffectSettings::send();
    s.shimmer = 0.0f;
    s.delay = 1.0f;
    s.feedback = 0.0f;
    s.delayTime = 250.0f;
    auto fx = prepared (s, TextureFX::Role::send);
    int firstEcho = -1;
    for (int n = 0; n < 24000 && firstEcho < 0; ++n)
    {
        float l = n == 0 ? 1.0f : 0.0f, r = 0.0f;
        fx.tick (l, r);
        if (std::abs (fx.wet().left) > 0.1f)
            firstEcho = n;
    }
    EXPECT_GT (firstEcho, 12100);  // 250 ms is 12000 samples
    EXPECT_LT (firstEcho, 12600);
}

TEST (TextureFX, ShimmerAtPlusTwelveMovesEnergyUpAnOctave)
{
    auto s = EffectSettings::send();
    s.delay = 0.0f;
    s.shimmer = 1.0f;
    s.shimmerShift = 12.0f;
    s.dual = false;
    s.shimmerFeedback = 0.0f;
    s.diffusion = 0.0f;
    auto fx = prepared (s, TextureFX::Role::send);

    const double f = 300.0;
    std::vector<float> wet;
    for (int n = 0; n < 2 * (int) rate; ++n)
    {
        float l = 0.5f * (float) std::sin (2.0 * SignalProbe::pi * f * n / rate), r = l;
        fx.tick (l, r);
        wet.push_back (fx.wet().left);
    }
    // The window's cross-fade spreads the shifted tone into sidebands 11 Hz apart: compare
    // the bands around the octave and around the input.
    const double octave = SignalProbe::bandEnergy (wet, 540, 660, rate, 48000);
    const double unison = SignalProbe::bandEnergy (wet, 240, 360, rate, 48000);
    EXPECT_GT (octave, 0.01);
    EXPECT_GT (10.0 * std::log10 (octave / unison), 20.0);
}

// Both shimmer voices pass DC, so at full shimmer feedback with the second voice at its
// default level the loop gain at DC exceeds 1: a DC offset must still drain once the
// input stops.
TEST (TextureFX, ShimmerLoopDoesNotHoldDC)
{
    auto s = EffectSettings::send();
    s.delay = 0.0f;
    s.shimmer = 1.0f;
    s.shimmerFeedback = 0.8f;
    auto fx = prepared (s, TextureFX::Role::send);
    for (int n = 0; n < 20 * (int) rate; ++n)
    {
        float l = n < (int) rate ? 0.5f : 0.0f, r = l;
        fx.tick (l, r);
    }
    EXPECT_LT (std::abs (fx.wet().left), 1e-6f);
    EXPECT_LT (std::abs (fx.wet().right), 1e-6f);
}

// Above the threshold the level rises by 1/ratio; below it nothing changes.
TEST (TextureFX, CompressorStaticCurve)
{
    auto s = EffectSettings::send();
    s.delay = s.shimmer = 0.0f;
    s.compression = 1.0f;
    s.threshold = -20.0f;
    s.ratio = 4.0f;
    s.compAttack = 1.0f;
    s.compRelease = 30.0f;
    for (double inDb : { -10.0, -30.0 })
    {
        auto fx = prepared (s);
        const float in = (float) std::pow (10.0, inDb / 20.0);
        float l = 0.0f, r = 0.0f;
        for (int n = 0; n < 2 * (int) rate; ++n)
        {
            l = r = in;
            fx.tick (l, r);
        }
        const double expectedDb = inDb > -20.0 ? -20.0 + (inDb + 20.0) / 4.0 : inDb;
        EXPECT_NEAR (SignalProbe::dB (l), expectedDb, 0.05) << inDb;
    }
}

// Settings outside the parameter ranges act as the nearest value the unit accepts.
TEST (TextureFX, OutOfRangeSettingsActAsTheirLimits)
{
    using Edit = std::function<void (TextureFX::Settings&)>;
    struct Case { const char* name; Edit outside, limit; };
    const Case cases[] = {
        { "shimmerFeedback", [] (auto& s) { s.shimmerFeedback = 0.8f; }, [] (auto& s) { s.shimmerFeedback = 0.75f; } },
        { "cutoff", [] (auto& s) { s.cutoff = 100.0f; }, [] (auto& s) { s.cutoff = 200.0f; } },
        { "highpass low", [] (auto& s) { s.highpass = 10.0f; }, [] (auto& s) { s.highpass = 20.0f; } },
        { "highpass high", [] (auto& s) { s.highpass = 5000.0f; }, [] (auto& s) { s.highpass = 2000.0f; } },
        { "lowpass", [] (auto& s) { s.lowpass = 500.0f; }, [] (auto& s) { s.lowpass = 1000.0f; } },
        { "ratio", [] (auto& s) { s.ratio = 0.5f; }, [] (auto& s) { s.ratio = 1.0f; } },
        { "compAttack", [] (auto& s) { s.compAttack = 0.2f; }, [] (auto& s) { s.compAttack = 1.0f; } },
        { "compRelease", [] (auto& s) { s.compRelease = 3.0f; }, [] (auto& s) { s.compRelease = 10.0f; } },
        { "voice2 without dual", [] (auto& s) { s.dual = false; s.voice2 = 0.9f; }, [] (auto& s) { s.dual = false; s.voice2 = 0.1f; } },
    };
    for (const auto& c : cases)
    {
        auto a = insertSettings(), b = insertSettings();
        a.delay = b.delay = 0.4f;
        a.shimmer = b.shimmer = 0.6f;
        a.feedback = b.feedback = 0.8f;
        a.threshold = b.threshold = -40.0f;
        c.outside (a);
        c.limit (b);
        auto fxA = prepared (a), fxB = prepared (b);
        SignalProbe::Noise noise;
        for (int n = 0; n < 24000; ++n)
        {
            float aL = noise.next(), aR = noise.next();
            float bL = aL, bR = aR;
            fxA.tick (aL, aR);
            fxB.tick (bL, bR);
            ASSERT_EQ (aL, bL) << c.name << " at " << n;
            ASSERT_EQ (aR, bR) << c.name << " at " << n;
        }
    }
}

TEST (TextureFX, SeedReplaysTheTape)
{
    auto s = insertSettings();
    s.hiss = 1.0f;
    auto render = [&] (uint32_t seed)
    {
        auto fx = prepared (s);
        fx.setSeed (seed);
        std::vector<float> out;
        for (int n = 0; n < 48000; ++n)
        {
            float l = 0.0f, r = 0.0f;
            fx.tick (l, r);
            out.push_back (l);
        }
        return out;
    };
    EXPECT_EQ (render (7), render (7));
    EXPECT_EQ (render (0), render (1));
    EXPECT_NE (render (7), render (8));
}

// Above the threshold the settled gain is (level / threshold)^(1 / ratio - 1), however far over
// the threshold the level lies: within what the envelope's own rounding allows (it settles up
// to some 25 units in the last place short of the level) and what the gain's blend, a step
// from 1, rounds away.
TEST (TextureFX, CompressorGainFollowsTheExactCurve)
{
    struct Curve
    {
        float threshold, ratio;
    };
    for (const auto& c : { Curve { -40.0f, 8.0f }, Curve { -18.0f, 3.0f }, Curve { -6.0f, 1.5f } })
        for (double overDb = 0.4; overDb < 60.0; overDb += 2.3)
        {
            auto s = EffectSettings::send();
            s.delay = s.shimmer = 0.0f;
            s.compression = 1.0f;
            s.threshold = c.threshold;
            s.ratio = c.ratio;
            s.compAttack = 1.0f;
            auto fx = prepared (s);
            const double inDb = c.threshold + overDb;
            const float in = (float) std::pow (10.0, inDb / 20.0);
            float l = 0.0f, r = 0.0f;
            for (int n = 0; n < (int) rate; ++n)
            {
                l = r = in;
                fx.tick (l, r);
            }
            const double gain = std::pow ((double) in / std::pow (10.0, c.threshold / 20.0), 1.0 / c.ratio - 1.0);
            EXPECT_NEAR (l / in, gain, 4.0e-6 * gain + 1.2e-7) << inDb << " dB over " << c.threshold << " dB at " << c.ratio << ":1";
        }
}
