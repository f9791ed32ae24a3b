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
}
