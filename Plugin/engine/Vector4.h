// Four floats in one register (GCC and Clang vector extension) and the few operations the
// engines share on them: a stereo pair rides in lanes 0 and 1, eight delay lines in two.
// Each lane computes exactly what the scalar expression would, so vector forms keep the bits.
#pragma once

#include <cstdint>
#include <cstring>

// Builds a hot function twice, for AVX2 and for the baseline, and lets the loader pick one at
// run time. Plain IEEE arithmetic without contraction (the build sets -ffp-contract=off) and no
// reassociation, so both builds give the same bits. ThreadSanitizer's runtime is not up yet
// when the loader runs the resolver, so a sanitised build keeps one version.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && ! defined(__SANITIZE_THREAD__)
 #define ORVEL_WIDE_VECTORS __attribute__ ((target_clones ("avx2", "default")))
#else
 #define ORVEL_WIDE_VECTORS
#endif

typedef float Float4 __attribute__ ((vector_size (16)));
typedef int32_t Int4 __attribute__ ((vector_size (16)));

namespace Vector4
{
[[gnu::always_inline]] inline Float4 splat (float x) noexcept { return Float4 { x, x, x, x }; }

[[gnu::always_inline]] inline Float4 load (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

[[gnu::always_inline]] inline void store (float* p, Float4 v) noexcept { std::memcpy (p, &v, sizeof (v)); }

// A left/right pair in lanes 0 and 1; lanes 2 and 3 are 0.
[[gnu::always_inline]] inline Float4 loadPair (const float* p) noexcept
{
    float pair[4] = { p[0], p[1], 0.0f, 0.0f };
    return load (pair);
}

[[gnu::always_inline]] inline void storePair (float* p, Float4 v) noexcept
{
    p[0] = v[0];
    p[1] = v[1];
}

// Lanes 0 and 1 exchanged: the left of one side feeds the right of the other.
[[gnu::always_inline]] inline Float4 swapPair (Float4 v) noexcept { return __builtin_shufflevector (v, v, 1, 0, 3, 2); }

// FxMath::flush on every lane: magnitudes below 1e-15 become 0; NaN passes as it does there.
[[gnu::always_inline]] inline Float4 flush (Float4 v) noexcept
{
    const Int4 magnitude = (Int4) v & 0x7fffffff;
    const Int4 tiny = (Float4) magnitude < 1.0e-15f;
    return (Float4) ((Int4) v & ~tiny);
}

// Lane-wise |x| > 0 test folded into one word: nonzero when any lane is not a zero.
[[gnu::always_inline]] inline uint32_t anyNonzero (Float4 v) noexcept
{
    const Int4 bits = (Int4) v & 0x7fffffff;
    return (uint32_t) (bits[0] | bits[1] | bits[2] | bits[3]);
}
}
