// Numeric helpers shared by the effect engines (filters, delays, reverb).
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/Vector4.h"

struct FxMath
{
    // Feedback states below -300 dB become exact zeros: the engines run without a
    // flush-to-zero guard in tests and benches, and a decaying tail must never sit in
    // denormal range.
    static float flush (float x) noexcept { return std::abs (x) < 1.0e-15f ? 0.0f : x; }

    // One-pole glide v += (target - v) x c that lands exactly on its target: once the gap is
    // inaudible, or once a step no longer moves the value (in single precision a small c
    // stalls thousands of ulps short), it jumps the rest. A glide toward zero so ends in an
    // exact zero, not a denormal tail. Delay times glide in double precision, where the
    // stall is far below a sample.
    template <typename T>
    static void follow (T& value, T target, T c) noexcept
    {
        const T next = value + (target - value) * c;
        const bool lands = (next == value) | (std::abs (target - next) < T (1.0e-9));  // no branch: vectorises
        value = lands ? target : next;
    }

    // tanh within 7e-7 (absolute and relative): the [11/10] Pade approximant of Lambert's
    // continued fraction, exactly +-1 beyond 7.6224 where it meets 1. The library tanhf
    // costs several times as much, and saturators run once per line and sample.
    static float tanh (float x) noexcept
    {
        float v = x;
        tanh (&v, 1);
        return v;
    }

    // tanh of `count` values in place. The clamp and the rational run as separate loops:
    // fused, the compiler splits off the clamped (constant) path and no longer vectorises,
    // while apart each loop becomes a few vector instructions.
    static void tanh (float* values, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            float x = values[i];
            x = x > 7.6224f ? 7.6224f : x;
            values[i] = x < -7.6224f ? -7.6224f : x;
        }
        for (int i = 0; i < count; ++i)
        {
            const float y = values[i] * values[i];
            const float p = 13749310575.0f + y * (1964187225.0f + y * (64324260.0f + y * (675675.0f + y * (2145.0f + y))));
            const float q = 13749310575.0f + y * (6547290750.0f + y * (413513100.0f + y * (7567560.0f + y * (45045.0f + y * 66.0f))));
            float t = values[i] * p / q;
            t = t > 1.0f ? 1.0f : t;
            values[i] = t < -1.0f ? -1.0f : t;
        }
    }

    // The same tanh on four lanes at once, each lane bit for bit the scalar result.
    static Float4 tanh (Float4 x) noexcept
    {
        const Float4 limit = Vector4::splat (7.6224f);
        x = (Float4) (((Int4) x & ~(x > limit)) | ((Int4) limit & (x > limit)));
        x = (Float4) (((Int4) x & ~(x < -limit)) | ((Int4) -limit & (x < -limit)));
        const Float4 y = x * x;
        const Float4 p = 13749310575.0f + y * (1964187225.0f + y * (64324260.0f + y * (675675.0f + y * (2145.0f + y))));
        const Float4 q = 13749310575.0f + y * (6547290750.0f + y * (413513100.0f + y * (7567560.0f + y * (45045.0f + y * 66.0f))));
        Float4 t = x * p / q;
        const Float4 one = Vector4::splat (1.0f);
        t = (Float4) (((Int4) t & ~(t > one)) | ((Int4) one & (t > one)));
        return (Float4) (((Int4) t & ~(t < -one)) | ((Int4) -one & (t < -one)));
    }

    // Coefficient of a one-pole smoother with a time constant of `seconds`.
    static float smoothing (double seconds, double sampleRate) noexcept
    {
        return (float) (1.0 - std::exp (-1.0 / (seconds * sampleRate)));
    }

    // Coefficient of a one-pole filter with its corner at `hz`: 1 - exp(-2 pi hz / rate).
    static float onePole (double hz, double sampleRate) noexcept
    {
        return (float) (1.0 - std::exp (-6.283185307179586 * hz / sampleRate));
    }

    // Linear gain of a level in decibels.
    static float decibelsToGain (float decibels) noexcept { return std::pow (10.0f, decibels / 20.0f); }
};
