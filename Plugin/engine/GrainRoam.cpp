#include "engine/GrainRoam.h"

#include <algorithm>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
 #define GRAIN_ROAM_WIDE 1
#else
 #define GRAIN_ROAM_WIDE 0
#endif

float GrainRoam::scrubPoint (float scrubTarget, float trimStart, float trimEnd) noexcept
{
    return std::clamp ((scrubTarget - trimStart) / (trimEnd - trimStart), 0.0f, 1.0f);
}

#if GRAIN_ROAM_WIDE
// Vectors are passed and returned only between the inline helpers of this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace
{
const bool wideMotion = __builtin_cpu_supports ("avx2");

// Four samples' roam and wander as the one-sample functions work them out, operation for
// operation (no fused steps): lanes whose sine lands where sineAsFloat asks the library come
// back in `refused` (bit k: lane k) and are left to the caller.
__attribute__ ((target ("avx2"), always_inline)) inline int fourAhead (const double* clocks, const double* phases, int mode, float range,
                                                  float amount, float position, float* out) noexcept
{
    // Roam: the phase less its floor (floorOf's: the truncation with +0 for -0, one less where
    // it lies above; NaN and large values come out as std::floor has them), shaped.
    const __m256d phase = _mm256_loadu_pd (phases);
    const __m256d one = _mm256_set1_pd (1.0);
    const __m256d truncated = _mm256_add_pd (_mm256_round_pd (phase, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), _mm256_setzero_pd());
    const __m256d floor = _mm256_sub_pd (truncated, _mm256_and_pd (_mm256_cmp_pd (truncated, phase, _CMP_GT_OQ), one));
    const __m256d g = _mm256_sub_pd (phase, floor);
    __m256d shape = g;
    if (mode == 1)
        shape = _mm256_sub_pd (one, g);
    else if (mode != 0)
        shape = _mm256_sub_pd (one, _mm256_andnot_pd (_mm256_set1_pd (-0.0), _mm256_sub_pd (_mm256_add_pd (g, g), one)));
    const __m128 roam = _mm_mul_ps (_mm256_cvtpd_ps (_mm256_sub_pd (shape, _mm256_set1_pd (0.5))), _mm_set1_ps (range));

    // Wander: sineAsFloat's reduction and polynomials, both worked out, each lane taking its own.
    const __m256d x = _mm256_mul_pd (_mm256_set1_pd (7.31), _mm256_loadu_pd (clocks));
    const __m256d shifter = _mm256_set1_pd (6755399441055744.0);
    const __m256d shifted = _mm256_add_pd (_mm256_mul_pd (x, _mm256_set1_pd (0.63661977236758134308)), shifter);
    const __m256d kd = _mm256_sub_pd (shifted, shifter);
    const __m256i k = _mm256_castpd_si256 (shifted);  // k in the low bits
    const __m256d r = _mm256_sub_pd (_mm256_sub_pd (_mm256_sub_pd (x, _mm256_mul_pd (kd, _mm256_set1_pd (1.57079632673412561417e+00))),
                                                    _mm256_mul_pd (kd, _mm256_set1_pd (6.07710050630396597660e-11))),
                                      _mm256_mul_pd (kd, _mm256_set1_pd (2.02226624871116645580e-21)));
    const __m256d z = _mm256_mul_pd (r, r);
    const auto c = [] (double v) __attribute__ ((target ("avx2"), always_inline)) { return _mm256_set1_pd (v); };
    const auto sinePolynomial = [&] () __attribute__ ((target ("avx2"), always_inline))
    {
        __m256d sp = _mm256_add_pd (c (2.75573137070700676789e-06),
                                    _mm256_mul_pd (z, _mm256_add_pd (c (-2.50507602534068634195e-08), _mm256_mul_pd (z, c (1.58969099521155010221e-10)))));
        sp = _mm256_add_pd (c (-1.66666666666666324348e-01),
                            _mm256_mul_pd (z, _mm256_add_pd (c (8.33333333332248946124e-03),
                                                             _mm256_mul_pd (z, _mm256_add_pd (c (-1.98412698298579493134e-04), _mm256_mul_pd (z, sp))))));
        return _mm256_add_pd (r, _mm256_mul_pd (_mm256_mul_pd (r, z), sp));
    };
    const auto cosinePolynomial = [&] () __attribute__ ((target ("avx2"), always_inline))
    {
        __m256d cp = _mm256_add_pd (c (-2.75573143513906633035e-07),
                                    _mm256_mul_pd (z, _mm256_add_pd (c (2.08757232129817482790e-09), _mm256_mul_pd (z, c (-1.13596475577881948265e-11)))));
        cp = _mm256_add_pd (c (4.16666666666666019037e-02),
                            _mm256_mul_pd (z, _mm256_add_pd (c (-1.38888888888741095749e-03),
                                                             _mm256_mul_pd (z, _mm256_add_pd (c (2.48015872894767294178e-05), _mm256_mul_pd (z, cp))))));
        return _mm256_add_pd (_mm256_sub_pd (one, _mm256_mul_pd (c (0.5), z)), _mm256_mul_pd (_mm256_mul_pd (z, z), cp));
    };
    const __m256i bit0 = _mm256_set1_epi64x (1), bit1 = _mm256_set1_epi64x (2);
    const __m256d odd = _mm256_castsi256_pd (_mm256_cmpeq_epi64 (_mm256_and_si256 (k, bit0), bit0));
    const __m256d negative = _mm256_castsi256_pd (_mm256_cmpeq_epi64 (_mm256_and_si256 (k, bit1), bit1));
    // The clock moves a tiny step per sample: four samples nearly always share their quarter of
    // the turn, and then only its polynomial is worked out.
    const int odds = _mm256_movemask_pd (odd);
    __m256d m = odds == 0 ? sinePolynomial() : odds == 0xf ? cosinePolynomial() : _mm256_blendv_pd (sinePolynomial(), cosinePolynomial(), odd);
    m = _mm256_xor_pd (m, _mm256_and_pd (negative, _mm256_set1_pd (-0.0)));

    // The lanes sineAsFloat hands to the library: a large or NaN argument, a small sine, or a
    // double near a float's rounding midpoint.
    const __m256d magnitude = _mm256_andnot_pd (_mm256_set1_pd (-0.0), m);
    const __m256d xMagnitude = _mm256_andnot_pd (_mm256_set1_pd (-0.0), x);
    const __m256i below = _mm256_sub_epi64 (_mm256_and_si256 (_mm256_castpd_si256 (m), _mm256_set1_epi64x (0x1fffffff)),
                                            _mm256_set1_epi64x (0x10000000 - 128));
    const __m256i nearMidpoint = _mm256_andnot_si256 (_mm256_cmpgt_epi64 (_mm256_setzero_si256(), below),
                                                      _mm256_andnot_si256 (_mm256_cmpgt_epi64 (below, _mm256_set1_epi64x (255)),
                                                                           _mm256_set1_epi64x (-1)));
    const __m256d kept = _mm256_and_pd (_mm256_and_pd (_mm256_cmp_pd (xMagnitude, c (1048576.0), _CMP_LT_OQ),
                                                       _mm256_cmp_pd (magnitude, c (9.765625e-4), _CMP_GT_OQ)),
                                        _mm256_andnot_pd (_mm256_castsi256_pd (nearMidpoint), _mm256_castsi256_pd (_mm256_set1_epi64x (-1))));
    const int refused = _mm256_movemask_pd (kept) ^ 0xf;

    const __m128 wander = _mm_mul_ps (_mm_mul_ps (_mm256_cvtpd_ps (m), _mm_set1_ps (amount)), _mm_set1_ps (0.15f));
    _mm_storeu_ps (out, _mm_add_ps (_mm_add_ps (_mm_set1_ps (position), roam), wander));
    return refused;
}

// The whole fours of the stretch; returns how many samples it took.
__attribute__ ((target ("avx2"))) int wideAhead (const double* clocks, const double* phases, int count, int mode, float range,
                                                  float amount, float position, float* out) noexcept
{
    int k = 0;
    for (; k + 4 <= count; k += 4)
        if (const int refused = fourAhead (clocks + k, phases + k, mode, range, amount, position, out + k); refused != 0)
            for (int lane = k; lane < k + 4; ++lane)
                if ((refused & (1 << (lane - k))) != 0)
                    out[lane] = position + GrainRoam::roam (phases[lane], mode, range) + GrainRoam::wander (clocks[lane], amount);
    return k;
}
}
#pragma GCC diagnostic pop
#endif

void GrainRoam::motionAhead (const double* clocks, const double* phases, int count, int mode, float range, float amount,
                             float position, float* out) noexcept
{
    int k = 0;
#if GRAIN_ROAM_WIDE
    if (wideMotion)
        k = wideAhead (clocks, phases, count, mode, range, amount, position, out);
#endif
    for (; k < count; ++k)
        out[k] = position + roam (phases[k], mode, range) + wander (clocks[k], amount);
}
