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
    glidesLanded = weightsSteady = false;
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
        glidesLanded = false;
    }

    // Each target is a function of its own setting alone (preparation leaves them matching the
    // default settings): one that did not move keeps its target.
    const float cutoff = std::clamp (s.cutoff, 20.0f, 20000.0f);
    const float resonance = std::clamp (s.resonance, 0.0f, 1.0f);
    const float drive = std::clamp (s.drive, 0.0f, 12.0f);
    if (! (cutoff == settings.cutoff))
    {
        gTarget = warp (cutoff);
        glidesLanded = false;
    }
    if (! (resonance == settings.resonance))
    {
        kTarget = 1.0f / qOf (resonance);
        glidesLanded = false;
    }
    if (! (drive == settings.drive))
    {
        driveGainTarget = FxMath::decibelsToGain (drive);
        glidesLanded = false;
    }

    const int mode = std::clamp (s.mode, 0, numModes - 1);
    const float newMix = std::clamp (s.mix, 0.0f, 1.0f);
    if (mode != settings.mode)
        weightsSteady = false;
    if (! (newMix == settings.mix))
        glidesLanded = false;
    settings.mode = mode;
    settings.cutoff = cutoff;
    settings.resonance = resonance;
    settings.drive = drive;
    settings.mix = newMix;
}

void VoiceFilter::clearStates() noexcept
{
    stateA1 = stateA2 = stateBC1 = stateBC2 = Float4 {};
}

bool VoiceFilter::isAtRest() const noexcept
{
    if (isBypassed())
        return true;
    if (Vector4::anyNonzero (stateA1) | Vector4::anyNonzero (stateA2) | Vector4::anyNonzero (stateBC1) | Vector4::anyNonzero (stateBC2))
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

void VoiceFilter::followGlides() noexcept
{
    // A landed glide steps to itself: only the moving ones step (usually the cutoff alone).
    const float c = smoothing;
    if (g != gTarget)
        FxMath::follow (g, gTarget, c);
    if (k != kTarget)
        FxMath::follow (k, kTarget, c);
    if (driveGain != driveGainTarget)
        FxMath::follow (driveGain, driveGainTarget, c);
    if (mix != settings.mix)
        FxMath::follow (mix, settings.mix, c);
    a1 = 1.0f / (g * (g + k) + 1.0f);
    a2 = 1.0f / (g * (g + butterworthDamping) + 1.0f);
    // Landed glides stay landed until the settings move a target.
    glidesLanded = g == gTarget && k == kTarget && driveGain == driveGainTarget && mix == settings.mix;
}

// One glide step of the mode weights; false once a fade to "off" has finished (states cleared).
bool VoiceFilter::stepWeights() noexcept
{
    const int mode = settings.mode;
    const float c = smoothing;

    // Plain glides here: weight 0 must not land on 1 before the others have faded, or the
    // fast bypass would take over with the states still ringing.
    float others = 0.0f;
    bool moved = false;
    for (int m = 0; m < numModes; ++m)
    {
        const float next = FxMath::flush (weights[m] + ((m == mode ? 1.0f : 0.0f) - weights[m]) * c);
        moved |= next != weights[m];
        weights[m] = next;
        if (m > 0)
            others += weights[m];
    }

    if (mode == 0 && others < 0.000001f)
    {
        std::fill (std::begin (weights), std::end (weights), 0.0f);
        weights[0] = 1.0f;
        clearStates();
        return false;
    }
    // A step that moved nothing moves nothing next time either.
    weightsSteady = ! moved && mode != 0;
    return true;
}

// The blend of steady weights: every weight but the mode's has faded to an exact 0 (see
// stepWeights), so the other terms of the blend are zeros, which leave the sum's value as it is
// (at most the sign of a zero sum differs, which the mix below turns into the same +0).
namespace
{
[[gnu::always_inline]] inline Float4 soleMode (int mode, float w, float k, Float4 hp, Float4 bp, Float4 lp, Float4 lpBC, Float4 hpC) noexcept
{
    using Vector4::splat;
    switch (mode)
    {
        case 1: return splat (w) * lp;
        case 2: return splat (w) * lpBC;
        case 3: return splat (w) * hp;
        case 4: return splat (w) * hpC;
        case 5: return splat (w * k) * bp;
        default: return splat (w) * (hp + lp);
    }
}
}

// The drive, the three stages and the mode blend of one stereo sample; each lane computes what
// the same expression on one side's floats would.
[[gnu::always_inline]] inline StereoSample VoiceFilter::filterPair (StereoSample x) noexcept
{
    using namespace Vector4;
    const Float4 dry { x.left, x.right, 0.0f, 0.0f };
    Float4 driven = dry;
    if (driveGain > 1.0001f)
    {
        const Float4 gain = splat (driveGain);
        driven = FxMath::tanh (driven * gain) / gain;
    }

    // One trapezoidal two-pole stage on every lane; returns hp, bp, lp.
    const Float4 gv = splat (g);
    const auto run = [gv] (Float4 in, Float4& s1, Float4& s2, Float4 gPlusDamping, Float4 a, Float4& bp, Float4& lp)
    {
        const Float4 hp = (in - gPlusDamping * s1 - s2) * a;
        bp = gv * hp + s1;
        lp = gv * bp + s2;
        s1 = flush (gv * hp + bp);
        s2 = flush (gv * bp + lp);
        return hp;
    };

    Float4 bp, lp, bpBC, lpBC;
    const Float4 hp = run (driven, stateA1, stateA2, splat (g + k), splat (a1), bp, lp);
    // B takes A's low pass, C its high pass.
    const Float4 hpBC = run (__builtin_shufflevector (lp, hp, 0, 1, 4, 5), stateBC1, stateBC2,
                             splat (g + butterworthDamping), splat (a2), bpBC, lpBC);
    const Float4 hpC = __builtin_shufflevector (hpBC, hpBC, 2, 3, 0, 1);

    const Float4 y = weightsSteady ? soleMode (settings.mode, weights[settings.mode], k, hp, bp, lp, lpBC, hpC)
                                   : splat (weights[0]) * dry + splat (weights[1]) * lp + splat (weights[2]) * lpBC
                                     + splat (weights[3]) * hp + splat (weights[4]) * hpC + splat (weights[5] * k) * bp
                                     + splat (weights[6]) * (hp + lp);
    const Float4 out = dry + (y - dry) * splat (mix);
    return { out[0], out[1] };
}

ORVEL_WIDE_VECTORS StereoSample VoiceFilter::tick (StereoSample x) noexcept
{
    // An "off" filter that has finished fading costs one comparison and is bit-exact.
    if (! weightsSteady && settings.mode == 0 && weights[0] == 1.0f)
    {
        g = gTarget;
        k = kTarget;
        driveGain = driveGainTarget;
        mix = settings.mix;
        glidesLanded = false;
        return x;
    }

    if (! glidesLanded)
        followGlides();
    if (! weightsSteady && ! stepWeights())
        return x;
    return filterPair (x);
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
