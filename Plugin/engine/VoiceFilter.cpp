#include "engine/VoiceFilter.h"

#include "engine/FxMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float butterworthDamping = 1.4142135f;
constexpr double pi = 3.14159265358979323846;

float qOf (float resonance) noexcept { return 0.70710677f + 5.2928934f * resonance; }
}

void VoiceFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 8000.0);
    settings = {};
    clearStates();
    std::fill (std::begin (weights), std::end (weights), 0.0f);
    weights[0] = 1.0f;
    smoothing = (float) -std::expm1 (-1.0 / (0.025 * sampleRate));
    g = gTarget = warp (2000.0f);
    k = kTarget = butterworthDamping;
    driveGain = driveGainTarget = 1.0f;
    mix = 1.0f;
}

float VoiceFilter::warp (float cutoff) const noexcept
{
    return (float) std::tan (pi * std::min (0.45 * sampleRate, (double) cutoff) / sampleRate);
}

void VoiceFilter::setSettings (const Settings& s) noexcept
{
    // A bypassed filter holds its glides on their targets (as its tick does), so a filter that
    // was skipped while bypassed starts its next mode from the same values.
    if (isBypassed())
    {
        g = gTarget;
        k = kTarget;
        driveGain = driveGainTarget;
        mix = settings.mix;
    }

    // Each target is a function of its own setting alone (preparation leaves them matching the
    // default settings): one that did not move keeps its target.
    const float cutoff = std::clamp (s.cutoff, 20.0f, 20000.0f);
    const float resonance = std::clamp (s.resonance, 0.0f, 1.0f);
    const float drive = std::clamp (s.drive, 0.0f, 12.0f);
    if (! (cutoff == settings.cutoff))
        gTarget = warp (cutoff);
    if (! (resonance == settings.resonance))
        kTarget = 1.0f / qOf (resonance);
    if (! (drive == settings.drive))
        driveGainTarget = FxMath::decibelsToGain (drive);

    settings.mode = std::clamp (s.mode, 0, numModes - 1);
    settings.cutoff = cutoff;
    settings.resonance = resonance;
    settings.drive = drive;
    settings.mix = std::clamp (s.mix, 0.0f, 1.0f);
}

void VoiceFilter::clearStates() noexcept
{
    for (auto& stage : stages)
        stage[0] = stage[1] = {};
}

bool VoiceFilter::isAtRest() const noexcept
{
    if (isBypassed())
        return true;
    for (const auto& stage : stages)
        for (const auto& side : stage)
            if (side.s1 != 0.0f || side.s2 != 0.0f)
                return false;
    if (g != gTarget || k != kTarget || driveGain != driveGainTarget || mix != settings.mix)
        return false;
    // The mode weights glide without landing: at rest once a step leaves each where it is.
    const int mode = settings.mode;
    for (int m = 0; m < numModes; ++m)
        if (FxMath::flush (weights[m] + ((m == mode ? 1.0f : 0.0f) - weights[m]) * smoothing) != weights[m])
            return false;
    return mode != 0;  // a fading-out "off" clears its states when it finishes: not at rest
}

StereoSample VoiceFilter::tick (StereoSample x) noexcept
{
    const int mode = settings.mode;

    // An "off" filter that has finished fading costs one comparison and is bit-exact.
    if (mode == 0 && weights[0] == 1.0f)
    {
        g = gTarget;
        k = kTarget;
        driveGain = driveGainTarget;
        mix = settings.mix;
        return x;
    }

    const float c = smoothing;
    FxMath::follow (g, gTarget, c);
    FxMath::follow (k, kTarget, c);
    FxMath::follow (driveGain, driveGainTarget, c);
    FxMath::follow (mix, settings.mix, c);

    // Plain glides here: weight 0 must not land on 1 before the others have faded, or the
    // fast bypass would take over with the states still ringing.
    float others = 0.0f;
    for (int m = 0; m < numModes; ++m)
    {
        weights[m] = FxMath::flush (weights[m] + ((m == mode ? 1.0f : 0.0f) - weights[m]) * c);
        if (m > 0)
            others += weights[m];
    }

    if (mode == 0 && others < 0.000001f)
    {
        std::fill (std::begin (weights), std::end (weights), 0.0f);
        weights[0] = 1.0f;
        clearStates();
        return x;
    }

    const float a1 = 1.0f / (g * (g + k) + 1.0f);
    const float a2 = 1.0f / (g * (g + butterworthDamping) + 1.0f);

    // One trapezoidal two-pole stage; returns hp, bp, lp.
    const auto run = [this] (Stage& st, float in, float damping, float a, float& bp, float& lp)
    {
        const float hp = (in - (g + damping) * st.s1 - st.s2) * a;
        bp = g * hp + st.s1;
        lp = g * bp + st.s2;
        st.s1 = FxMath::flush (g * hp + bp);
        st.s2 = FxMath::flush (g * bp + lp);
        return hp;
    };

    const float in[2] = { x.left, x.right };
    float driven[2] = { in[0], in[1] };
    if (driveGain > 1.0001f)
    {
        driven[0] *= driveGain;
        driven[1] *= driveGain;
        FxMath::tanh (driven, 2);
        driven[0] /= driveGain;
        driven[1] /= driveGain;
    }

    float out[2];
    for (int side = 0; side < 2; ++side)
    {
        const float dry = in[side];
        const float xd = driven[side];

        float bp, lp, bpB, lpB, bpC, lpC;
        const float hp = run (stages[0][side], xd, k, a1, bp, lp);
        run (stages[1][side], lp, butterworthDamping, a2, bpB, lpB);
        const float hpC = run (stages[2][side], hp, butterworthDamping, a2, bpC, lpC);

        const float y = weights[0] * dry + weights[1] * lp + weights[2] * lpB + weights[3] * hp
                      + weights[4] * hpC + weights[5] * k * bp + weights[6] * (hp + lp);
        out[side] = dry + (y - dry) * mix;
    }
    return { out[0], out[1] };
}

std::complex<double> VoiceFilter::response (const Settings& s, double frequency, double rate) noexcept
{
    const int mode = std::clamp (s.mode, 0, numModes - 1);
    if (mode == 0)
        return 1.0;

    const double r = std::max (rate, 8000.0);
    const double f = std::min (std::max (frequency, 1.0), 0.499 * r);
    const double fc = std::min (std::max ((double) s.cutoff, 20.0), 0.45 * r);
    const double w = std::tan (pi * f / r) / std::tan (pi * fc / r);
    const std::complex<double> sj (0.0, w);

    const double q = qOf (std::clamp (s.resonance, 0.0f, 1.0f));
    const auto d = sj * sj + sj / q + 1.0;
    const auto butterworth = sj * sj + 1.41421356 * sj + 1.0;

    std::complex<double> h;
    switch (mode)
    {
        case 1: h = 1.0 / d; break;
        case 2: h = 1.0 / (d * butterworth); break;
        case 3: h = sj * sj / d; break;
        case 4: h = sj * sj / d * (sj * sj) / butterworth; break;
        case 5: h = (sj / q) / d; break;
        default: h = (sj * sj + 1.0) / d; break;
    }
    return 1.0 + (h - 1.0) * (double) s.mix;
}
