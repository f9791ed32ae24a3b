#include "engine/VoiceFilter.h"

#include "engine/FxMath.h"
#include "engine/Vector8.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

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

// A tap of every stage for one stereo sample: stage A's in lanes 0 and 1; B's low pass in lanes 0
// and 1 of lpBC, C's high pass in lanes 0 and 1 of hpC.
struct Taps
{
    Float4 hp, bp, lp, lpBC, hpC;
};

[[gnu::always_inline]] inline Float4 flushLanes (Float4 v) noexcept { return Vector4::flush (v); }
[[gnu::always_inline]] inline Float8 flushLanes (Float8 v) noexcept { return Vector8::flush (v); }

// One trapezoidal two-pole stage on every lane (four or eight); returns hp.
template <typename Lanes>
[[gnu::always_inline]] inline Lanes stage (Lanes in, Lanes& s1, Lanes& s2, Lanes g, Lanes gPlusDamping, Lanes a, Lanes& bp, Lanes& lp) noexcept
{
    const Lanes hp = (in - gPlusDamping * s1 - s2) * a;
    bp = g * hp + s1;
    lp = g * bp + s2;
    s1 = flushLanes (g * hp + bp);
    s2 = flushLanes (g * bp + lp);
    return hp;
}

// The three stages of one (driven) stereo sample; each lane computes what the same expression on
// one side's floats would.
[[gnu::always_inline]] inline Taps stages (Float4 driven, Float4& a1State, Float4& a2State, Float4& bc1State, Float4& bc2State, float g,
                                           float k, float a1, float a2) noexcept
{
    using Vector4::splat;
    Taps t;
    const Float4 gv = splat (g);
    t.hp = stage (driven, a1State, a2State, gv, splat (g + k), splat (a1), t.bp, t.lp);
    // B takes A's low pass, C its high pass.
    Float4 bpBC;
    const Float4 hpBC = stage (__builtin_shufflevector (t.lp, t.hp, 0, 1, 4, 5), bc1State, bc2State, gv, splat (g + butterworthDamping),
                               splat (a2), bpBC, t.lpBC);
    t.hpC = __builtin_shufflevector (hpBC, hpBC, 2, 3, 0, 1);
    return t;
}

}

// The drive, the three stages and the mode blend of one stereo sample.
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
    const Taps t = stages (driven, stateA1, stateA2, stateBC1, stateBC2, g, k, a1, a2);
    const Float4 y = weightsSteady ? soleMode (settings.mode, weights[settings.mode], k, t.hp, t.bp, t.lp, t.lpBC, t.hpC)
                                   : splat (weights[0]) * dry + splat (weights[1]) * t.lp + splat (weights[2]) * t.lpBC
                                     + splat (weights[3]) * t.hp + splat (weights[4]) * t.hpC + splat (weights[5] * k) * t.bp
                                     + splat (weights[6]) * (t.hp + t.lp);
    const Float4 out = dry + (y - dry) * splat (mix);
    return { out[0], out[1] };
}

// A stretch of steady weights: its glides and drive worked out ahead, then one filtering loop
// with the states in locals. Every value is the one tick would compute at that sample.
struct VoiceFilter::RunKernel
{
    static constexpr int stretch = 64;

    // Per-sample glide values of a stretch; `gliding` false when every glide had landed before it,
    // `driveGlides` false when the drive had.
    struct Glides
    {
        // Eight past the stretch: the rows below are built eight samples a step from j = 1.
        static constexpr int padded = stretch + 8;
        alignas (16) float g[padded], k[padded], a1[padded], a2[padded], drive[padded], mix[stretch];
        // Sample j's vectors of the filtering loop (stage A at j in lanes 0 to 3, B and C at j - 1
        // in lanes 4 to 7), for j from 1: built ahead eight a step rather than lane by lane there.
        alignas (32) Float8 gRow[padded], dampingRow[padded], aRow[padded];
        bool gliding = false, driveGlides = false;
    };

    [[gnu::always_inline]] static void followStretch (VoiceFilter& f, Glides& gl, int n) noexcept
    {
        gl.gliding = ! f.glidesLanded;
        if (! gl.gliding)
            return;
        // As followGlides, with the stage gains worked out after the loops for the whole stretch.
        // A glide on its target steps onto itself, so each glide runs alone, and one that moves
        // steps through the whole stretch without asking whether it has landed.
        const float c = f.smoothing;
        const auto glide = [c, n] (float& value, float target, float* values)
        {
            float v = value;  // a local: the stores could alias the member
            if (v == target)
            {
                for (int i = 0; i < stretch; i += 4)
                    Vector4::store (values + i, Vector4::splat (v));
                return false;
            }
            for (int i = 0; i < n; ++i)
            {
                FxMath::follow (v, target, c);
                values[i] = v;
            }
            value = v;
            return true;
        };
        glide (f.g, f.gTarget, gl.g);
        glide (f.k, f.kTarget, gl.k);
        gl.driveGlides = glide (f.driveGain, f.driveGainTarget, gl.drive);
        glide (f.mix, f.settings.mix, gl.mix);
        f.glidesLanded = f.g == f.gTarget && f.k == f.kTarget && f.driveGain == f.driveGainTarget && f.mix == f.settings.mix;

        // The padding lanes (to a whole step of eight, and one step more for the rows) repeat the
        // last sample's values, so every lane stays finite.
        const int end = (n + 7) / 8 * 8 + 8;
        for (int i = n; i < end; ++i)
        {
            gl.g[i] = gl.g[n - 1];
            gl.k[i] = gl.k[n - 1];
            gl.drive[i] = gl.drive[n - 1];
        }
        using namespace Vector4;
        const Float4 one = splat (1.0f), damping = splat (butterworthDamping);
        for (int i = 0; i < end; i += 4)
        {
            const Float4 g = load (gl.g + i), k = load (gl.k + i);
            store (gl.a1 + i, one / (g * (g + k) + one));
            store (gl.a2 + i, one / (g * (g + damping) + one));
        }
        f.a1 = gl.a1[n - 1];
        f.a2 = gl.a2[n - 1];

        // Rows j to j + 7 from the values at j and at j - 1: each half of a row is one lane of a
        // half-vector spread over it, the same float the loop's splat would give.
        const Float8 damping8 = Float8 {} + butterworthDamping;
        const auto spread = [] (Float8 now, Float8 before, Float8* rows) __attribute__ ((always_inline))
        {
            const Float8 early = __builtin_shufflevector (now, before, 0, 1, 2, 3, 8, 9, 10, 11);
            const Float8 late = __builtin_shufflevector (now, before, 4, 5, 6, 7, 12, 13, 14, 15);
            rows[0] = __builtin_shufflevector (early, early, 0, 0, 0, 0, 4, 4, 4, 4);
            rows[1] = __builtin_shufflevector (early, early, 1, 1, 1, 1, 5, 5, 5, 5);
            rows[2] = __builtin_shufflevector (early, early, 2, 2, 2, 2, 6, 6, 6, 6);
            rows[3] = __builtin_shufflevector (early, early, 3, 3, 3, 3, 7, 7, 7, 7);
            rows[4] = __builtin_shufflevector (late, late, 0, 0, 0, 0, 4, 4, 4, 4);
            rows[5] = __builtin_shufflevector (late, late, 1, 1, 1, 1, 5, 5, 5, 5);
            rows[6] = __builtin_shufflevector (late, late, 2, 2, 2, 2, 6, 6, 6, 6);
            rows[7] = __builtin_shufflevector (late, late, 3, 3, 3, 3, 7, 7, 7, 7);
        };
        for (int j = 1; j < n; j += 8)
        {
            const Float8 g = Vector8::load (gl.g + j), gBefore = Vector8::load (gl.g + j - 1);
            spread (g, gBefore, gl.gRow + j);
            spread (g + Vector8::load (gl.k + j), gBefore + damping8, gl.dampingRow + j);
            spread (Vector8::load (gl.a1 + j), Vector8::load (gl.a2 + j - 1), gl.aRow + j);
        }
    }

    // The drive of one side: tanh (x gain) / gain where the gain passes 1.0001, else x. Eight
    // samples a step (FxMath::tanh's operations on each lane); a last partial step reads a copy
    // padded with zeros, so every lane stays finite and nothing past the run is read.
    [[gnu::always_inline]] static void driveStretch (const Glides& gl, float driveGain, const float* x, float* driven, int n) noexcept
    {
        // A held gain is past 1.0001 (the caller drives only then), so no sample passes as it is.
        if (gl.driveGlides)
            driveSteps<true> (gl, driveGain, x, driven, n);
        else
            driveSteps<false> (gl, driveGain, x, driven, n);
    }

    template <bool gainGlides>
    [[gnu::always_inline]] static void driveSteps (const Glides& gl, float driveGain, const float* x, float* driven, int n) noexcept
    {
        const auto eight = [&gl, driveGain] (const float* in8, int i, float* out8)
        {
            const Float8 in = Vector8::load (in8);
            const Float8 gain = gainGlides ? Vector8::load (gl.drive + i) : Float8 {} + driveGain;
            const Float8 out = Vector8::tanh (in * gain) / gain;
            if (! gainGlides)
            {
                Vector8::store (out8, out);
                return;
            }
            const Int8 on = gain > 1.0001f;
            Vector8::store (out8, (Float8) (((Int8) out & on) | ((Int8) in & ~on)));
        };
        int i = 0;
        for (; i + 8 <= n; i += 8)
            eight (x + i, i, driven + i);
        if (i < n)
        {
            alignas (32) float padded[8] {}, out[8];
            std::copy (x + i, x + n, padded);
            eight (padded, i, out);
            std::copy (out, out + (n - i), driven + i);
        }
    }

    // The stretch's filtering loop. Stage A of a sample needs only its own input and A's states,
    // and stages B and C need A's taps of the same sample: so one eight-lane step takes A of
    // sample j (lanes 0 to 3, as in stages) with B and C of sample j - 1 (lanes 4 to 7), each lane
    // the same operations on the same values as stages gives it. The first sample's A and the
    // last one's B and C run alone. Modes without B or C give each sample's output as soon as
    // its A has run; low and high pass 24 give sample j - 1's with its B and C.
    template <int mode, bool gliding>
    [[gnu::always_inline]] static void filterStretch (VoiceFilter& f, const Glides& gl, const float* drivenLeft, const float* drivenRight,
                                                      float* left, float* right, int n) noexcept
    {
        using Vector4::splat;
        constexpr bool fromBC = mode == 2 || mode == 4;
        Float4 a1State = f.stateA1, a2State = f.stateA2, bc1State = f.stateBC1, bc2State = f.stateBC2;
        const float w = f.weights[mode];
        // Locals, so the loop holds them in registers (the output stores could alias the members).
        const float gHeld = f.g, kHeld = f.k, a1Held = f.a1, a2Held = f.a2, mixHeld = f.mix;
        const auto gAt = [&] (int i) { return gliding ? gl.g[i] : gHeld; };
        const auto kAt = [&] (int i) { return gliding ? gl.k[i] : kHeld; };
        const auto a1At = [&] (int i) { return gliding ? gl.a1[i] : a1Held; };
        const auto a2At = [&] (int i) { return gliding ? gl.a2[i] : a2Held; };
        // Each sample's tap of its mode (what soleMode weighs), kept for the blend after the loop.
        alignas (16) float tapLeft[stretch], tapRight[stretch];
        const auto emitAt = [&] (int i, Float4 hp, Float4 bp, Float4 lp, Float4 lpBC, Float4 hpBC)
        {
            const Float4 tap = mode == 1 ? lp : mode == 2 ? lpBC : mode == 3 ? hp : mode == 4 ? __builtin_shufflevector (hpBC, hpBC, 2, 3, 0, 1)
                             : mode == 5 ? bp : hp + lp;
            tapLeft[i] = tap[0];
            tapRight[i] = tap[1];
        };

        // Sample 0's stage A.
        Float4 hp, bp, lp;
        {
            const float g = gAt (0);
            hp = stage (Float4 { drivenLeft[0], drivenRight[0], 0.0f, 0.0f }, a1State, a2State, splat (g), splat (g + kAt (0)), splat (a1At (0)),
                        bp, lp);
            if (! fromBC)
                emitAt (0, hp, bp, lp, Float4 {}, Float4 {});
        }

        Float8 s1 = Vector8::join (a1State, bc1State), s2 = Vector8::join (a2State, bc2State);
        const Float8 heldG = Vector8::join (splat (gHeld), splat (gHeld));
        const Float8 heldDamping = Vector8::join (splat (gHeld + kHeld), splat (gHeld + butterworthDamping));
        const Float8 heldA = Vector8::join (splat (a1Held), splat (a2Held));
        for (int j = 1; j < n; ++j)
        {
            const Float8 in = Vector8::join (Float4 { drivenLeft[j], drivenRight[j], 0.0f, 0.0f }, __builtin_shufflevector (lp, hp, 0, 1, 4, 5));
            const Float8 g8 = gliding ? gl.gRow[j] : heldG;
            const Float8 damping8 = gliding ? gl.dampingRow[j] : heldDamping;
            const Float8 a8 = gliding ? gl.aRow[j] : heldA;
            Float8 bp8, lp8;
            const Float8 hp8 = stage (in, s1, s2, g8, damping8, a8, bp8, lp8);
            if (fromBC)
                emitAt (j - 1, hp, bp, lp, Vector8::high (lp8), Vector8::high (hp8));
            hp = Vector8::low (hp8);
            bp = Vector8::low (bp8);
            lp = Vector8::low (lp8);
            if (! fromBC)
                emitAt (j, hp, bp, lp, Float4 {}, Float4 {});
        }
        a1State = Vector8::low (s1);
        a2State = Vector8::low (s2);
        bc1State = Vector8::high (s1);
        bc2State = Vector8::high (s2);

        // The last sample's stages B and C.
        {
            const float g = gAt (n - 1);
            Float4 bpBC, lpBC;
            const Float4 hpBC = stage (__builtin_shufflevector (lp, hp, 0, 1, 4, 5), bc1State, bc2State, splat (g), splat (g + butterworthDamping),
                                       splat (a2At (n - 1)), bpBC, lpBC);
            if (fromBC)
                emitAt (n - 1, hp, bp, lp, lpBC, hpBC);
        }
        f.stateA1 = a1State;
        f.stateA2 = a2State;
        f.stateBC1 = bc1State;
        f.stateBC2 = bc2State;

        // The blend, four samples of a side a step: each lane the weight (w, or w k for the band
        // pass) times its tap, then dry + (y - dry) mix, as soleMode and filterPair give it.
        const Float4 weightHeld = splat (mode == 5 ? w * kHeld : w);
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const Float4 weight = mode == 5 && gliding ? splat (w) * Vector4::load (gl.k + i) : weightHeld;
            const Float4 mix = gliding ? Vector4::load (gl.mix + i) : splat (mixHeld);
            const Float4 dryLeft = Vector4::load (left + i), dryRight = Vector4::load (right + i);
            Vector4::store (left + i, dryLeft + (weight * Vector4::load (tapLeft + i) - dryLeft) * mix);
            Vector4::store (right + i, dryRight + (weight * Vector4::load (tapRight + i) - dryRight) * mix);
        }
        for (; i < n; ++i)
        {
            const float weight = mode == 5 ? w * kAt (i) : w;
            const float mix = gliding ? gl.mix[i] : mixHeld;
            left[i] = left[i] + (weight * tapLeft[i] - left[i]) * mix;
            right[i] = right[i] + (weight * tapRight[i] - right[i]) * mix;
        }
    }

    template <bool gliding>
    [[gnu::always_inline]] static void filterStretch (VoiceFilter& f, const Glides& gl, const float* drivenLeft, const float* drivenRight,
                                                      float* left, float* right, int n) noexcept
    {
        switch (f.settings.mode)
        {
            case 1: filterStretch<1, gliding> (f, gl, drivenLeft, drivenRight, left, right, n); break;
            case 2: filterStretch<2, gliding> (f, gl, drivenLeft, drivenRight, left, right, n); break;
            case 3: filterStretch<3, gliding> (f, gl, drivenLeft, drivenRight, left, right, n); break;
            case 4: filterStretch<4, gliding> (f, gl, drivenLeft, drivenRight, left, right, n); break;
            case 5: filterStretch<5, gliding> (f, gl, drivenLeft, drivenRight, left, right, n); break;
            default: filterStretch<6, gliding> (f, gl, drivenLeft, drivenRight, left, right, n); break;
        }
    }

    // Up to `stretch` samples with steady weights (so the mode is not "off").
    [[gnu::always_inline]] static void steadyStretch (VoiceFilter& f, float* left, float* right, int n) noexcept
    {
        Glides gl;
        followStretch (f, gl, n);

        // Without drive (and no drive glide that could bring it) the stages take the input as it is.
        const float* drivenLeft = left;
        const float* drivenRight = right;
        alignas (32) float driven[2][stretch];
        if (gl.driveGlides || f.driveGain > 1.0001f)
        {
            driveStretch (gl, f.driveGain, left, driven[0], n);
            driveStretch (gl, f.driveGain, right, driven[1], n);
            drivenLeft = driven[0];
            drivenRight = driven[1];
        }

        if (gl.gliding)
            filterStretch<true> (f, gl, drivenLeft, drivenRight, left, right, n);
        else
            filterStretch<false> (f, gl, drivenLeft, drivenRight, left, right, n);
    }
};

ORVEL_WIDE_VECTORS void VoiceFilter::process (float* left, float* right, int numSamples) noexcept
{
    int i = 0;
    while (i < numSamples)
    {
        if (! weightsSteady)
        {
            // Off and faded out: the run passes as it is. (tick would also hold the glides on
            // their targets, which setSettings does for a bypassed filter before they matter.)
            if (settings.mode == 0 && weights[0] == 1.0f)
                return;
            // A cross-fade between modes, sample by sample until the weights settle or a fade to
            // "off" ends.
            for (; i < numSamples && ! weightsSteady && ! (settings.mode == 0 && weights[0] == 1.0f); ++i)
            {
                const StereoSample y = tick ({ left[i], right[i] });
                left[i] = y.left;
                right[i] = y.right;
            }
            continue;
        }
        const int n = std::min (numSamples - i, RunKernel::stretch);
        RunKernel::steadyStretch (*this, left + i, right + i, n);
        i += n;
    }
}

// Up to four filters side by side: filter f's left in lane 2f, its right in lane 2f + 1. Each
// lane takes the operations process gives its side, in the same order, so every filter keeps its
// bits; unused lanes run on zeros and stay zero.
struct VoiceFilter::LaneKernel
{
    static constexpr int stretch = 64;
    static constexpr int most = 4;

    // The eight sides of eight samples turned: rows[s] holds side s of samples 0..7 in, sample j's
    // eight sides out.
    [[gnu::always_inline]] static void turn (Float8 (&rows)[8]) noexcept { Vector8::transpose (rows); }

    // FxMath::follow on every lane.
    [[gnu::always_inline]] static void follow (Float8& value, Float8 target, Float8 c) noexcept
    {
        const Float8 next = value + (target - value) * c;
        const Float8 distance = (Float8) ((Int8) (target - next) & 0x7fffffff);
        const Int8 lands = (next == value) | (distance < 1.0e-9f);
        value = lands ? target : next;
    }

    // `n` samples of `count` (up to four) filters with steady weights, from sample `at` of each run.
    static void run (VoiceFilter* const* f, float* const* left, float* const* right, int count, int at, int n) noexcept;
};

ORVEL_WIDE_VECTORS void VoiceFilter::LaneKernel::run (VoiceFilter* const* f, float* const* left, float* const* right, int count, int at,
                                                      int n) noexcept
{
    // Each lane's values; lanes of no filter take filter 0's and see only zeros. The eight values
    // every lane holds alike are gathered one vector per filter, each twice (its two sides), and
    // turned into one row per value; the states come as pairs out of the filters' own vectors.
    float* const* sides[2] = { left, right };
    const VoiceFilter* const fs[most] = { f[0], f[1], f[2], count > 3 ? f[3] : f[0] };
    enum { rate, gNow, gTo, kNow, kTo, driveNow, driveTo, mixNow };
    Float8 held[8];
    for (int filter = 0; filter < most; ++filter)
    {
        const VoiceFilter& v = *fs[filter];
        held[2 * filter] = held[2 * filter + 1] = Float8 { v.smoothing, v.g, v.gTarget, v.k, v.kTarget, v.driveGain, v.driveGainTarget, v.mix };
    }
    turn (held);
    const auto pairs = [&fs] (auto valueOf) __attribute__ ((always_inline))
    {
        const float a = valueOf (*fs[0]), b = valueOf (*fs[1]), c2 = valueOf (*fs[2]), d = valueOf (*fs[3]);
        return Float8 { a, a, b, b, c2, c2, d, d };
    };
    const Float8 mixTarget = pairs ([] (const VoiceFilter& v) { return v.settings.mix; });
    const Float8 w = pairs ([] (const VoiceFilter& v) { return v.weights[v.settings.mode]; });
    const Float8 modes = pairs ([] (const VoiceFilter& v) { return (float) v.settings.mode; });
    // Each filter's two sides of state vector `of` (its lanes `first` and on); zeros in lanes of no filter.
    const int32_t fourth = count > 3 ? -1 : 0;
    const Int8 used { -1, -1, -1, -1, -1, -1, fourth, fourth };
    const auto states = [&fs, used] (Float4 VoiceFilter::*of, int first) __attribute__ ((always_inline))
    {
        const Float4 s0 = fs[0]->*of, s1 = fs[1]->*of, s2 = fs[2]->*of, s3 = fs[3]->*of;
        const Float4 lo = first == 0 ? __builtin_shufflevector (s0, s1, 0, 1, 4, 5) : __builtin_shufflevector (s0, s1, 2, 3, 6, 7);
        const Float4 hi = first == 0 ? __builtin_shufflevector (s2, s3, 0, 1, 4, 5) : __builtin_shufflevector (s2, s3, 2, 3, 6, 7);
        return (Float8) ((Int8) Vector8::join (lo, hi) & used);
    };
    bool gGlides = false, kGlides = false, driveGlides = false, mixGlides = false, driven = false, lowPassesOnly = true, lowPassesOnly12 = true;
    for (int filter = 0; filter < count; ++filter)
    {
        const VoiceFilter& v = *f[filter];
        // A glide on its target steps onto itself: the moving ones step every lane.
        gGlides |= v.g != v.gTarget;
        kGlides |= v.k != v.kTarget;
        driveGlides |= v.driveGain != v.driveGainTarget;
        mixGlides |= v.mix != v.settings.mix;
        driven |= v.driveGain > 1.0001f || v.driveGain != v.driveGainTarget;
        lowPassesOnly &= v.settings.mode <= 2;
        lowPassesOnly12 &= v.settings.mode == 1;
    }
    // Lanes of no filter hold filter 0's values: every lane is driven when the four are.
    bool everyLaneDriven = ! driveGlides;
    for (const VoiceFilter* v : fs)
        everyLaneDriven &= v->driveGain > 1.0001f;
    const auto lanes = [&held] (int row) __attribute__ ((always_inline)) { return held[row]; };
    const Float8 c = lanes (rate), one = Float8 {} + 1.0f, damping = Float8 {} + butterworthDamping;

    // The runs turned into one row of eight sides per sample (sides of no filter read zeros).
    alignas (32) Float8 dry[stretch], work[stretch];
    {
        static constexpr float zeros[stretch] {};
        const float* from[8];
        for (int lane = 0; lane < 8; ++lane)
            from[lane] = lane / 2 < count ? sides[lane & 1][lane / 2] + at : zeros;
        int j = 0;
        for (; j + 8 <= n; j += 8)
        {
            Float8 rows[8];
            for (int lane = 0; lane < 8; ++lane)
                rows[lane] = Vector8::load (from[lane] + j);
            turn (rows);
            for (int s = 0; s < 8; ++s)
                dry[j + s] = rows[s];
        }
        for (; j < n; ++j)
            for (int lane = 0; lane < 8; ++lane)
                dry[j][lane] = from[lane][j];
    }

    // One pass per sample: its glides stepped, its stage gains worked out from its g and k as
    // process does, its drive, its three stages and its tap of its lane's mode into work. Only
    // what moves is stepped; the rest is held in registers. The blend needs each sample's k (the
    // band pass's weight) and mix only when one of them glides.
    alignas (32) Float8 ks[stretch], mixes[stretch];
    Float8 g = lanes (gNow), k = lanes (kNow), drive = lanes (driveNow), mix = lanes (mixNow);
    Float8 gk = g + k, gd = g + damping;
    Float8 a1 = one / (g * gk + one), a2 = one / (g * gd + one);
    const bool blendRows = kGlides | mixGlides;
    const Float8 kHeld = k, mixHeld = mix;
    {
        const Float8 gTarget = lanes (gTo), kTarget = lanes (kTo), driveTarget = lanes (driveTo);
        Float8 sA1 = states (&VoiceFilter::stateA1, 0), sA2 = states (&VoiceFilter::stateA2, 0), sB1 = states (&VoiceFilter::stateBC1, 0),
               sB2 = states (&VoiceFilter::stateBC2, 0), sC1 = states (&VoiceFilter::stateBC1, 2), sC2 = states (&VoiceFilter::stateBC2, 2);
        // What moves decides the loop: glides 0 none, 1 the cutoff alone, 2 any (resonance or
        // blend among them, each asked per sample); drive 0 none, 1 held, 2 gliding, 3 held on every lane.
        const auto stages = [&] (auto tapOf, auto glides, auto drives) __attribute__ ((always_inline))
        {
            constexpr int glide = decltype (glides)::value, drive8 = decltype (drives)::value;
            for (int j = 0; j < n; ++j)
            {
                if (glide == 1 || (glide == 2 && (gGlides | kGlides)))
                {
                    if (glide == 1 || gGlides)
                        follow (g, gTarget, c);
                    if (glide == 2 && kGlides)
                        follow (k, kTarget, c);
                    gk = g + k;
                    a1 = one / (g * gk + one);
                    gd = g + damping;
                    a2 = one / (g * gd + one);
                }
                if (glide == 2)
                {
                    if (mixGlides)
                        follow (mix, mixTarget, c);
                    ks[j] = k;
                    mixes[j] = mix;
                }
                Float8 x = dry[j];
                if (drive8 > 0)
                {
                    if (drive8 == 2)
                        follow (drive, driveTarget, c);
                    // Every lane driven: none passes its input, so no lane is chosen.
                    x = drive8 == 3 ? Vector8::tanh (x * drive) / drive : drive > 1.0001f ? Vector8::tanh (x * drive) / drive : x;
                }
                Float8 bpA, lpA, bpB, lpB, bpC, lpC;
                const Float8 hpA = stage (x, sA1, sA2, g, gk, a1, bpA, lpA);
                stage (lpA, sB1, sB2, g, gd, a2, bpB, lpB);
                const Float8 hpC = stage (hpA, sC1, sC2, g, gd, a2, bpC, lpC);
                work[j] = tapOf (hpA, bpA, lpA, lpB, hpC);
            }
        };
        const auto withDrive = [&] (auto tapOf, auto glides) __attribute__ ((always_inline))
        {
            if (driveGlides)
                stages (tapOf, glides, std::integral_constant<int, 2> {});
            else if (everyLaneDriven)
                stages (tapOf, glides, std::integral_constant<int, 3> {});
            else if (driven)
                stages (tapOf, glides, std::integral_constant<int, 1> {});
            else
                stages (tapOf, glides, std::integral_constant<int, 0> {});
        };
        const auto chosen = [&] (auto tapOf) __attribute__ ((always_inline))
        {
            if (blendRows)
                withDrive (tapOf, std::integral_constant<int, 2> {});
            else if (gGlides)
                withDrive (tapOf, std::integral_constant<int, 1> {});
            else
                withDrive (tapOf, std::integral_constant<int, 0> {});
        };
        if (lowPassesOnly12)
            chosen ([] (Float8, Float8, Float8 lpA, Float8, Float8) __attribute__ ((always_inline)) { return lpA; });
        else if (lowPassesOnly)
        {
            const Int8 is2 = modes == 2.0f;
            chosen ([is2] (Float8, Float8, Float8 lpA, Float8 lpB, Float8) __attribute__ ((always_inline)) { return is2 ? lpB : lpA; });
        }
        else
        {
            const Int8 is2 = modes == 2.0f, is3 = modes == 3.0f, is4 = modes == 4.0f, is5 = modes == 5.0f, is6 = modes == 6.0f;
            chosen ([=] (Float8 hpA, Float8 bpA, Float8 lpA, Float8 lpB, Float8 hpC) __attribute__ ((always_inline))
                    {
                        Float8 tap = lpA;
                        tap = is2 ? lpB : tap;
                        tap = is3 ? hpA : tap;
                        tap = is4 ? hpC : tap;
                        tap = is5 ? bpA : tap;
                        return is6 ? hpA + lpA : tap;
                    });
        }
        for (int filter = 0; filter < count; ++filter)
        {
            VoiceFilter& v = *f[filter];
            const int l = 2 * filter;
            v.stateA1 = Float4 { sA1[l], sA1[l + 1], 0.0f, 0.0f };
            v.stateA2 = Float4 { sA2[l], sA2[l + 1], 0.0f, 0.0f };
            v.stateBC1 = Float4 { sB1[l], sB1[l + 1], sC1[l], sC1[l + 1] };
            v.stateBC2 = Float4 { sB2[l], sB2[l + 1], sC2[l], sC2[l + 1] };
        }
    }

    // The blend: the tap weighed as the mode's blend weighs it (w, or w k for the band pass),
    // then dry + (y - dry) mix; back to the runs.
    {
        const Int8 is5 = modes == 5.0f;
        const Float8 weightHeld = is5 ? w * kHeld : w;
        float* to[8];
        alignas (32) float spare[stretch];
        for (int lane = 0; lane < 8; ++lane)
            to[lane] = lane / 2 < count ? sides[lane & 1][lane / 2] + at : spare;
        const auto blendAll = [&] (auto rows)
        {
            constexpr bool fromRows = decltype (rows)::value;
            const auto blend = [&] (int j) __attribute__ ((always_inline))
            {
                const Float8 x = dry[j];
                if (! fromRows)
                    return x + (weightHeld * work[j] - x) * mixHeld;
                return x + ((is5 ? w * ks[j] : w) * work[j] - x) * mixes[j];
            };
            int j = 0;
            for (; j + 8 <= n; j += 8)
            {
                Float8 rows8[8];
                for (int s = 0; s < 8; ++s)
                    rows8[s] = blend (j + s);
                turn (rows8);
                for (int lane = 0; lane < 8; ++lane)
                    Vector8::store (to[lane] + j, rows8[lane]);
            }
            for (; j < n; ++j)
            {
                const Float8 y = blend (j);
                for (int lane = 0; lane < 8; ++lane)
                    to[lane][j] = y[lane];
            }
        };
        if (blendRows)
            blendAll (std::true_type {});
        else
            blendAll (std::false_type {});
    }

    // The filters' glides and stage gains where the last sample left them.
    for (int filter = 0; filter < count; ++filter)
    {
        VoiceFilter& v = *f[filter];
        if (v.glidesLanded)
            continue;
        const int l = 2 * filter;
        v.g = g[l];
        v.k = k[l];
        v.driveGain = drive[l];
        v.mix = mix[l];
        v.a1 = a1[l];
        v.a2 = a2[l];
        v.glidesLanded = v.g == v.gTarget && v.k == v.kTarget && v.driveGain == v.driveGainTarget && v.mix == v.settings.mix;
    }
}

ORVEL_WIDE_VECTORS void VoiceFilter::processTogether (VoiceFilter* const* filters, float* const* left, float* const* right, int count,
                                                      int numSamples) noexcept
{
    // Filters whose weights are steady (as they stay for the whole run) go four at a time; a
    // group of fewer than three costs no less than each alone.
    constexpr int most = LaneKernel::most;
    VoiceFilter* steady[most];
    float* steadyLeft[most];
    float* steadyRight[most];
    int grouped = 0;
    const auto flush = [&]
    {
        if (grouped >= 3)
            for (int at = 0; at < numSamples; at += LaneKernel::stretch)
                LaneKernel::run (steady, steadyLeft, steadyRight, grouped, at, std::min (LaneKernel::stretch, numSamples - at));
        else
            for (int i = 0; i < grouped; ++i)
                steady[i]->process (steadyLeft[i], steadyRight[i], numSamples);
        grouped = 0;
    };
    for (int i = 0; i < count; ++i)
    {
        VoiceFilter& filter = *filters[i];
        if (! filter.weightsSteady)
        {
            filter.process (left[i], right[i], numSamples);
            continue;
        }
        steady[grouped] = &filter;
        steadyLeft[grouped] = left[i];
        steadyRight[grouped] = right[i];
        if (++grouped == most)
            flush();
    }
    flush();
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
