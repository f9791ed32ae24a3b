// The sine of oscillator phases, four at a time, in plain double arithmetic: the same bits on
// every processor and vector width. Within 1e-7 of the exact sine for phases from 0 to 4 pi,
// about a float's rounding; the library's float sine costs several times as much per value.
#pragma once

#include "engine/Vector4.h"

#include <cstdint>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace PhaseSine
{
typedef double Double4 __attribute__ ((vector_size (32)));
typedef int64_t Int64x4 __attribute__ ((vector_size (32)));

// sin x for 0 <= x < 4 pi (a little beyond either end is fine too).
[[gnu::always_inline]] inline Float4 four (Float4 phases) noexcept
{
    // x = k pi + r with k the nearest whole number and |r| <= pi / 2, so sin x = (-1)^k sin r.
    // Adding 1.5 x 2^52 rounds to a whole number; k's parity is then the lowest bit.
    constexpr double pi = 3.141592653589793;
    constexpr double rounding = 6755399441055744.0;
    const Double4 x = __builtin_convertvector (phases, Double4);
    const Double4 shifted = x * (1.0 / pi) + rounding;
    const Double4 k = shifted - rounding;
    const Double4 r = x - k * pi;

    // The Taylor series of sin r up to r^11: the first term left out, r^13 / 13!, is below 6e-8
    // for |r| <= pi / 2, and the rest alternate and shrink.
    const Double4 r2 = r * r;
    Double4 p = (Double4 {} + 1.0 / 39916800.0) * r2 - 1.0 / 362880.0;
    p = p * r2 + 1.0 / 5040.0;
    p = p * r2 - 1.0 / 120.0;
    p = p * r2 + 1.0 / 6.0;
    Double4 s = r - r * r2 * p;

    const Int64x4 odd = (Int64x4) shifted << 63;
    s = (Double4) ((Int64x4) s ^ odd);
    return __builtin_convertvector (s, Float4);
}
}
