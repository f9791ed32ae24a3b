// Four float lanes and the sine the engines evaluate on them. Each function has a scalar
// twin that performs the same operations, so a lane and the scalar give the same bits.
#pragma once

// The engines' busiest per-sample functions also get a Haswell build (AVX2, three-operand
// instructions) that the loader picks where the processor has it. The build forms no fused
// multiply-adds (contraction is off), so both give the same bits. Thread sanitizer builds run
// the resolver before their runtime is up: they keep the one build.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && ! defined(__SANITIZE_THREAD__)
 #define LANES_WIDE_CLONES __attribute__ ((target_clones ("arch=haswell", "default")))
#else
 #define LANES_WIDE_CLONES
#endif

// Inlined into every caller: the engines' per-sample helpers are small and called once a sample.
#if defined(__GNUC__)
 #define LANES_INLINE inline __attribute__ ((always_inline))
#else
 #define LANES_INLINE inline
#endif

// Eight-lane values never cross a call (everything here is inlined), so the calling convention
// note about 256-bit vectors on processors without them does not apply.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

struct Lanes
{
    using Float4 = float __attribute__ ((vector_size (16)));
    using Mask4 = int __attribute__ ((vector_size (16)));
    // Eight lanes: one instruction per operation where the processor has 256-bit vectors, two
    // otherwise.
    using Float8 = float __attribute__ ((vector_size (32)));

    LANES_INLINE static Float4 select (Mask4 mask, Float4 a, Float4 b) noexcept
    {
        return (Float4) ((mask & (Mask4) a) | (~mask & (Mask4) b));
    }
    LANES_INLINE static float select (bool mask, float a, float b) noexcept { return mask ? a : b; }

    LANES_INLINE static Float4 max0 (Float4 x) noexcept { return select (x > 0.0f, x, Float4 {}); }
    LANES_INLINE static float max0 (float x) noexcept { return x > 0.0f ? x : 0.0f; }

    LANES_INLINE static Float4 splat (float x) noexcept { return Float4 { x, x, x, x }; }

    // One-pole glide lane by lane that lands exactly on its target once a step no longer moves
    // the value or the gap is below 1e-9 (in single precision a small coefficient stalls short
    // of the target: a 4-second pitch glide by about 10 cents).
    LANES_INLINE static Float4 follow (Float4 value, Float4 target, float c) noexcept
    {
        const Float4 next = value + (target - value) * c;
        const Float4 gap = target - next;
        return select ((next == value) | ((gap < 1.0e-9f) & (gap > -1.0e-9f)), target, next);
    }
    LANES_INLINE static bool equal (Float4 a, Float4 b) noexcept
    {
        const Mask4 same = a == b;
        return (same[0] & same[1] & same[2] & same[3]) != 0;
    }
    LANES_INLINE static Float4 broadcastFirst (Float4 x) noexcept { return Float4 { x[0], x[0], x[0], x[0] }; }

    // sin(2 pi x) for |x| below 2^22 cycles, within 1.1e-7 of the exact value plus the
    // rounding of x itself: x is reduced to r in [-1/2, 1/2] and the sine written as
    // r (1/4 - r^2) Q(r^2), which has its zeros built in, so no folding is needed.
    template <typename T>
    LANES_INLINE static T sine (T x) noexcept
    {
        const T r = x - nearestInteger (x);
        const T r2 = r * r;
        return r * (0.25f - r2) * (25.1327304f + r2 * (-64.8346812f + r2 * (67.0438998f + r2 * (-38.1232093f + r2 * 12.2333298f))));
    }

    // sin(2 pi x) within 6.6e-6, one multiply and add cheaper: for sines that are mixed well
    // below full scale, where the error stays under -120 dB.
    template <typename T>
    LANES_INLINE static T roughSine (T x) noexcept
    {
        const T r = x - nearestInteger (x);
        const T r2 = r * r;
        return r * (0.25f - r2) * (25.1321692f + r2 * (-64.7927412f + r2 * (66.2389076f + r2 * -32.6092684f)));
    }

    // The nearest integer, for |x| below 2^22.
    template <typename T>
    LANES_INLINE static T nearestInteger (T x) noexcept { return (x + roundingMagic) - roundingMagic; }

    // sin(2 pi r) and cos(2 pi r) together for r in [-1/2, 1/2]; the cosine within 1.2e-8,
    // written as (1/16 - r^2) C(r^2).
    LANES_INLINE static void sineCosineReduced (Float4 r, Float4& s, Float4& c) noexcept
    {
        const Float4 r2 = r * r;
        s = r * (0.25f - r2) * (25.1327304f + r2 * (-64.8346812f + r2 * (67.0438998f + r2 * (-38.1232093f + r2 * 12.2333298f))));
        c = (0.0625f - r2)
          * (15.9999998f + r2 * (-59.827274f + r2 * (81.7896385f + r2 * (-58.5718441f + r2 * (25.5670434f + r2 * -6.53993351f)))));
    }

private:
    // Adding and subtracting 1.5 x 2^23 rounds a float to the nearest integer.
    static constexpr float roundingMagic = 12582912.0f;
};
