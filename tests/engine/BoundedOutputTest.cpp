// Every engine, fed zeros, huge values and noise, must give finite, bounded output; after
// its most extreme settings and an impulse, its tail must die out without denormals.
// A new engine joins by adding a row to `engines()`.
#include "EffectSettings.h"
#include "SignalProbe.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

using Tick = std::function<void (float& left, float& right)>;

struct EngineRow
{
    std::string name;
    std::function<Tick()> make;  // a freshly prepared engine
    double tailSeconds;          // silence in which the tail must fall below -200 dB
};

// A row's engine: a copy of `engine`, prepared, then given `settings`.
template <typename Engine, typename SettingsType>
std::function<Tick()> maker (SettingsType settings, Engine engine = Engine())
{
    return [settings, engine]
    {
        auto prepared = std::make_shared<Engine> (engine);
        prepared->prepare (rate);
        prepared->setSettings (settings);
        return Tick ([prepared] (float& l, float& r) { EffectSettings::tick (*prepared, l, r); });
    };
}

// Hiss is a generator, not a tail, so the tail rows keep it off.
TextureFX::Settings withoutHiss (TextureFX::Settings s)
{
    s.hiss = 0.0f;
    return s;
}

std::vector<EngineRow> engines()
{
    std::vector<EngineRow> rows;
    for (int mode = 1; mode < VoiceFilter::numModes; ++mode)
        for (float cutoff : { 20.0f, 20000.0f })
            rows.push_back ({ "voice filter mode " + std::to_string (mode) + " at " + std::to_string ((int) cutoff) + " Hz",
                              maker<VoiceFilter> (VoiceFilter::Settings { mode, cutoff, 1.0f, 12.0f, 1.0f }), 5.0 });

    // 60 dB per 25 s: this tail needs longer than the others.
    rows.push_back ({ "space reverb extreme", maker<SpaceReverb> (EffectSettings::extremeReverb()), 90.0 });

    SpaceReverb::Settings outside;
    outside.amount = 2.0f;
    outside.room = 3.0f;  // lines longer than their buffers: reads wrap
    outside.decay = 0.01f;
    outside.damping = -1.0f;
    outside.modulation = 40.0f;
    outside.predelay = -50.0f;
    outside.deriveGains();
    rows.push_back ({ "space reverb outside its ranges", maker<SpaceReverb> (outside), 60.0 });

    const auto full = withoutHiss (EffectSettings::extreme ({}));
    rows.push_back ({ "texture full extreme", maker<TextureFX> (full), 60.0 });
    rows.push_back ({ "texture insert extreme", maker (withoutHiss (EffectSettings::extreme (EffectSettings::insert())),
                                                       TextureFX (TextureFX::Role::insert)), 60.0 });
    rows.push_back ({ "texture send extreme", maker (EffectSettings::extreme (EffectSettings::send()),
                                                     TextureFX (TextureFX::Role::send)), 60.0 });

    // Values the unit clamps or wraps. Feedback, diffusion and the shifts stay in range: a
    // loop gain above 1 rings for ever by design.
    auto clamped = EffectSettings::extreme ({}, 3005.0f);  // past the 3 s line: wraps to 5 ms
    clamped.hiss = 0.0f;
    clamped.shimmerFeedback = 3.0f;
    clamped.wow = clamped.flutter = 4.0f;  // tape delay below zero: wraps too
    clamped.cutoff = 100.0f;
    clamped.highpass = 10.0f;
    clamped.lowpass = 500.0f;
    clamped.ratio = 0.5f;
    clamped.compAttack = 0.1f;
    clamped.compRelease = 1.0f;
    rows.push_back ({ "texture outside its ranges", maker<TextureFX> (clamped), 60.0 });
    return rows;
}

bool subnormal (float x) { return std::fpclassify (x) == FP_SUBNORMAL; }
}

TEST (BoundedOutput, ZerosHugeValuesAndNoise)
{
    struct Input { const char* name; float amplitude; };
    const Input inputs[] = { { "zeros", 0.0f }, { "huge", 1.0e6f }, { "noise", 1.0f } };
    for (const auto& row : engines())
        for (const auto& input : inputs)
        {
            auto tick = row.make();
            SignalProbe::Noise noise;
            noise.amplitude = input.amplitude;
            const float bound = 32.0f * std::max (1.0f, input.amplitude);
            for (int n = 0; n < 2 * (int) rate; ++n)
            {
                float l = noise.next(), r = noise.next();
                tick (l, r);
                ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << row.name << ", " << input.name << " at " << n;
                ASSERT_LE (std::max (std::abs (l), std::abs (r)), bound) << row.name << ", " << input.name << " at " << n;
                ASSERT_FALSE (subnormal (l) || subnormal (r)) << row.name << ", " << input.name << " at " << n;
                if (input.amplitude == 0.0f)
                {
                    ASSERT_EQ (l, 0.0f) << row.name;
                    ASSERT_EQ (r, 0.0f) << row.name;
                }
            }
        }
}

// Extreme settings under loud noise, an impulse, then silence: the tail stays finite and
// bounded, never leaves a denormal, and ends below -200 dB (most reach exact zeros).
TEST (BoundedOutput, ExtremeTailsDieOutWithoutDenormals)
{
    for (const auto& row : engines())
    {
        auto tick = row.make();
        SignalProbe::Noise noise;
        for (int n = 0; n < 10 * (int) rate; ++n)
        {
            float l = noise.next(), r = noise.next();
            tick (l, r);
        }

        const long silence = (long) (row.tailSeconds * rate);
        float last = 0.0f;
        for (long n = 0; n < silence; ++n)
        {
            float l = n == 0 ? 1.0f : 0.0f, r = 0.0f;
            tick (l, r);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << row.name << " at " << n;
            ASSERT_LE (std::max (std::abs (l), std::abs (r)), 32.0f) << row.name << " at " << n;
            ASSERT_FALSE (subnormal (l) || subnormal (r)) << row.name << " at " << n;
            last = std::max (std::abs (l), std::abs (r));
        }
        EXPECT_LT (last, 1.0e-10f) << row.name;
    }
}
