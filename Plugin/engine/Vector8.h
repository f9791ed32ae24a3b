// Eight floats in one vector: one AVX register in a wide-vector build, two halves on the
// baseline. The operations the mixer, the voice filters and the reverb share on them, each lane
// computing exactly what the four-lane (and scalar) forms compute.
#pragma once

#include "engine/Vector4.h"

// These always-inlined helpers only ever run inside wide-vector kernels: no call passes such a
// vector, so the compiler's note on their calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef float Float8 __attribute__ ((vector_size (32)));
typedef int32_t Int8 __attribute__ ((vector_size (32)));

namespace Vector8
{
[[gnu::always_inline]] inline Float8 join (Float4 low, Float4 high) noexcept { return __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7); }
[[gnu::always_inline]] inline Float4 low (Float8 v) noexcept { return __builtin_shufflevector (v, v, 0, 1, 2, 3); }
[[gnu::always_inline]] inline Float4 high (Float8 v) noexcept { return __builtin_shufflevector (v, v, 4, 5, 6, 7); }

[[gnu::always_inline]] inline Float8 load (const float* p) noexcept
{
    Float8 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

[[gnu::always_inline]] inline void store (float* p, Float8 v) noexcept { std::memcpy (p, &v, sizeof (v)); }

// Vector4::flush on eight lanes.
[[gnu::always_inline]] inline Float8 flush (Float8 v) noexcept
{
    const Int8 magnitude = (Int8) v & 0x7fffffff;
    const Int8 tiny = (Float8) magnitude < 1.0e-15f;
    return (Float8) ((Int8) v & ~tiny);
}

// FxMath::tanh on eight lanes: the same operations in the same order. The clamps are written as
// the processor's min and max read them, so NaN passes as it does there.
[[gnu::always_inline]] inline Float8 tanh (Float8 x) noexcept
{
    const Float8 limit = Float8 {} + 7.6224f;
    x = limit < x ? limit : x;
    x = -limit > x ? -limit : x;
    const Float8 y = x * x;
    const Float8 p = 13749310575.0f + y * (1964187225.0f + y * (64324260.0f + y * (675675.0f + y * (2145.0f + y))));
    const Float8 q = 13749310575.0f + y * (6547290750.0f + y * (413513100.0f + y * (7567560.0f + y * (45045.0f + y * 66.0f))));
    Float8 t = x * p / q;
    const Float8 one = Float8 {} + 1.0f;
    t = one < t ? one : t;
    return -one > t ? -one : t;
}

// Eight vectors of eight turned in place: rows[r] lane c comes out as rows[c] lane r (the
// three shuffle rounds of an 8x8 transpose).
[[gnu::always_inline]] inline void transpose (Float8 (&rows)[8]) noexcept
{
    Float8 t[8], u[8];
    for (int k = 0; k < 8; k += 2)
    {
        t[k] = __builtin_shufflevector (rows[k], rows[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[k + 1] = __builtin_shufflevector (rows[k], rows[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int k = 0; k < 8; k += 4)
        for (int h = 0; h < 2; ++h)
        {
            u[k + h] = __builtin_shufflevector (t[k + h], t[k + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[k + h + 2] = __builtin_shufflevector (t[k + h], t[k + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    // u[0]: column 0 (low half) and 4 (high half) of rows 0..3; u[4] of rows 4..7, and so on.
    const int columnOf[4] = { 0, 2, 1, 3 };
    for (int k = 0; k < 4; ++k)
    {
        rows[columnOf[k]] = __builtin_shufflevector (u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        rows[columnOf[k] + 4] = __builtin_shufflevector (u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}
}
