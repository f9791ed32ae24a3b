#include "engine/TextureFX.h"

#include "engine/FxMath.h"
#include "engine/PhaseRun.h"
#include "engine/Vector8.h"
#include "engine/WideLoads.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
 #define TEXTURE_GATHERS 1
#endif

namespace
{
// phase - floor(phase) for a phase in [-1, 2): a step is far below one window. The last check
// catches a tiny negative phase that rounds up to 1 when 1 is added.
inline float wrapShimmerPhase (float phase) noexcept
{
    if (phase >= 1.0f)
        phase -= 1.0f;
    else if (phase < 0.0f)
        phase += 1.0f;
    if (phase >= 1.0f)
        phase = 0.0f;
    return phase;
}

constexpr float pi = 3.1415927f;

// The block forms take their samples in stretches of up to this many.
constexpr int longestStretch = 128;

// Room for what the block forms work out ahead: a few values, then 16 per sample of a stretch.
constexpr int aheadFloats = 8 + 16 * longestStretch;

// The longest stretch a tap `distance` samples back allows: its reads must reach past it.
int stretchWithin (float distance) noexcept
{
    return distance >= (float) (longestStretch + 2) ? longestStretch : distance >= 2.0f ? (int) distance - 2 : 0;
}

// Steps `phase` by `step` (positive) at most `count` times, stopping before a step that would
// reach 1 and wrap: returns the steps taken, each with the bits of a single addition.
int stepsBelowOne (float& phase, float step, int count) noexcept
{
    int taken = 0;
    while (taken < count)
    {
        float increment = 0.0f;
        if (const int run = PhaseRun::run (phase, step, count - taken, increment); run > 0)
        {
            phase += (float) run * increment;
            taken += run;
            continue;
        }
        const float next = phase + step;
        if (next >= 1.0f)
            break;
        phase = next;
        ++taken;
    }
    return taken;
}

float smoothstep (float from, float to, float p) noexcept { return from + (to - from) * (3.0f - 2.0f * p) * p * p; }

// One sample's step of the tape's wow and flutter phases: a phase that wraps starts its next
// smoothstepped segment from a fresh draw (the wow's also rolls its dropout depth).
struct TapeSegments
{
    float& wow;
    float& flutter;
    float& wowStart;
    float& wowEnd;
    float& flutterStart;
    float& flutterEnd;
    float& dropoutRandom;

    [[gnu::always_inline]] inline void step (float wowStep, float flutterStep, uint32_t& state) noexcept
    {
        wow += wowStep;
        flutter += flutterStep;
        if (wow >= 1.0f)
        {
            wow -= 1.0f;
            wowStart = wowEnd;
            wowEnd = 2.0f * Xorshift::uniform (state) - 1.0f;
            dropoutRandom = Xorshift::uniform (state);
        }
        if (flutter >= 1.0f)
        {
            flutter -= 1.0f;
            flutterStart = flutterEnd;
            flutterEnd = 2.0f * Xorshift::uniform (state) - 1.0f;
        }
    }
};

// 0.5 - 0.5 cos(2 pi p) for p in [0, 1), as cos(pi (p - 0.5))^2 with the cosine's Taylor
// series to the 12th power (error below 1e-8): no library call per voice and sample.
template <typename T>
T raisedCosine (T p) noexcept
{
    const T u = pi * (p - 0.5f);
    const T z = u * u;
    const T c = 1.0f - z * (1.0f / 2.0f - z * (1.0f / 24.0f - z * (1.0f / 720.0f - z * (1.0f / 40320.0f
                  - z * (1.0f / 3628800.0f - z * (1.0f / 479001600.0f))))));
    return c * c;
}

// A vector of `c` in every lane, as a constant expression.
template <typename T, typename S, size_t... lane>
constexpr T splatOf (S c, std::index_sequence<lane...>) noexcept
{
    return T { ((void) lane, c)... };
}

// gainPower's constants, one vector each: a kernel that reads them through a pointer it
// cannot see through has them as memory operands instead of setting each up at every use.
template <typename V, typename I>
struct PowerConstants
{
    static constexpr auto lanes = std::make_index_sequence<sizeof (V) / sizeof (float)> {};
    I bias = splatOf<I> (127, lanes), mantissa = splatOf<I> (0x7fffff, lanes), oneBits = splatOf<I> (0x3f800000, lanes),
      sqrtTwoBits = splatOf<I> (0x3fb504f3, lanes), exponentOne = splatOf<I> (0x00800000, lanes), lowestExponent = splatOf<I> (-125, lanes);
    V one = splatOf<V> (1.0f, lanes), s1 = splatOf<V> (2.8853900817779268f, lanes), s3 = splatOf<V> (0.9617966939259756f, lanes),
      s5 = splatOf<V> (0.5770780163555854f, lanes), s7 = splatOf<V> (0.41219858311113244f, lanes), s9 = splatOf<V> (0.3205988979753252f, lanes),
      half = splatOf<V> (0.5f, lanes), lowest = splatOf<V> (-125.0f, lanes), ln2 = splatOf<V> (0.6931471805599453f, lanes),
      e2 = splatOf<V> (0.5f, lanes), e3 = splatOf<V> (1.0f / 6.0f, lanes), e4 = splatOf<V> (1.0f / 24.0f, lanes),
      e5 = splatOf<V> (1.0f / 120.0f, lanes), e6 = splatOf<V> (1.0f / 720.0f, lanes), e7 = splatOf<V> (1.0f / 5040.0f, lanes);
};

template <typename V, typename I>
constexpr PowerConstants<V, I> powerConstants {};

// x^e for x >= 1 and e in [-1, 0] (the compressor's gain over its threshold), on every lane:
// 2^(e log2 x), log2 from the exponent and an odd series in (m - 1) / (m + 1) for a mantissa m
// within [0.707, 1.414), 2^f for |f| <= 0.5 from its Taylor series to the 7th power. Within a
// few units in the last place of the library's powf at a fraction of its cost, and plain
// arithmetic only: the scalar compressor takes lane 0 of the same code, with the same bits.
template <typename V, typename I>
[[gnu::always_inline]] inline V gainPower (V x, float e, const PowerConstants<V, I>& c = powerConstants<V, I>) noexcept
{
    const I bits = (I) x;
    I exponent = (bits >> 23) - c.bias;
    I mantissaBits = (bits & c.mantissa) | c.oneBits;
    const I high = mantissaBits > c.sqrtTwoBits;  // above sqrt 2: halve the mantissa
    mantissaBits -= high & c.exponentOne;
    exponent -= high;
    const V m = (V) mantissaBits;
    const V s = (m - c.one) / (m + c.one);
    const V s2 = s * s;
    const V series = s * (c.s1 + s2 * (c.s3 + s2 * (c.s5 + s2 * (c.s7 + s2 * c.s9))));
    // e splits into a head of 12 bits, whose product with the whole exponent is exact, and the
    // rest: the fraction left for 2^f keeps its precision however large the ratio.
    uint32_t headBits;
    std::memcpy (&headBits, &e, sizeof (headBits));
    headBits &= 0xfffff000u;
    float head;
    std::memcpy (&head, &headBits, sizeof (head));
    const V whole = __builtin_convertvector (exponent, V);
    const V exact = head * whole;
    const V rest = (e - head) * whole + e * series;
    const V y = exact + rest;
    // k = floor (y + 0.5): the conversion truncates toward zero, one too high below zero.
    const V shifted = y + c.half;
    I k = __builtin_convertvector (shifted, I);
    k += (I) (__builtin_convertvector (k, V) > shifted);
    V f = (exact - __builtin_convertvector (k, V)) + rest;
    // Below 2^-125 (never a gain in practice) the result stays a normal number.
    const I tiny = y < c.lowest;
    k = (k & ~tiny) | (c.lowestExponent & tiny);
    f = (V) ((I) f & ~tiny);
    const V z = f * c.ln2;
    const V p = c.one + z * (c.one + z * (c.e2 + z * (c.e3 + z * (c.e4 + z * (c.e5 + z * (c.e6 + z * c.e7))))));
    return (V) ((I) p + (k << 23));
}

inline float gainPower (float x, float e) noexcept { return gainPower<Float4, Int4> (Vector4::splat (x), e)[0]; }

// The shimmer's four tap distances: per voice two taps half a window apart, voice 1's in lanes
// 0 and 1, voice 2's in lanes 2 and 3.
inline Float4 shimmerTapDelays (const float (&phase)[2], float window) noexcept
{
    Float4 tapPhase = Float4 { phase[0], phase[0], phase[1], phase[1] } + Float4 { 0.0f, 0.5f, 0.0f, 0.5f };
    tapPhase -= (Float4) ((Int4) (tapPhase >= 1.0f) & (Int4) Vector4::splat (1.0f));
    return (tapPhase + 1.0f) * window;
}

// Both voices read at their taps and cross-faded, summed into lanes 0 and 1 (the second voice
// crosses sides). A silent second voice adds exact zeros to a sum that is never -0.
inline Float4 shimmerMix (const StereoDelayLine& line, const StereoDelayLine::Taps& taps, const float (&phase)[2], float level2) noexcept
{
    const Float4 first = line.readTwo (taps, 0, 2);  // each voice's first tap, voice 1 in lanes 0 and 1
    const Float4 other = line.readTwo (taps, 1, 3);
    const Float4 v = raisedCosine (Float4 { phase[0], phase[0], phase[1], phase[1] });
    const Float4 level { 1.0f, 1.0f, level2, level2 };
    const Float4 faded = (first * v + other * (1.0f - v)) * level;
    const Float4 zero {};
    return (zero + __builtin_shufflevector (faded, zero, 0, 1, 4, 5)) + __builtin_shufflevector (faded, zero, 3, 2, 4, 5);
}
}

namespace
{
typedef float Float2 __attribute__ ((vector_size (8)));

// The pairs at `a` and `b` in lanes 0 and 1 and lanes 2 and 3: two 8-byte loads.
[[gnu::always_inline]] inline Float4 pairsAt (const float* a, const float* b) noexcept
{
    Float2 x, y;
    std::memcpy (&x, a, sizeof (x));
    std::memcpy (&y, b, sizeof (y));
    return __builtin_shufflevector (x, y, 0, 1, 2, 3);
}

// The pair at `p` in lanes 0 and 1, lanes 2 and 3 zero.
[[gnu::always_inline]] inline Float4 pairAt (const float* p) noexcept
{
    Float2 x;
    std::memcpy (&x, p, sizeof (x));
    return __builtin_shufflevector (x, Float2 {}, 0, 1, 2, 3);
}

// shimmerMix reading straight from the line's pairs, with the same arithmetic lane by lane,
// given each voice's raised cosine (`fade`, voice 1 in lanes 0 and 1, voice 2 in 2 and 3) and
// tap i's indices and fraction as `newer (i)`, `older (i)` and `fraction (i)`.
template <typename Newer, typename Older, typename Fraction>
[[gnu::always_inline]] inline Float4 shimmerMixAt (const float* data, Newer newerOf, Older olderOf, Fraction fractionOf, Float4 fade,
                                                   float level2) noexcept
{
    const auto interpolated = [&] (int a, int b)
    {
        const Float4 newer = pairsAt (data + 2 * newerOf (a), data + 2 * newerOf (b));
        const Float4 older = pairsAt (data + 2 * olderOf (a), data + 2 * olderOf (b));
        const Float4 fraction { fractionOf (a), fractionOf (a), fractionOf (b), fractionOf (b) };
        return newer + (older - newer) * fraction;
    };
    const Float4 first = interpolated (0, 2);
    const Float4 other = interpolated (1, 3);
    const Float4 level { 1.0f, 1.0f, level2, level2 };
    const Float4 faded = (first * fade + other * (1.0f - fade)) * level;
    const Float4 zero {};
    return (zero + __builtin_shufflevector (faded, zero, 0, 1, 4, 5)) + __builtin_shufflevector (faded, zero, 3, 2, 4, 5);
}
}

namespace
{
typedef uint32_t UInt8 __attribute__ ((vector_size (32)));

// Eight steps of Xorshift::next's generator, of one state or of every lane of a vector of them.
template <typename State>
[[gnu::always_inline]] constexpr State eightSteps (State states) noexcept
{
    for (int step = 0; step < 8; ++step)
    {
        states ^= states << 13;
        states ^= states >> 17;
        states ^= states << 5;
    }
    return states;
}

// Sample k's two draws into `draws` and the generator after them into `randomAhead`, for the
// four samples from k, from `states` (lane i the generator after the i-th of their draws).
[[gnu::always_inline]] inline void takeFour (const UInt8& states, int32_t* draws, float* randomAhead, int k) noexcept
{
    const UInt8 shifted = states >> 8;
    std::memcpy (draws + 2 * k, &shifted, sizeof (shifted));
    for (int sample = 0; sample < 4; ++sample)
        std::memcpy (randomAhead + k + sample, &states[2 * sample + 1], sizeof (uint32_t));
}

// The tape's draws four samples at a time from sample k while four more fit before `end`, each
// next four from every lane taken eight steps on. Returns the first sample not drawn; `states`
// is left at the last four samples' draws.
inline int drawFours (UInt8& states, int32_t* draws, float* randomAhead, int k, int end) noexcept
{
    for (;;)
    {
        takeFour (states, draws, randomAhead, k);
        k += 4;
        if (end - k < 4)
            return k;
        states = eightSteps (states);
    }
}

// The generator is linear over the bits of its state: eight steps of a state are the exclusive
// or of eight steps of each of its four bytes alone. Row b holds them for byte b.
struct EightStepTables
{
    uint32_t byte[4][256];
};

constexpr EightStepTables makeEightStepTables() noexcept
{
    EightStepTables tables {};
    for (int b = 0; b < 4; ++b)
        for (uint32_t value = 0; value < 256; ++value)
        {
            tables.byte[b][value] = eightSteps (value << (8 * b));
        }
    return tables;
}

constexpr EightStepTables eightStepTables = makeEightStepTables();
}

#if TEXTURE_GATHERS
namespace
{
// drawFours with the eight steps looked up: four gathers instead of 24 shifts and 24 exclusive ors.
__attribute__ ((target ("avx2"))) int drawFoursLooked (UInt8& states, int32_t* draws, float* randomAhead, int k, int end) noexcept
{
    const int* const table = (const int*) eightStepTables.byte;
    const __m256i low = _mm256_set1_epi32 (255);
    for (;;)
    {
        takeFour (states, draws, randomAhead, k);
        k += 4;
        if (end - k < 4)
            return k;
        const __m256i s = (__m256i) states;
        __m256i x = _mm256_i32gather_epi32 (table, _mm256_and_si256 (s, low), 4);
        x = _mm256_xor_si256 (x, _mm256_i32gather_epi32 (table + 256, _mm256_and_si256 (_mm256_srli_epi32 (s, 8), low), 4));
        x = _mm256_xor_si256 (x, _mm256_i32gather_epi32 (table + 512, _mm256_and_si256 (_mm256_srli_epi32 (s, 16), low), 4));
        x = _mm256_xor_si256 (x, _mm256_i32gather_epi32 (table + 768, _mm256_srli_epi32 (s, 24), 4));
        states = (UInt8) x;
    }
}
}
#endif

#if TEXTURE_GATHERS
namespace
{
// The splat constants of the insert's eights. Written as constants in the loop they are set
// up in registers ahead of it and spilled to the stack at every call; read through the
// pointer opaque gives, each is a memory operand where it is used.
struct EightConstants
{
    Float8 limit, negativeLimit, one, negativeOne, p0, p1, p2, p3, p4, q1, q2, q3, q4, q5, tiny, nine, milli;
    Int8 magnitude;
};

constexpr Float8 splat8 (float c) noexcept { return Float8 { c, c, c, c, c, c, c, c }; }

constexpr EightConstants eightTable {
    splat8 (7.6224f), splat8 (-7.6224f), splat8 (1.0f), splat8 (-1.0f), splat8 (13749310575.0f), splat8 (1964187225.0f),
    splat8 (64324260.0f), splat8 (675675.0f), splat8 (2145.0f), splat8 (6547290750.0f), splat8 (413513100.0f), splat8 (7567560.0f),
    splat8 (45045.0f), splat8 (66.0f), splat8 (1.0e-15f), splat8 (9.0f), splat8 (0.001f),
    Int8 { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff }
};

// A table behind a pointer the compiler cannot see through, taken anew in each pass of a loop
// so that no load is hoisted out of it.
template <typename Table>
[[gnu::always_inline]] inline const Table& opaque (const Table& table) noexcept
{
    const Table* c = &table;
    asm volatile ("" : "+r"(c));
    return *c;
}

// Vector8::tanh and Vector8::flush with the table's constants: the same operations in the
// same order.
[[gnu::always_inline]] inline __attribute__ ((target ("avx2"))) Float8 tanhEight (Float8 x, const EightConstants& c) noexcept
{
    x = c.limit < x ? c.limit : x;
    x = c.negativeLimit > x ? c.negativeLimit : x;
    const Float8 y = x * x;
    const Float8 p = c.p0 + y * (c.p1 + y * (c.p2 + y * (c.p3 + y * (c.p4 + y))));
    const Float8 q = c.p0 + y * (c.q1 + y * (c.q2 + y * (c.q3 + y * (c.q4 + y * c.q5))));
    Float8 t = x * p / q;
    t = c.one < t ? c.one : t;
    return c.negativeOne > t ? c.negativeOne : t;
}

[[gnu::always_inline]] inline __attribute__ ((target ("avx2"))) Float8 flushEight (Float8 v, const EightConstants& c) noexcept
{
    const Int8 magnitude = (Int8) v & c.magnitude;
    const Int8 tiny = (Float8) magnitude < c.tiny;
    return (Float8) ((Int8) v & ~tiny);
}

// The delay lines hold stereo pairs: element index 2i is sample i's left side. Each gather
// below fetches eight samples' left or right sides at once, each lane exactly the stored value,
// and the arithmetic that follows is the per-sample forms' own, lane by lane (samples in lanes).

// shimmerMixAt for the eight samples from `n`: tap t's newer and older indices and fractions at
// `newer + t * stride + n` and so on, voice v's fade at `fade + v * stride + n`; the voices' sums
// for the left and right sides.
[[gnu::always_inline]] inline __attribute__ ((target ("avx2"))) void shimmerEight (const float* data, const float* newer, const float* older,
                                                                                const float* fraction, const float* fade, int stride,
                                                                                int n, float level2, __m256& left, __m256& right) noexcept
{
    const __m256 one = _mm256_set1_ps (1.0f), second = _mm256_set1_ps (level2), zero = _mm256_setzero_ps();
    __m256 sideL[4], sideR[4];
    for (int tap = 0; tap < 4; ++tap)
    {
        const __m256i b = _mm256_loadu_si256 ((const __m256i*) (newer + tap * stride + n));
        const __m256i o = _mm256_loadu_si256 ((const __m256i*) (older + tap * stride + n));
        const __m256 f = _mm256_loadu_ps (fraction + tap * stride + n);
        const __m256 bl = _mm256_i32gather_ps (data, b, 8), br = _mm256_i32gather_ps (data + 1, b, 8);
        const __m256 ol = _mm256_i32gather_ps (data, o, 8), orr = _mm256_i32gather_ps (data + 1, o, 8);
        sideL[tap] = _mm256_add_ps (bl, _mm256_mul_ps (_mm256_sub_ps (ol, bl), f));
        sideR[tap] = _mm256_add_ps (br, _mm256_mul_ps (_mm256_sub_ps (orr, br), f));
    }
    const __m256 v1 = _mm256_loadu_ps (fade + n), v2 = _mm256_loadu_ps (fade + stride + n);
    const __m256 w1 = _mm256_sub_ps (one, v1), w2 = _mm256_sub_ps (one, v2);
    // The first voice's level is 1: its product leaves every value as it is.
    const __m256 firstL = _mm256_add_ps (_mm256_mul_ps (sideL[0], v1), _mm256_mul_ps (sideL[1], w1));
    const __m256 firstR = _mm256_add_ps (_mm256_mul_ps (sideR[0], v1), _mm256_mul_ps (sideR[1], w1));
    const __m256 otherL = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (sideL[2], v2), _mm256_mul_ps (sideL[3], w2)), second);
    const __m256 otherR = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (sideR[2], v2), _mm256_mul_ps (sideR[3], w2)), second);
    // The second voice crosses sides.
    left = _mm256_add_ps (_mm256_add_ps (zero, firstL), otherR);
    right = _mm256_add_ps (_mm256_add_ps (zero, firstR), otherL);
}

// shimmerEight for whole eights of samples from sample 0, returning how many it took; the
// sums go to `left` and `right`.
__attribute__ ((target ("avx2"))) int shimmerEights (const float* data, const float* newer, const float* older, const float* fraction,
                                                    const float* fade, int stride, int count, float level2, float* left,
                                                    float* right) noexcept
{
    int n = 0;
    for (; n + 8 <= count; n += 8)
    {
        __m256 l, r;
        shimmerEight (data, newer, older, fraction, fade, stride, n, level2, l, r);
        _mm256_storeu_ps (left + n, l);
        _mm256_storeu_ps (right + n, r);
    }
    return n;
}

// Four values for each of eight samples, from one vector per value (sample k in lane k) to
// two samples per vector (sample k in vector k % 4, its low half for k < 4, else its high
// half), and back: the same shuffles turn either layout into the other.
[[gnu::always_inline]] inline __attribute__ ((target ("avx2"))) void transposeFours (Float8 v0, Float8 v1, Float8 v2, Float8 v3,
                                                                                  Float8 (&out)[4]) noexcept
{
    const Float8 t0 = __builtin_shufflevector (v0, v1, 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t1 = __builtin_shufflevector (v0, v1, 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 u0 = __builtin_shufflevector (v2, v3, 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 u1 = __builtin_shufflevector (v2, v3, 2, 10, 3, 11, 6, 14, 7, 15);
    out[0] = __builtin_shufflevector (t0, u0, 0, 1, 8, 9, 4, 5, 12, 13);
    out[1] = __builtin_shufflevector (t0, u0, 2, 3, 10, 11, 6, 7, 14, 15);
    out[2] = __builtin_shufflevector (t1, u1, 0, 1, 8, 9, 4, 5, 12, 13);
    out[3] = __builtin_shufflevector (t1, u1, 2, 3, 10, 11, 6, 7, 14, 15);
}

// The tape's reads for whole eights of samples from sample 0, each (b + (o - b) x fraction) x
// drive, as pairs into `line`; returns how many it took.
__attribute__ ((target ("avx2"))) int tapeEights (const float* tape, const int32_t* newer, const int32_t* older, const float* fraction,
                                                 int count, float drive, float* line) noexcept
{
    const __m256 d = _mm256_set1_ps (drive);
    int n = 0;
    for (; n + 8 <= count; n += 8)
    {
        const __m256i b = _mm256_loadu_si256 ((const __m256i*) (newer + n));
        const __m256i o = _mm256_loadu_si256 ((const __m256i*) (older + n));
        const __m256 f = _mm256_loadu_ps (fraction + n);
        const __m256 bl = _mm256_i32gather_ps (tape, b, 8), br = _mm256_i32gather_ps (tape + 1, b, 8);
        const __m256 ol = _mm256_i32gather_ps (tape, o, 8), orr = _mm256_i32gather_ps (tape + 1, o, 8);
        const __m256 l = _mm256_mul_ps (_mm256_add_ps (bl, _mm256_mul_ps (_mm256_sub_ps (ol, bl), f)), d);
        const __m256 r = _mm256_mul_ps (_mm256_add_ps (br, _mm256_mul_ps (_mm256_sub_ps (orr, br), f)), d);
        const __m256 low = _mm256_unpacklo_ps (l, r), high = _mm256_unpackhi_ps (l, r);
        _mm256_storeu_ps (line + 2 * n, _mm256_permute2f128_ps (low, high, 0x20));
        _mm256_storeu_ps (line + 2 * n + 8, _mm256_permute2f128_ps (low, high, 0x31));
    }
    return n;
}
}
#endif

TextureFX::TextureFX (Role role) : unitRole (role)
{
    resetGlides();
    deriveCoefficients();
}

void TextureFX::resetGlides() noexcept
{
    std::fill (std::begin (glide), std::end (glide), 0.0f);
    glide[tapeOnLevel] = glide[lowGainLevel] = glide[midGainLevel] = glide[highGainLevel] = 1.0f;
    const float c60 = FxMath::smoothing (0.06, sampleRate);
    std::fill (std::begin (glideCoefficient), std::end (glideCoefficient), c60);
    glideCoefficient[lowGainLevel] = glideCoefficient[midGainLevel] = glideCoefficient[highGainLevel]
        = FxMath::smoothing (0.03, sampleRate);
    delayTimeSmoothed = 650.0;
    delayTimeCoefficient = 1.0 - std::exp (-1.0 / (0.06 * (double) sampleRate));
    deriveDelaySamples();
    deriveGlideDependents();
}

void TextureFX::deriveDelaySamples() noexcept
{
    delaySamples = (float) (delayTimeSmoothed * (double) sampleRate * 0.001);
}

void TextureFX::deriveGlideDependents() noexcept
{
    saturationDrive = 5.0f * glide[saturationLevel] + 1.0f;
    saturationNorm = 1.0f / std::sqrt (saturationDrive);
    if (! glidesMoving)
        holdLevels();
}

void TextureFX::prepare (double newSampleRate)
{
    const float sr = (float) newSampleRate;
    sampleRate = sr;
    wowStep = 0.4f / sr;
    flutterStep = 9.0f / sr;

    delayLine.allocate ((int) (3.0f * sr));
    shimmerLine.allocate ((int) (0.5f * sr));
    tapeLine.allocate ((int) (0.2f * sr));
    const float diffuserSeconds[4] = { 0.009f, 0.0127f, 0.0164f, 0.0201f };
    for (int i = 0; i < 4; ++i)
        diffusers[i].allocate ((int) (diffuserSeconds[i] * sr));

    wowPhase = flutterPhase = 0;
    wowStart = wowEnd = flutterStart = flutterEnd = 0;
    dropoutRandom = 0.5f;
    hissNoise = highpassState = lowpassState = lowSplitState = highSplitState = Float4 {};
    dampState = shimmerFeedbackState = shimmerDcState = Float4 {};
    shimmerPhase[0] = shimmerPhase[1] = 0;
    envelope = 0;
    compressorGain = 1;
    wetOut = {};
    random = 1739;
    ahead.assign ((size_t) aheadFloats, 0.0f);
    WideLoads::use();  // asks the processor here, never first on the audio thread
    owed = 0;  // every state was just reset in place
    dropAhead();
    wowRun = flutterRun = shimmerRun[0] = shimmerRun[1] = KeptRun {};
    settingsMoved = true;

    resetGlides();
    deriveCoefficients();
    updateRestLength();
    quietTicks = restLength;  // every line starts empty
    resting = statesAtRest();
}

void TextureFX::setSettings (const Settings& newSettings) noexcept
{
    // The tape lines are written only while the tape runs: what they hold is unknown again, and
    // its wow, flutter and hiss stop or start.
    if (newSettings.bypassTape != settings.bypassTape)
    {
        quietTicks = 0;
        resting = false;
        dropAhead();
    }

    // Coefficients depend on the settings and the rate alone, and glides land where the
    // coefficients say: the same settings again change nothing. A resting unit stays at rest
    // under the same settings too (a resting tick moves no glide, line or state it checks).
    if (std::memcmp (&newSettings, &settings, sizeof (Settings)) != 0)
    {
        // The shimmer's work ahead steps each voice's phase by what its shift gives.
        if (newSettings.shimmerShift != settings.shimmerShift || newSettings.shimmerShift2 != settings.shimmerShift2)
            dropAhead();
        settings = newSettings;
        deriveCoefficients();
        updateRestLength();
        if (resting)
            resting = statesAtRest();
        settingsMoved = true;
    }
}

void TextureFX::deriveCoefficients() noexcept
{
    const auto& s = settings;
    const float sr = sampleRate;
    shimmerRatio[0] = std::exp2 (s.shimmerShift / 12.0f);
    shimmerRatio[1] = std::exp2 (s.shimmerShift2 / 12.0f);
    shimmerWindow = 0.09f * sr;
    for (int voice = 0; voice < 2; ++voice)
        shimmerStep[voice] = (1.0f - shimmerRatio[voice]) / shimmerWindow;
    shimmerFeedbackGain = std::min (s.shimmerFeedback, 0.75f);
    cutoffCoefficient = FxMath::onePole (s.cutoff < 200.0f ? 200.0f : std::min (s.cutoff, 20000.0f), sr);
    highpassCoefficient = FxMath::onePole (s.highpass < 20.0f ? 20.0f : std::min (s.highpass, 2000.0f), sr);
    lowpassCoefficient = FxMath::onePole (s.lowpass < 1000.0f ? 1000.0f : std::min (s.lowpass, 20000.0f), sr);
    lowSplitCoefficient = FxMath::onePole (220.0, sr);
    highSplitCoefficient = FxMath::onePole (3500.0, sr);
    dcBlockCoefficient = FxMath::onePole (10.0, sr);
    lowGain = FxMath::decibelsToGain (s.lowDb);
    midGain = FxMath::decibelsToGain (s.midDb);
    highGain = FxMath::decibelsToGain (s.highDb);
    thresholdGain = FxMath::decibelsToGain (s.threshold);
    attackCoefficient = std::exp (-1.0f / (std::max (s.compAttack, 1.0f) * sr * 0.001f));
    releaseCoefficient = std::exp (-1.0f / (sr * std::max (s.compRelease, 10.0f) * 0.001f));
    compressorExponent = 1.0f / std::max (s.ratio, 1.0f) - 1.0f;
    const float insertCoefficients[8] = { lowpassCoefficient, lowpassCoefficient, highpassCoefficient, highpassCoefficient,
                                          lowSplitCoefficient, lowSplitCoefficient, highSplitCoefficient, highSplitCoefficient };
    const float echoCoefficients[8] = { cutoffCoefficient, cutoffCoefficient, 0.15f, 0.15f,
                                        dcBlockCoefficient, dcBlockCoefficient, dcBlockCoefficient, dcBlockCoefficient };
    std::copy (std::begin (insertCoefficients), std::end (insertCoefficients), insertChainCoefficients);
    std::copy (std::begin (echoCoefficients), std::end (echoCoefficients), echoChainCoefficients);

    delayTargetSamples = (float) ((double) s.delayTime * (double) sr * 0.001);
    echoReach = 0;
    if (unitRole == Role::send && s.bypassTape && ! delayLine.isEmpty() && delayTargetSamples < 0.5f * (float) delayLine.size()
        && 2.0f * shimmerWindow < (float) (shimmerLine.size() - 1))
    {
        echoReach = std::min (stretchWithin (delayTargetSamples), stretchWithin (shimmerWindow));
        for (const auto& line : diffusers)
            echoReach = std::min (echoReach, line.size() - 1);
    }

    glideTarget[delayLevel] = s.delay;
    glideTarget[feedbackLevel] = s.feedback;
    glideTarget[shimmerLevel] = s.shimmer;
    glideTarget[hissLevel] = s.hiss;
    glideTarget[saturationLevel] = s.saturation;
    glideTarget[crinkleLevel] = s.crinkle;
    glideTarget[dropoutLevel] = s.dropout;
    glideTarget[tapeOnLevel] = s.tapeOn ? 1.0f : 0.0f;
    glideTarget[bit8Level] = s.bit8 ? 1.0f : 0.0f;
    glideTarget[compressionLevel] = s.compression;
    glideTarget[lowGainLevel] = lowGain;
    glideTarget[midGainLevel] = midGain;
    glideTarget[highGainLevel] = highGain;
    glidesMoving = ! glidesLanded();
    if (! glidesMoving)
        holdLevels();
}

bool TextureFX::glidesLanded() const noexcept
{
    bool landed = true;
    for (int i = 0; i < numGlides; ++i)
        landed &= glide[i] == glideTarget[i];
    return landed;
}

// The lines a unit writes: the tape pair while its tape runs, the echo lines unless it is the
// grain insert. A unit whose writes were all zeros for this many ticks holds only zeros.
void TextureFX::updateRestLength() noexcept
{
    int length = settings.bypassTape ? 0 : tapeLine.size();
    if (unitRole != Role::insert)
    {
        length = std::max ({ length, delayLine.size(), shimmerLine.size() });
        for (const auto& line : diffusers)
            length = std::max (length, line.size());
    }
    restLength = length;
}

bool TextureFX::statesAtRest() const noexcept
{
    if (glidesMoving || ! glidesLanded() || delayTimeSmoothed != (double) settings.delayTime)
        return false;
    if (wetOut.left != 0.0f || wetOut.right != 0.0f)
        return false;
    // With its states at 0 the tape section still adds hiss unless its level rests at 0.
    if (! settings.bypassTape
        && (glide[hissLevel] != 0.0f
            || Vector4::anyNonzero (highpassState) != 0 || Vector4::anyNonzero (lowpassState) != 0
            || Vector4::anyNonzero (lowSplitState) != 0 || Vector4::anyNonzero (highSplitState) != 0))
        return false;
    if (unitRole != Role::insert
        && (Vector4::anyNonzero (dampState) != 0 || Vector4::anyNonzero (shimmerFeedbackState) != 0
            || Vector4::anyNonzero (shimmerDcState) != 0))
        return false;
    // A released envelope below the threshold keeps the gain at 1; it decays on while resting.
    return unitRole == Role::send || (envelope <= thresholdGain && compressorGain == 1.0f);
}

void TextureFX::restThroughSilence (int numSamples) noexcept
{
    if (delayLine.isEmpty() || ! resting || numSamples <= 0)
        return;
    // No work waits ahead of a resting unit: the sample that began the rest dropped it.
    settle();

    // The three things a resting tick moves share no state, so each takes the whole stretch in
    // its own loop, held in registers, with the same arithmetic in the same order as restTick.
    if (! settings.bypassTape)
    {
        float wow = wowPhase, flutter = flutterPhase;
        Float4 hiss = hissNoise;  // lanes 0 and 1; the others are not written back
        uint32_t state = random;
        for (int done = 0; done < numSamples;)
        {
            // Up to the next wrap of either phase only the hiss draws: the phases take their
            // steps in runs, the draws and the hiss run in a tight loop.
            float wowBefore = wow, flutterBefore = flutter;
            const int wowSteps = stepsBelowOne (wowBefore, wowStep, numSamples - done);
            const int flutterSteps = stepsBelowOne (flutterBefore, flutterStep, numSamples - done);
            const int steps = std::min (wowSteps, flutterSteps);
            if (steps == wowSteps)
                wow = wowBefore;
            else
                stepsBelowOne (wow, wowStep, steps);
            if (steps == flutterSteps)
                flutter = flutterBefore;
            else
                stepsBelowOne (flutter, flutterStep, steps);
            // Two samples' draws turn into noise together: lanes 0 and 1 the first sample's.
            int n = 0;
            for (; n + 2 <= steps; n += 2)
            {
                const auto a = (int32_t) (Xorshift::next (state) >> 8);
                const auto b = (int32_t) (Xorshift::next (state) >> 8);
                const auto c = (int32_t) (Xorshift::next (state) >> 8);
                const auto d = (int32_t) (Xorshift::next (state) >> 8);
                const Float4 noise = 2.0f * (__builtin_convertvector (Int4 { a, b, c, d }, Float4) * (1.0f / 16777216.0f)) - 1.0f;
                hiss += (noise - hiss) * 0.12f;
                hiss += (__builtin_shufflevector (noise, noise, 2, 3, 2, 3) - hiss) * 0.12f;
            }
            for (; n < steps; ++n)
            {
                const auto a = (int32_t) (Xorshift::next (state) >> 8);
                const auto b = (int32_t) (Xorshift::next (state) >> 8);
                const Float4 noise = 2.0f * (__builtin_convertvector (Int4 { a, b, 0, 0 }, Float4) * (1.0f / 16777216.0f)) - 1.0f;
                hiss += (noise - hiss) * 0.12f;
            }
            done += steps;
            if (done == numSamples)
                break;

            // The sample on which a phase wraps, as restTick takes it.
            TapeSegments { wow, flutter, wowStart, wowEnd, flutterStart, flutterEnd, dropoutRandom }.step (wowStep, flutterStep, state);
            const float u1 = Xorshift::uniform (state);
            const float u2 = Xorshift::uniform (state);
            hiss += (Float4 { 2.0f * u1 - 1.0f, 2.0f * u2 - 1.0f, 0.0f, 0.0f } - hiss) * 0.12f;
            ++done;
        }
        wowPhase = wow;
        flutterPhase = flutter;
        hissNoise[0] = hiss[0];
        hissNoise[1] = hiss[1];
        random = state;
    }

    if (unitRole != Role::insert)
    {
        // Whole runs of the shimmer phases at once, with the bits of one step per sample.
        for (int voice = 0; voice < 2; ++voice)
        {
            const float step = shimmerStep[voice];
            PhaseRun::advance (shimmerPhase[voice], step, numSamples, [step] (float p) { return wrapShimmerPhase (p + step); });
        }
    }

    if (unitRole != Role::send)
        for (int n = 0; n < numSamples && envelope != 0.0f; ++n)
            envelope = FxMath::flush (releaseCoefficient * envelope + (1.0f - releaseCoefficient) * 0.0f);
}

// Silence stays silence; only what runs whatever the sound moves on, exactly as it would in a
// full tick, and the compressor's released envelope decays.
inline void TextureFX::restTick() noexcept
{
    if (! settings.bypassTape)
        tapeModulation();
    if (unitRole != Role::insert)
        advanceShimmerPhases();
    if (unitRole != Role::send && envelope != 0.0f)
        envelope = FxMath::flush (releaseCoefficient * envelope + (1.0f - releaseCoefficient) * 0.0f);
}

[[gnu::always_inline]] inline void TextureFX::process (float& left, float& right, const StereoSample* shimmerInput) noexcept
{
    const auto& s = settings;
    dropAhead();  // this sample moves the unit on past what was worked out ahead
    if (delayTimeSmoothed != (double) s.delayTime)
    {
        FxMath::follow (delayTimeSmoothed, (double) s.delayTime, delayTimeCoefficient);
        deriveDelaySamples();
    }
    if (glidesMoving)
    {
        for (int i = 0; i < numGlides; ++i)
            FxMath::follow (glide[i], glideTarget[i], glideCoefficient[i]);
        glidesMoving = ! glidesLanded();
        deriveGlideDependents();
    }

    Float4 x { left, right, 0.0f, 0.0f };
    uint32_t loud = Vector4::anyNonzero (x);
    if (! s.bypassTape)
        tapeSection (x);

    if (unitRole == Role::insert)
        wetOut = {};
    else
        loud |= echoes (x, shimmerInput, loud != 0);

    if (unitRole != Role::send)
        compressor (x);
    left = x[0];
    right = x[1];

    quietTicks = loud != 0 ? 0 : std::min (quietTicks + 1, restLength);
    if (quietTicks >= restLength)
        resting = statesAtRest();
}

// Wow and flutter are smoothstepped random segments; each wow segment also rolls the depth of
// its dropout. Two draws per tick feed the hiss. All of it runs whether or not sound passes.
[[gnu::always_inline]] inline void TextureFX::tapeModulation() noexcept
{
    TapeSegments { wowPhase, flutterPhase, wowStart, wowEnd, flutterStart, flutterEnd, dropoutRandom }.step (wowStep, flutterStep, random);
    const float u1 = draw();
    const float u2 = draw();
    const Float4 noise { 2.0f * u1 - 1.0f, 2.0f * u2 - 1.0f, 0.0f, 0.0f };
    hissNoise += (noise - hissNoise) * 0.12f;
}

[[gnu::always_inline]] inline void TextureFX::tapeSection (Float4& x) noexcept
{
    const float sr = sampleRate;
    tapeLine.write (x);
    tapeModulation();
    const float w = smoothstep (wowStart, wowEnd, wowPhase);
    const float f = smoothstep (flutterStart, flutterEnd, flutterPhase);

    // With the tape fully off its output is the input; the line, phases and draws above
    // still advance, so turning it back on resumes exactly.
    Float4 out = x;
    if (glide[tapeOnLevel] != 0.0f)
    {
        // With crinkle or dropout at exactly zero their sine terms add exact zeros: skipped.
        float delayMs = 9.0f + 5.0f * settings.wow * w + 0.7f * settings.flutter * f;
        if (glide[crinkleLevel] != 0.0f)
            delayMs += 3.0f * glide[crinkleLevel] * f * std::sin (19.0f * wowPhase);
        const float tapeDelay = delayMs * sr * 0.001f;
        const float g = saturationDrive;
        float drop = 1.0f;
        if (glide[dropoutLevel] != 0.0f)
        {
            const float dipBase = std::max (std::sin (pi * wowPhase), 0.0f);
            const float dip2 = dipBase * dipBase;
            const float dip8 = dip2 * dip2 * dip2 * dip2;
            drop -= glide[dropoutLevel] * dip8 * dip2 * dropoutRandom;
        }
        const float norm = saturationNorm;

        const Float4 saturated = FxMath::tanh (tapeLine.read (tapeLine.tap (tapeDelay)) * g);
        Float4 y = saturated * norm * drop + glide[hissLevel] * hissNoise * 0.02f;
        if (glide[bit8Level] != 0.0f)
        {
            for (int side = 0; side < 2; ++side)
            {
                const float q = std::trunc (127.0f * y[side] + std::copysign (0.49999997f, y[side])) / 127.0f;
                y[side] += (q - y[side]) * glide[bit8Level];
            }
        }
        out = x + (y - x) * glide[tapeOnLevel];
    }
    tapeLine.advance();

    // Low cut, high cut, then the three bands split at 220 and 3500 Hz.
    highpassState = Vector4::flush (highpassState + (out - highpassState) * highpassCoefficient);
    lowpassState = Vector4::flush (lowpassState + ((out - highpassState) - lowpassState) * lowpassCoefficient);
    const Float4 band = lowpassState;
    lowSplitState = Vector4::flush (lowSplitState + (band - lowSplitState) * lowSplitCoefficient);
    highSplitState = Vector4::flush (highSplitState + (band - highSplitState) * highSplitCoefficient);
    x = lowSplitState * glide[lowGainLevel] + (highSplitState - lowSplitState) * glide[midGainLevel]
        + (band - highSplitState) * glide[highGainLevel];
}

[[gnu::always_inline]] inline void TextureFX::advanceShimmerPhases() noexcept
{
    for (int voice = 0; voice < 2; ++voice)
        shimmerPhase[voice] = wrapShimmerPhase (shimmerPhase[voice] + shimmerStep[voice]);
}

// Shimmer: per voice two taps half a window apart sweep through the line at the pitch ratio
// and cross-fade with a raised cosine; the second voice crosses sides. Both voices' four taps
// run side by side in vector lanes, each lane doing what one voice's own arithmetic would. A
// silent second voice adds exact zeros to a sum that is never -0: skipping it changes nothing.
[[gnu::always_inline]] inline Float4 TextureFX::shimmerVoices() const noexcept
{
    return shimmerMix (shimmerLine, shimmerLine.taps (shimmerTapDelays (shimmerPhase, shimmerWindow)), shimmerPhase,
                       settings.dual ? settings.voice2 : 0.0f);
}

[[gnu::always_inline]] inline uint32_t TextureFX::echoes (Float4& x, const StereoSample* shimmerInput, bool loud) noexcept
{
    const auto& s = settings;

    // Ping-pong delay: each side's damped echo feeds the other side's line.
    const Float4 d = delayLine.read (delayLine.tap (delaySamples));
    dampState = Vector4::flush (dampState + (d - dampState) * cutoffCoefficient);
    const Float4 delayIn = Vector4::swapPair (dampState) * glide[feedbackLevel] + x;

    advanceShimmerPhases();
    const Float4 voiced = shimmerVoices();

    // Diffusion: 9 then 12.7 ms on the left, 16.4 then 20.1 ms on the right, side by side.
    const float a = 0.7f * s.diffusion;
    const Float4 half = DelayLine::allpassPair (diffusers[0], diffusers[2], voiced, a);
    const Float4 p = DelayLine::allpassPair (diffusers[1], diffusers[3], half, a);

    // Both voices pass DC whatever their shift, so with the second voice on the loop gain at
    // DC reaches 0.75 x (1 + voice2): above 1 from voice2 = 1/3, and a DC offset would then
    // hold in the lines for ever. The 10 Hz DC blocker lets the loop empty.
    shimmerFeedbackState = Vector4::flush (shimmerFeedbackState + (p - shimmerFeedbackState) * 0.15f);
    shimmerDcState = Vector4::flush (shimmerDcState + (shimmerFeedbackState - shimmerDcState) * dcBlockCoefficient);
    const Float4 loop = shimmerFeedbackState - shimmerDcState;
    const Float4 source = shimmerInput != nullptr ? Float4 { shimmerInput->left, shimmerInput->right, 0.0f, 0.0f } : x;
    const Float4 shimmerIn = Vector4::swapPair (loop) * shimmerFeedbackGain + source;

    // The four saturated line inputs, delay pair then shimmer pair, in one vector.
    const Float4 lines = Vector4::flush (FxMath::tanh (__builtin_shufflevector (delayIn, shimmerIn, 0, 1, 4, 5)));
    delayLine.write (lines);
    shimmerLine.write (__builtin_shufflevector (lines, lines, 2, 3, 0, 1));
    delayLine.advance();
    shimmerLine.advance();

    const Float4 wet = d * glide[delayLevel] + p * glide[shimmerLevel] * 0.5f;
    wetOut = { wet[0], wet[1] };
    x += wet;

    // Once the unit's input is silent, what went into a line: the delay and shimmer pairs, and
    // each all-pass's input and output (an all-pass stores zero when both are zero).
    if (loud)
        return 1;
    return Vector4::anyNonzero ((Float4) ((Int4) lines | (Int4) voiced | (Int4) p | (Int4) half));
}

[[gnu::always_inline]] inline void TextureFX::compressor (Float4& x) noexcept
{
    const float peak = std::max (std::abs (x[0]), std::abs (x[1]));
    const float k = peak > envelope ? attackCoefficient : releaseCoefficient;
    envelope = FxMath::flush (k * envelope + (1.0f - k) * peak);
    // At a ratio of 1 the exponent is 0 and the power exactly 1.
    const float gain = envelope > thresholdGain && compressorExponent != 0.0f ? gainPower (envelope / thresholdGain, compressorExponent)
                                                                              : 1.0f;
    FxMath::follow (compressorGain, gain, 0.002f);
    const float scale = 1.0f + (compressorGain - 1.0f) * glide[compressionLevel];
    x *= scale;
}

// The whole tick in one function, built for both instruction sets: the sections below inline
// into it, so a sample pays for one call.
ORVEL_WIDE_VECTORS void TextureFX::tick (float& left, float& right, const StereoSample* shimmerInput) noexcept
{
    if (delayLine.isEmpty())
        return;

    if (resting)
    {
        if (isExactlyZero ({ left, right }) && (shimmerInput == nullptr || isExactlyZero (*shimmerInput)))
        {
            restTick();
            return;
        }
        resting = false;
    }
    process (left, right, shimmerInput);
}

// The block forms take what tick does sample by sample, with the sample's work inlined into one
// loop and each stretch of silence a resting unit is fed taken at once (as restThroughSilence
// takes it: exactly as that many ticks).
struct TextureFX::BlockKernel
{
    // Samples [i, end) that a resting unit is fed silence in, from i: how many.
    template <typename Silent>
    static int silentRun (int i, int end, Silent silent) noexcept
    {
        int k = i;
        while (k < end && silent (k))
            ++k;
        return k - i;
    }

    // The grain insert's samples go through in stretches of up to this many.
    static constexpr int insertStretch = longestStretch;

    // A stretch of `count` samples can skip the per-sample rest check when none can happen in
    // it: the quiet count cannot reach the rest length, or the hiss, on and held above 0 all
    // stretch, keeps the unit from resting anyway.
    static bool insertStretchFits (const TextureFX& u, int count) noexcept
    {
        return u.quietTicks + count < u.restLength || (u.glide[hissLevel] > 0.0f && u.glideTarget[hissLevel] > 0.0f);
    }

    // The insert's per-sample levels: the glides it reads, then the saturation's drive and norm.
    enum Level { tapeOn, hiss, bit8, low, mid, high, compression, crinkle, dropout, drive, norm, numLevels };
    static constexpr Glide heldSlots[drive] = { tapeOnLevel, hissLevel, bit8Level, lowGainLevel, midGainLevel, highGainLevel,
                                                compressionLevel, crinkleLevel, dropoutLevel };
    static_assert (numLevels == numHeldLevels);

    // Samples [0, count) of a grain insert that is not resting, count <= insertStretch, with the
    // arithmetic of `process` in passes: the glides, then the tape modulation, the tape line in
    // order, the saturation of every sample at once, the filters, EQ and envelope in order, the
    // compressor's powers, and its gain glide in order. Held glides give one level per stretch.
    [[gnu::always_inline]] static inline void insertStretchOf (TextureFX& u, float* left, float* right, int count) noexcept
    {
        const auto& s = u.settings;
        // The delay time glides though the insert reads no echo: its rest waits for it.
        for (int n = 0; n < count && u.delayTimeSmoothed != (double) s.delayTime; ++n)
        {
            FxMath::follow (u.delayTimeSmoothed, (double) s.delayTime, u.delayTimeCoefficient);
            u.deriveDelaySamples();
        }

        if (! u.glidesMoving)
        {
#if TEXTURE_GATHERS
            if (u.plainTapeHeld && WideLoads::use())
            {
                insertEights (u, left, right, count);
                return;
            }
#endif
            float held[numLevels];
            std::copy (std::begin (u.heldLevels), std::end (u.heldLevels), held);
            insertWork (u, left, right, count, true, [&held] (int k, int) { return held[k]; });
            return;
        }
        // The glides, sample by sample while they move.
        alignas (32) float level[numLevels][insertStretch];
        for (int n = 0; n < count; ++n)
        {
            if (u.glidesMoving)
            {
                for (int i = 0; i < numGlides; ++i)
                    FxMath::follow (u.glide[i], u.glideTarget[i], u.glideCoefficient[i]);
                u.glidesMoving = ! u.glidesLanded();
                u.deriveGlideDependents();
            }
            for (int k = 0; k < drive; ++k)
                level[k][n] = u.glide[heldSlots[k]];
            level[drive][n] = u.saturationDrive;
            level[norm][n] = u.saturationNorm;
        }
        insertWork (u, left, right, count, false, [&level] (int k, int n) { return level[k][n]; });
    }

    // out[k] = phase + (k + 1) x increment for k < run, eight at a time in whole vectors (the
    // counts are exact integers in floats, so each lane has the scalar form's bits).
    [[gnu::always_inline]] static inline void runOfPhases (float phase, float increment, int run, float* out) noexcept
    {
        const Float8 counts { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
        int k = 0;
        for (; k + 8 <= run; k += 8)
            Vector8::store (out + k, phase + (counts + (float) k) * increment);
        for (; k < run; ++k)
            out[k] = phase + (float) (k + 1) * increment;
    }

    // FxMath::tanh, then FxMath::flush, of `lanes` values (a multiple of 8) in whole vectors.
    [[gnu::always_inline]] static inline void saturate (float* values, int lanes, bool flush) noexcept
    {
        for (int i = 0; i < lanes; i += 8)
        {
            const Float8 t = Vector8::tanh (Vector8::load (values + i));
            Vector8::store (values + i, flush ? Vector8::flush (t) : t);
        }
    }

    // PhaseRun::run of `phase` and `step` within `limit`, from the kept run when it was found for
    // them: a run's length from any phase inside it is its length from the start less the steps
    // taken, so continuing it gives what finding it again would.
    static int keptRun (KeptRun& kept, float phase, float step, int limit, float& increment) noexcept
    {
        if (kept.phase != phase || kept.step != step)
        {
            kept.phase = phase;
            kept.step = step;
            kept.steps = PhaseRun::run (phase, step, std::numeric_limits<int>::max(), kept.increment);
        }
        increment = kept.increment;
        return std::min (kept.steps, limit);
    }

    // Writes the phase after each of up to `count` steps of `step` to `out` and returns how many
    // it took: exact runs inside a binade, each with the bits of single additions, and
    // `single (phase)` for any other step, which takes it or gives false to stop before it.
    template <typename Single>
    static int stepPhases (float& phase, float step, int count, float* out, KeptRun& kept, Single single) noexcept
    {
        int taken = 0;
        while (taken < count)
        {
            float increment = 0.0f;
            if (const int run = keptRun (kept, phase, step, count - taken, increment); run > 0)
            {
                runOfPhases (phase, increment, run, out + taken);
                phase = out[taken + run - 1];
                kept.phase = phase;
                kept.steps -= run;
                taken += run;
                continue;
            }
            if (! single (phase))
                break;
            out[taken++] = phase;
        }
        return taken;
    }

    // The tape's phases, stopping before a step that would reach 1 and wrap.
    static int phasesBelowOne (float& phase, float step, int count, float* out, KeptRun& kept) noexcept
    {
        return stepPhases (phase, step, count, out, kept,
                           [step] (float& p)
                           {
                               const float next = p + step;
                               if (next >= 1.0f)
                                   return false;
                               p = next;
                               return true;
                           });
    }

    // The tape section's filters, EQ and the compressor's envelope, one sample at a time. The
    // two band splits share one vector: the low split's sides in lanes 0 and 1, the high
    // split's in 2 and 3 (each state's own lanes 2 and 3 stay 0).
    struct Filters
    {
        Float4 highpassState, lowpassState, splits, splitCoefficients;
        float highpassCoefficient, lowpassCoefficient, attackCoefficient, releaseCoefficient, envelope;

        explicit Filters (const TextureFX& u) noexcept
            : highpassState (u.highpassState), lowpassState (u.lowpassState),
              splits (__builtin_shufflevector (u.lowSplitState, u.highSplitState, 0, 1, 4, 5)),
              splitCoefficients { u.lowSplitCoefficient, u.lowSplitCoefficient, u.highSplitCoefficient, u.highSplitCoefficient },
              highpassCoefficient (u.highpassCoefficient), lowpassCoefficient (u.lowpassCoefficient),
              attackCoefficient (u.attackCoefficient), releaseCoefficient (u.releaseCoefficient), envelope (u.envelope)
        {
        }

        // The sample in place through the filters and EQ; returns the envelope after it.
        [[gnu::always_inline]] inline float step (float& left, float& right, float low, float mid, float high) noexcept
        {
            filter (Float4 { left, right, 0.0f, 0.0f });
            const Float4 band = lowpassState;
            const Float4 lowSplitState = splits;
            const Float4 highSplitState = __builtin_shufflevector (splits, splits, 2, 3, 2, 3);
            const Float4 eq = lowSplitState * low + (highSplitState - lowSplitState) * mid + (band - highSplitState) * high;
            left = eq[0];
            right = eq[1];
            return follow (std::max (std::abs (eq[0]), std::abs (eq[1])));
        }

        // The low cut, the high cut (whose state is the band) and the band splits of a sample.
        [[gnu::always_inline]] inline void filter (Float4 out) noexcept
        {
            highpassState = Vector4::flush (highpassState + (out - highpassState) * highpassCoefficient);
            lowpassState = Vector4::flush (lowpassState + ((out - highpassState) - lowpassState) * lowpassCoefficient);
            splits = Vector4::flush (splits + (__builtin_shufflevector (lowpassState, lowpassState, 0, 1, 0, 1) - splits) * splitCoefficients);
        }

        // The envelope after a sample whose larger side reaches `peak`.
        [[gnu::always_inline]] inline float follow (float peak) noexcept
        {
            const float k = peak > envelope ? attackCoefficient : releaseCoefficient;
            envelope = FxMath::flush (k * envelope + (1.0f - k) * peak);
            return envelope;
        }

#if TEXTURE_GATHERS
        // The states as filterEight's chain lays them out, and back.
        [[gnu::always_inline]] inline __attribute__ ((target ("avx2"))) Float8 chain() const noexcept
        {
            return Vector8::join (__builtin_shufflevector (lowpassState, highpassState, 0, 1, 4, 5), splits);
        }

        [[gnu::always_inline]] inline __attribute__ ((target ("avx2"))) void takeChain (Float8 chain) noexcept
        {
            const Float4 states = Vector8::low (chain), zero {};
            // A mask rather than a shuffle with zeros, which can come out as a vmovq form that
            // valgrind cannot decode: the cost measurements run under it.
            lowpassState = (Float4) ((Int4) states & Int4 { -1, -1, 0, 0 });
            highpassState = __builtin_shufflevector (states, zero, 2, 3, 4, 5);
            splits = Vector8::high (chain);
        }
#endif

        void keep (TextureFX& u) const noexcept
        {
            u.highpassState = highpassState;
            u.lowpassState = lowpassState;
            const Int4 pairLanes { -1, -1, 0, 0 };
            u.lowSplitState = (Float4) ((Int4) splits & pairLanes);
            u.highSplitState = (Float4) ((Int4) __builtin_shufflevector (splits, splits, 2, 3, 2, 3) & pairLanes);
            u.envelope = envelope;
        }
    };

    // The compressor's gain targets for eight envelopes: the power where an envelope is over
    // the threshold, else 1.
    [[gnu::always_inline]] static inline Float8 compressorTargets (const TextureFX& u, Float8 e,
                                                                   const PowerConstants<Float8, Int8>& c = powerConstants<Float8, Int8>) noexcept
    {
        const float threshold = u.thresholdGain, exponent = u.compressorExponent;
        const Int8 over = (e > threshold) & (Int8 {} + (exponent != 0.0f ? -1 : 0));
        const Float8 power = gainPower<Float8, Int8> ((Float8) (((Int8) (e / threshold) & over) | ((Int8) c.one & ~over)), exponent, c);
        return (Float8) (((Int8) power & over) | ((Int8) c.one & ~over));
    }

    // The stretch's work past the glides: `level (k, n)` is level k at sample n, the same for
    // every n when `held`.
    template <typename Levels>
    [[gnu::always_inline]] static inline void insertWork (TextureFX& u, float* left, float* right, int count, bool held, Levels level) noexcept
    {
        const auto& s = u.settings;
        alignas (32) float tapeDelay[insertStretch], drop[insertStretch];
        alignas (32) float envelopes[insertStretch], gains[insertStretch];
        alignas (32) float hissTerm[2 * insertStretch], line[2 * insertStretch];

        // Which per-sample choices the stretch needs at all.
        bool tapeOff = false, anyBit8 = false, anyCrinkle = false, anyDropout = false, anyHiss = false;
        for (int n = 0; n < (held ? 1 : count); ++n)
        {
            tapeOff |= level (tapeOn, n) == 0.0f;
            anyBit8 |= level (bit8, n) != 0.0f;
            anyCrinkle |= level (crinkle, n) != 0.0f;
            anyDropout |= level (dropout, n) != 0.0f;
            anyHiss |= level (hiss, n) != 0.0f;
        }

        // Wow, flutter and hiss as worked out ahead.
        const float* const ahead = u.ahead.data();
        const int used = u.aheadUsed;
        const float* const wowPhase = ahead + wowPhaseAt + used;
        const float* const wowShape = ahead + wowShapeAt + used;
        const float* const flutterShape = ahead + flutterShapeAt + used;
        const float* const hissNoise = ahead + hissAt + 2 * used;
        const float dropoutDraw = ahead[segmentsAt + 4];
        const float sr = u.sampleRate;
        const float wowDepth = 5.0f * s.wow, flutterDepth = 0.7f * s.flutter;
        for (int n = 0; n < count; ++n)
            tapeDelay[n] = (9.0f + wowDepth * wowShape[n] + flutterDepth * flutterShape[n]) * sr * 0.001f;
        if (anyCrinkle)
            for (int n = 0; n < count; ++n)
            {
                float delayMs = 9.0f + wowDepth * wowShape[n] + flutterDepth * flutterShape[n];
                if (level (crinkle, n) != 0.0f)
                    delayMs += 3.0f * level (crinkle, n) * flutterShape[n] * std::sin (19.0f * wowPhase[n]);
                tapeDelay[n] = delayMs * sr * 0.001f;
            }
        if (anyDropout)
            for (int n = 0; n < count; ++n)
            {
                drop[n] = 1.0f;
                if (level (dropout, n) != 0.0f)
                {
                    const float dipBase = std::max (std::sin (pi * wowPhase[n]), 0.0f);
                    const float dip2 = dipBase * dipBase;
                    const float dip8 = dip2 * dip2 * dip2 * dip2;
                    drop[n] -= level (dropout, n) * dip8 * dip2 * dropoutDraw;
                }
            }
        // A hiss held at exactly 0 adds a zero: to a nonzero sample nothing, and a zero y gives
        // the tape the same output whatever its sign (see below), so the term is left out.
        if (anyHiss)
            for (int n = 0; n < count; ++n)
            {
                hissTerm[2 * n] = level (hiss, n) * hissNoise[2 * n] * 0.02f;
                hissTerm[2 * n + 1] = level (hiss, n) * hissNoise[2 * n + 1] * 0.02f;
            }

        // The tape line: each sample is written before its own read. Where every read reaches
        // back less than the line's fast reach short of a stretch, no read finds a later
        // sample's write: every pair is written first, then each read.
        const int tapeLength = u.tapeLine.size();
        const float reach = (float) (tapeLength - 1 - insertStretch);
        int outside = 0;
        for (int n = 0; n < count; ++n)
            outside |= (int) ! (tapeDelay[n] >= 0.0f) | (int) ! (tapeDelay[n] < reach);
        const int tapeIndex = u.tapeLine.writeIndex();
        if (outside == 0)
        {
            float* const tape = u.tapeLine.data();
            if (tapeIndex + count <= tapeLength)
            {
                float* __restrict pairs = tape + 2 * tapeIndex;
                for (int k = 0; k < count; ++k)
                {
                    pairs[2 * k] = left[k];
                    pairs[2 * k + 1] = right[k];
                }
            }
            else
                for (int done = 0, at = tapeIndex; done < count; at = 0)
                {
                    const int run = std::min (count - done, tapeLength - at);
                    for (int k = 0; k < run; ++k)
                    {
                        tape[2 * (at + k)] = left[done + k];
                        tape[2 * (at + k) + 1] = right[done + k];
                    }
                    done += run;
                }
            // Each read as DelayLine::tapAt and StereoDelayLine::read give it within the fast
            // reach, without the reach check: the taps eight samples at a time (the samples
            // past the stretch read from a zero delay and are not used), then the reads.
            alignas (32) int32_t newerTaps[insertStretch], olderTaps[insertStretch];
            alignas (32) float fractions[insertStretch];
            const int whole8 = (count + 7) & ~7;
            std::fill (tapeDelay + count, tapeDelay + whole8, 0.0f);
            const Int8 lanes { 0, 1, 2, 3, 4, 5, 6, 7 };
            for (int n = 0; n < whole8; n += 8)
            {
                Int8 at = tapeIndex + n + lanes;
                at -= (at >= tapeLength) & tapeLength;
                const Float8 delay = Vector8::load (tapeDelay + n);
                const Int8 whole = __builtin_convertvector (delay, Int8);
                Int8 newer = at - whole;
                newer += (newer < 0) & tapeLength;
                Int8 older = newer - 1;
                older += (older < 0) & tapeLength;
                std::memcpy (newerTaps + n, &newer, sizeof (newer));
                std::memcpy (olderTaps + n, &older, sizeof (older));
                Vector8::store (fractions + n, delay - __builtin_convertvector (whole, Float8));
            }
            int n = 0;
#if TEXTURE_GATHERS
            if (held && ! tapeOff && WideLoads::use())
                n = tapeEights (tape, newerTaps, olderTaps, fractions, count, level (drive, 0), line);
#endif
            for (; n < count; ++n)
            {
                const int newer = newerTaps[n], older = olderTaps[n];
                const float fraction = fractions[n];
                const Float4 b = pairAt (tape + 2 * newer);
                const Float4 o = pairAt (tape + 2 * older);
                Float4 read = (b + (o - b) * fraction) * level (drive, n);
                if (tapeOff && level (tapeOn, n) == 0.0f)
                    read = Float4 {};
                line[2 * n] = read[0];
                line[2 * n + 1] = read[1];
            }
            u.tapeLine.advance (count);
        }
        else
            for (int n = 0; n < count; ++n)
            {
                u.tapeLine.write (Float4 { left[n], right[n], 0.0f, 0.0f });
                Float4 read {};
                if (! tapeOff || level (tapeOn, n) != 0.0f)
                    read = u.tapeLine.read (u.tapeLine.tap (tapeDelay[n])) * level (drive, n);
                line[2 * n] = read[0];
                line[2 * n + 1] = read[1];
                u.tapeLine.advance();
            }
        // Whole vectors of eight: what lies past the stretch is not read.
        const int lanes = (2 * count + 7) & ~7;
        std::fill (line + 2 * count, line + lanes, 0.0f);
        saturate (line, lanes, false);

        // The tape's output over its input, all at once. A zero y, of either sign, gives
        // x + (y - x) t the same bits: y - x is -x for x != 0, and +0 or a zero of x's sign
        // otherwise, which added to x gives +0 either way; the 8-bit rounding turns both zeros
        // into +0.
        int lastLoud = count;  // one past the last sample with sound in; 0 for none
        while (lastLoud > 0 && Vector4::anyNonzero (Float4 { left[lastLoud - 1], right[lastLoud - 1], 0.0f, 0.0f }) == 0)
            --lastLoud;
        if (! tapeOff && ! anyBit8)
        {
            // Side by side, as the vector form below gives each lane.
            const auto mixIn = [&] (auto withHiss) __attribute__ ((always_inline))
            {
                for (int n = 0; n < count; ++n)
                {
                    const float dropped = anyDropout ? drop[n] : 1.0f;
                    float yl = line[2 * n] * level (norm, n) * dropped;
                    float yr = line[2 * n + 1] * level (norm, n) * dropped;
                    if constexpr (decltype (withHiss)::value)
                    {
                        yl += hissTerm[2 * n];
                        yr += hissTerm[2 * n + 1];
                    }
                    left[n] = left[n] + (yl - left[n]) * level (tapeOn, n);
                    right[n] = right[n] + (yr - right[n]) * level (tapeOn, n);
                }
            };
            if (anyHiss)
                mixIn (std::true_type {});
            else
                mixIn (std::false_type {});
        }
        else
            for (int n = 0; n < count; ++n)
            {
                const Float4 x { left[n], right[n], 0.0f, 0.0f };
                if (tapeOff && level (tapeOn, n) == 0.0f)
                    continue;
                const Float4 saturated { line[2 * n], line[2 * n + 1], 0.0f, 0.0f };
                Float4 y = saturated * level (norm, n) * (anyDropout ? drop[n] : 1.0f);
                if (anyHiss)
                    y += Float4 { hissTerm[2 * n], hissTerm[2 * n + 1], 0.0f, 0.0f };
                if (anyBit8 && level (bit8, n) != 0.0f)
                {
                    for (int side = 0; side < 2; ++side)
                    {
                        const float q = std::trunc (127.0f * y[side] + std::copysign (0.49999997f, y[side])) / 127.0f;
                        y[side] += (q - y[side]) * level (bit8, n);
                    }
                }
                const Float4 out = x + (y - x) * level (tapeOn, n);
                left[n] = out[0];
                right[n] = out[1];
            }

        // Filters, EQ and the compressor's envelope in sample order.
        settleChain (u, insertChainOwed);
        Filters filters (u);
        for (int n = 0; n < count; ++n)
            envelopes[n] = filters.step (left[n], right[n], level (low, n), level (mid, n), level (high, n));
        filters.keep (u);

        // The compressor: its powers eight at a time, where the envelope is over the threshold,
        // then its glide. The envelopes past the stretch are zeros and give 1.
        const int whole = (count + 7) & ~7;
        std::fill (envelopes + count, envelopes + whole, 0.0f);
        for (int n = 0; n < whole; n += 8)
            Vector8::store (gains + n, compressorTargets (u, Vector8::load (envelopes + n)));
        // The glide in order, its gains in place of the targets, then the scaling, which the
        // compiler can take in vectors.
        float compressorGain = u.compressorGain;
        for (int n = 0; n < count; ++n)
        {
            FxMath::follow (compressorGain, gains[n], 0.002f);
            gains[n] = compressorGain;
        }
        u.compressorGain = compressorGain;
        for (int n = 0; n < count; ++n)
        {
            const float scale = 1.0f + (gains[n] - 1.0f) * level (compression, n);
            left[n] *= scale;
            right[n] *= scale;
        }
        u.wetOut = {};
        u.quietTicks = lastLoud != 0 ? count - lastLoud : std::min (u.quietTicks + count, u.restLength);
        useTapeAhead (u, count);
    }

#if TEXTURE_GATHERS
    // Filters::filter for eight samples (sample k in lane k of `left` and `right`) as one chain
    // of eight lanes: the high cut's state (the band) in lanes 0 and 1, the low cut's in 2 and 3,
    // the band splits in 4 to 7. Step t takes the low cut of sample t, the high cut of sample
    // t - 1 and the splits of sample t - 2, each lane with its own filter's arithmetic, so one
    // step does the work of three dependent ones; the steps at either end leave the lanes of
    // samples outside the eight as they are. `rows` come out as the band's sides (0 and 1) and the
    // splits' (4 to 7) per sample, sample k in lane k.
    [[gnu::always_inline]] static inline __attribute__ ((target ("avx2"))) void filterEight (Float8& chain, Float8 coefficients, Float8 left,
                                                                                        Float8 right, Float8 (&rows)[8],
                                                                                        const EightConstants& constants) noexcept
    {
        // Sample k's pair at 2 + 2k, so that the values from 2t are samples t - 1 and t (and
        // later ones, in lanes that take the band instead), zeros around the eight.
        alignas (32) float pairs[32];
        const Float8 zero {};
        const Float8 low = __builtin_shufflevector (left, right, 0, 8, 1, 9, 4, 12, 5, 13);
        const Float8 high = __builtin_shufflevector (left, right, 2, 10, 3, 11, 6, 14, 7, 15);
        Vector8::store (pairs, zero);
        Vector8::store (pairs + 2, __builtin_shufflevector (low, high, 0, 1, 2, 3, 8, 9, 10, 11));
        Vector8::store (pairs + 10, __builtin_shufflevector (low, high, 4, 5, 6, 7, 12, 13, 14, 15));
        Vector8::store (pairs + 18, zero);
        Float8 after[10];  // the chain after each step
#pragma GCC unroll 10
        for (int t = 0; t < 10; ++t)
        {
            // The high cut takes its sample less the low cut's state after it, the low cut its
            // sample less an exact zero, the splits the band.
            const Float8 states = __builtin_shufflevector (chain, zero, 2, 3, 8, 9, 0, 1, 0, 1);
            const Float8 differences = Vector8::load (pairs + 2 * t) - states;
            const Float8 in = __builtin_shufflevector (differences, states, 0, 1, 2, 3, 12, 13, 14, 15);
            Float8 next = flushEight (chain + (in - chain) * coefficients, constants);
            if (t == 0)
                next = __builtin_shufflevector (chain, next, 0, 1, 10, 11, 4, 5, 6, 7);
            else if (t == 1)
                next = __builtin_shufflevector (chain, next, 8, 9, 10, 11, 4, 5, 6, 7);
            else if (t == 8)
                next = __builtin_shufflevector (chain, next, 8, 9, 2, 3, 12, 13, 14, 15);
            else if (t == 9)
                next = __builtin_shufflevector (chain, next, 0, 1, 2, 3, 12, 13, 14, 15);
            chain = next;
            after[t] = next;
        }
        // Sample k's band after step k + 1 and its splits after step k + 2, then turned.
        for (int k = 0; k < 8; ++k)
            rows[k] = __builtin_shufflevector (after[k + 1], after[k + 2], 0, 1, 2, 3, 12, 13, 14, 15);
        Vector8::transpose (rows);
    }

    // insertWork's held stretch for a tape that is on without crinkle, dropout or 8-bit, in one
    // pass over eights of samples: each eight's tape writes, taps and gathered reads,
    // saturation, mix, filters and envelope, then compressor. The same arithmetic on each value
    // as there, without a loop per step: the steps that cost per call at short blocks.
    __attribute__ ((target ("avx2"))) static void insertEights (TextureFX& u, float* left, float* right, int count) noexcept
    {
        // Each level as a row of eight, read where the unit keeps it.
        const auto held = [&u] (int k) __attribute__ ((target ("avx2"), always_inline)) { return Vector8::load (u.heldEights[k]); };
        const auto& s = u.settings;
        const float* const ahead = u.ahead.data();
        const int used = u.aheadUsed;
        const float* const wowShape = ahead + wowShapeAt + used;
        const float* const flutterShape = ahead + flutterShapeAt + used;
        const float* const hissNoise = ahead + hissAt + 2 * used;
        const float sr = u.sampleRate;
        const float wowDepth = 5.0f * s.wow, flutterDepth = 0.7f * s.flutter;
        const int tapeLength = u.tapeLine.size();
        const float reach = (float) (tapeLength - 1 - insertStretch);
        float* const tape = u.tapeLine.data();
        const bool anyHiss = u.heldLevels[hiss] != 0.0f;
        const Int8 lanes { 0, 1, 2, 3, 4, 5, 6, 7 };
        // The filter chain stays in the unit between calls, in filterEight's layout.
        if ((u.owed & insertChainOwed) == 0)
        {
            Vector8::store (u.insertChain, Filters (u).chain());
            u.owed |= insertChainOwed;
        }
        Float8 chain = Vector8::load (u.insertChain);
        const Float8 chainCoefficients = Vector8::load (u.insertChainCoefficients);
        // Filters::follow's envelope.
        float envelope = u.envelope;
        const float attack = u.attackCoefficient, release = u.releaseCoefficient;
        const auto follow = [&envelope, attack, release] (float peak) __attribute__ ((always_inline))
        {
            const float k = peak > envelope ? attack : release;
            envelope = FxMath::flush (k * envelope + (1.0f - k) * peak);
            return envelope;
        };
        float compressorGain = u.compressorGain;
        int lastLoud = 0;  // one past the last sample with sound in; 0 for none
        // Eight samples from `base`, or the last `m` (the lanes past them take zeros, read from a
        // zero delay, and are not used). Whole eights inline with m a constant.
        const auto eight = [&] (int base, int m) __attribute__ ((target ("avx2"), always_inline))
        {
            const EightConstants& constants = opaque (eightTable);
            const Int8 inside = lanes < m;
            alignas (32) float x[2][8] {};
            if (m == 8)
            {
                Vector8::store (x[0], Vector8::load (left + base));
                Vector8::store (x[1], Vector8::load (right + base));
            }
            else
                for (int k = 0; k < m; ++k)
                {
                    x[0][k] = left[base + k];
                    x[1][k] = right[base + k];
                }
            const Float8 xl = Vector8::load (x[0]), xr = Vector8::load (x[1]);
            if (const int loud = _mm256_movemask_ps ((__m256) (((((Int8) xl | (Int8) xr) & 0x7fffffff) != 0))); loud != 0)
                lastLoud = base + 32 - __builtin_clz ((unsigned) loud);

            Float8 delay = (constants.nine + wowDepth * Vector8::load (wowShape + base) + flutterDepth * Vector8::load (flutterShape + base)) * sr * constants.milli;
            delay = (Float8) ((Int8) delay & inside);
            Float8 readL, readR;
            const Int8 far = (Int8) (delay >= 0.0f) & (Int8) (delay < reach);
            if (_mm256_movemask_ps ((__m256) (far | ~inside)) == 0xff)
            {
                // Every pair written before any read: no read reaches a later sample's write.
                const int at0 = u.tapeLine.writeIndex();
                if (m == 8 && at0 + 8 <= tapeLength)
                {
                    const __m256 low = _mm256_unpacklo_ps ((__m256) xl, (__m256) xr), high = _mm256_unpackhi_ps ((__m256) xl, (__m256) xr);
                    _mm256_storeu_ps (tape + 2 * at0, _mm256_permute2f128_ps (low, high, 0x20));
                    _mm256_storeu_ps (tape + 2 * at0 + 8, _mm256_permute2f128_ps (low, high, 0x31));
                }
                else
                    for (int k = 0, at = at0; k < m; ++k, at = at + 1 == tapeLength ? 0 : at + 1)
                    {
                        tape[2 * at] = x[0][k];
                        tape[2 * at + 1] = x[1][k];
                    }
                Int8 at = at0 + lanes;
                at -= (at >= tapeLength) & tapeLength;
                const Int8 whole = __builtin_convertvector (delay, Int8);
                Int8 newer = at - whole;
                newer += (newer < 0) & tapeLength;
                Int8 older = newer - 1;
                older += (older < 0) & tapeLength;
                const Float8 fraction = delay - __builtin_convertvector (whole, Float8);
                const Float8 bl = (Float8) _mm256_i32gather_ps (tape, (__m256i) newer, 8);
                const Float8 br = (Float8) _mm256_i32gather_ps (tape + 1, (__m256i) newer, 8);
                const Float8 ol = (Float8) _mm256_i32gather_ps (tape, (__m256i) older, 8);
                const Float8 orr = (Float8) _mm256_i32gather_ps (tape + 1, (__m256i) older, 8);
                readL = (bl + (ol - bl) * fraction) * held (drive);
                readR = (br + (orr - br) * fraction) * held (drive);
                u.tapeLine.advance (m);
            }
            else
            {
                alignas (32) float r[2][8] {};
                for (int k = 0; k < m; ++k)
                {
                    u.tapeLine.write (Float4 { x[0][k], x[1][k], 0.0f, 0.0f });
                    const Float4 read = u.tapeLine.read (u.tapeLine.tap (delay[k])) * u.heldLevels[drive];
                    r[0][k] = read[0];
                    r[1][k] = read[1];
                    u.tapeLine.advance();
                }
                readL = Vector8::load (r[0]);
                readR = Vector8::load (r[1]);
            }

            // The tape's output over its input.
            Float8 yl = tanhEight (readL, constants) * held (norm), yr = tanhEight (readR, constants) * held (norm);
            if (anyHiss)
            {
                const Float8 a = Vector8::load (hissNoise + 2 * base), b = Vector8::load (hissNoise + 2 * base + 8);
                yl += held (hiss) * __builtin_shufflevector (a, b, 0, 2, 4, 6, 8, 10, 12, 14) * 0.02f;
                yr += held (hiss) * __builtin_shufflevector (a, b, 1, 3, 5, 7, 9, 11, 13, 15) * 0.02f;
            }
            const Float8 tapeL = xl + (yl - xl) * held (tapeOn), tapeR = xr + (yr - xr) * held (tapeOn);

            // Filters.step in three passes: the filters (a whole eight as one chain, fewer
            // samples in order with each sample's band and splits kept two samples to a vector,
            // as transposeFours lays them out); the EQ and the envelope's peaks eight at a time;
            // the envelope in order. The lanes past `m` hold zeros and are not used.
            alignas (32) float envelopes[8] {};
            // Each side's band, low split and high split.
            Float8 band[4], split[4];
            if (m == 8)
            {
                Float8 rows[8];
                filterEight (chain, chainCoefficients, tapeL, tapeR, rows, constants);
                band[0] = rows[0];
                band[1] = rows[1];
                split[0] = rows[4];
                split[1] = rows[5];
                split[2] = rows[6];
                split[3] = rows[7];
            }
            else
            {
                alignas (32) float out[2][8], bands[32] {}, splits[32] {};
                Vector8::store (out[0], tapeL);
                Vector8::store (out[1], tapeR);
                Filters filters (u);
                filters.takeChain (chain);
                for (int k = 0; k < m; ++k)
                {
                    filters.filter (Float4 { out[0][k], out[1][k], 0.0f, 0.0f });
                    Vector4::store (bands + 8 * (k % 4) + 4 * (k / 4), filters.lowpassState);
                    Vector4::store (splits + 8 * (k % 4) + 4 * (k / 4), filters.splits);
                }
                chain = filters.chain();
                transposeFours (Vector8::load (bands), Vector8::load (bands + 8), Vector8::load (bands + 16), Vector8::load (bands + 24), band);
                transposeFours (Vector8::load (splits), Vector8::load (splits + 8), Vector8::load (splits + 16), Vector8::load (splits + 24), split);
            }
            const Float8 eqL = split[0] * held (low) + (split[2] - split[0]) * held (mid) + (band[0] - split[2]) * held (high);
            const Float8 eqR = split[1] * held (low) + (split[3] - split[1]) * held (mid) + (band[1] - split[3]) * held (high);
            const Float8 absL = (Float8) ((Int8) eqL & constants.magnitude), absR = (Float8) ((Int8) eqR & constants.magnitude);
            alignas (32) float peaks[8];
            Vector8::store (peaks, absL < absR ? absR : absL);  // std::max's choice, lane by lane
#pragma GCC unroll 8
            for (int k = 0; k < m; ++k)
                envelopes[k] = follow (peaks[k]);
            // With every envelope at or below the threshold every target is 1, and a gain resting
            // at 1 stays there: the scale is exactly 1 and the compressor changes nothing.
            Float8 scaledL = eqL, scaledR = eqR;
            const Float8 e = Vector8::load (envelopes);
            if (compressorGain != 1.0f || _mm256_movemask_ps ((__m256) (e > u.thresholdGain)) != 0)
            {
                alignas (32) float gains[8];
                const Float8 targets = compressorTargets (u, e, opaque (powerConstants<Float8, Int8>));
                Vector8::store (gains, targets);
                // The gain's glide in order, then the scaling eight at a time. A whole eight takes
                // plain steps first, each what follow takes unless it lands; where none of them
                // would have landed (asked of all eight at once) they are follow's steps.
                bool stepped = false;
                if (m == 8)
                {
                    float steps[9];
                    steps[0] = compressorGain;
#pragma GCC unroll 8
                    for (int k = 0; k < 8; ++k)
                        steps[k + 1] = steps[k] + (gains[k] - steps[k]) * 0.002f;
                    const Float8 before = Vector8::load (steps), after = Vector8::load (steps + 1);
                    const Float8 gap = targets - after;
                    const Int8 lands = (after == before) | ((Float8) ((Int8) gap & constants.magnitude) < 1.0e-9f);
                    if (_mm256_movemask_ps ((__m256) lands) == 0)
                    {
                        Vector8::store (gains, after);
                        compressorGain = steps[8];
                        stepped = true;
                    }
                }
                if (! stepped)
#pragma GCC unroll 8
                    for (int k = 0; k < m; ++k)
                    {
                        FxMath::follow (compressorGain, gains[k], 0.002f);
                        gains[k] = compressorGain;
                    }
                const Float8 scale = 1.0f + (Vector8::load (gains) - 1.0f) * held (compression);
                scaledL = eqL * scale;
                scaledR = eqR * scale;
            }
            if (m == 8)
            {
                Vector8::store (left + base, scaledL);
                Vector8::store (right + base, scaledR);
            }
            else
                for (int k = 0; k < m; ++k)
                {
                    left[base + k] = scaledL[k];
                    right[base + k] = scaledR[k];
                }
        };
        int base = 0;
        for (; base + 8 <= count; base += 8)
            eight (base, 8);
        if (base < count)
            eight (base, count - base);
        Vector8::store (u.insertChain, chain);
        u.envelope = envelope;
        u.compressorGain = compressorGain;
        u.wetOut = {};
        u.quietTicks = lastLoud != 0 ? count - lastLoud : std::min (u.quietTicks + count, u.restLength);
        useTapeAhead (u, count);
    }
#endif

    // Where the insert keeps the tape's work ahead: the segments that hold over it (wow start and
    // end, flutter start and end, the dropout draw), then per sample the phases, the shapes, the
    // hiss's two sides and the generator's state after the sample's draws.
    static constexpr int segmentsAt = 0, wowPhaseAt = 8, flutterPhaseAt = wowPhaseAt + insertStretch,
                         wowShapeAt = flutterPhaseAt + insertStretch, flutterShapeAt = wowShapeAt + insertStretch,
                         hissAt = flutterShapeAt + insertStretch, randomAt = hissAt + 2 * insertStretch,
                         tapeAheadSize = randomAt + insertStretch;

    // The tape's wow, flutter and hiss for up to a stretch from where the unit stands: they run
    // whatever the sound and the settings, so any later call can take them. The work starts
    // with the sample on which a phase wraps, if one does, and ends before the next wrap, so the
    // segments hold over all of it. Between wraps the phases step in exact runs, the draws run
    // in a tight loop and each sample's shapes come from the segments.
    static void tapeAhead (TextureFX& u, int limit = insertStretch) noexcept
    {
        if ((u.owed & tapeOwed) != 0)
        {
            takeTapeAhead (u);
            u.owed &= (uint8_t) ~tapeOwed;
        }
        float* const ahead = u.ahead.data();
        float* const wowPhase = ahead + wowPhaseAt;
        float* const flutterPhase = ahead + flutterPhaseAt;
        alignas (32) int32_t draws[2 * insertStretch + 8];
        alignas (32) float uniform[2 * insertStretch + 8];

        float wow = u.wowPhase, flutter = u.flutterPhase;
        float wowStart = u.wowStart, wowEnd = u.wowEnd, flutterStart = u.flutterStart, flutterEnd = u.flutterEnd;
        float dropoutDraw = u.dropoutRandom;
        uint32_t random = u.random;
        int first = 0;
        const auto runs = [&] (int from)
        {
            float wowAhead = wow, flutterAhead = flutter;
            const int flutterSteps = phasesBelowOne (flutterAhead, u.flutterStep, limit - from, flutterPhase + from, u.flutterRun);
            return from + phasesBelowOne (wowAhead, u.wowStep, flutterSteps, wowPhase + from, u.wowRun);
        };
        int end = runs (0);
        if (end == 0)
        {
            // The sample on which a phase wraps.
            TapeSegments { wow, flutter, wowStart, wowEnd, flutterStart, flutterEnd, dropoutDraw }.step (u.wowStep, u.flutterStep, random);
            draws[0] = (int32_t) (Xorshift::next (random) >> 8);
            draws[1] = (int32_t) (Xorshift::next (random) >> 8);
            std::memcpy (ahead + randomAt, &random, sizeof (random));
            wowPhase[0] = wow;
            flutterPhase[0] = flutter;
            first = 1;
            end = runs (1);
        }
        int k = first;
        if (end - k >= 8)
        {
            // Four samples' eight draws side by side: each lane holds the generator eight steps
            // on from the lane before it took its step, so eight steps of every lane (looked up
            // where the processor gathers) give the next four samples' draws. The same states,
            // in another order.
            UInt8 states;
            for (int lane = 0; lane < 8; ++lane)
                states[lane] = Xorshift::next (random);
#if TEXTURE_GATHERS
            if (WideLoads::use())
                k = drawFoursLooked (states, draws, ahead + randomAt, k, end);
            else
#endif
                k = drawFours (states, draws, ahead + randomAt, k, end);
            random = states[7];
        }
        for (; k < end; ++k)
        {
            draws[2 * k] = (int32_t) (Xorshift::next (random) >> 8);
            draws[2 * k + 1] = (int32_t) (Xorshift::next (random) >> 8);
            std::memcpy (ahead + randomAt + k, &random, sizeof (random));
        }
        float* const segments = ahead + segmentsAt;
        segments[0] = wowStart;
        segments[1] = wowEnd;
        segments[2] = flutterStart;
        segments[3] = flutterEnd;
        segments[4] = dropoutDraw;
        for (int i = 0; i < end; ++i)
        {
            ahead[wowShapeAt + i] = smoothstep (wowStart, wowEnd, wowPhase[i]);
            ahead[flutterShapeAt + i] = smoothstep (flutterStart, flutterEnd, flutterPhase[i]);
        }

        // Each sample's two draws as Xorshift::uniform gives them, then the hiss in order.
        const int drawLanes = (2 * end + 7) & ~7;  // whole vectors: the draws past the work are zeros
        std::fill (draws + 2 * end, draws + drawLanes, 0);
        for (int i = 0; i < drawLanes; i += 8)
        {
            Int8 d;
            std::memcpy (&d, draws + i, sizeof (d));
            Vector8::store (uniform + i, 2.0f * (__builtin_convertvector (d, Float8) * (1.0f / 16777216.0f)) - 1.0f);
        }
        Float4 hissNoise = u.hissNoise;
        float* const hiss = ahead + hissAt;
#pragma GCC unroll 4
        for (int i = 0; i < end; ++i)
        {
            hissNoise += (pairAt (uniform + 2 * i) - hissNoise) * 0.12f;
            const Float2 pair = __builtin_shufflevector (hissNoise, hissNoise, 0, 1);
            std::memcpy (hiss + 2 * i, &pair, sizeof (pair));
        }
        u.aheadUsed = 0;
        u.aheadLength = end;
    }

    // The unit moved on by `count` samples of the tape's work ahead: its modulation stands at the
    // last of them, where it stays until something settles it.
    static void useTapeAhead (TextureFX& u, int count) noexcept
    {
        u.aheadUsed += count;
        u.owed |= tapeOwed;
    }

    // The tape's modulation taken from the work ahead, where the samples used so far left it.
    static void takeTapeAhead (TextureFX& u) noexcept
    {
        const float* const ahead = u.ahead.data();
        const int last = u.aheadUsed - 1;
        u.wowPhase = ahead[wowPhaseAt + last];
        u.flutterPhase = ahead[flutterPhaseAt + last];
        u.wowStart = ahead[segmentsAt];
        u.wowEnd = ahead[segmentsAt + 1];
        u.flutterStart = ahead[segmentsAt + 2];
        u.flutterEnd = ahead[segmentsAt + 3];
        u.dropoutRandom = ahead[segmentsAt + 4];
        u.hissNoise[0] = ahead[hissAt + 2 * last];
        u.hissNoise[1] = ahead[hissAt + 2 * last + 1];
        std::memcpy (&u.random, ahead + randomAt + last, sizeof (u.random));
    }

    // The state `which` owes, taken back into the unit's own fields.
    static void settleChain (TextureFX& u, Owed which) noexcept
    {
        if ((u.owed & which) == 0)
            return;
        if (which == insertChainOwed)
            takeInsertChain (u);
        else
            takeEchoChain (u);
        u.owed &= (uint8_t) ~which;
    }

    // Four values of a kept chain from `at` as two pair states: lanes 0 and 1, and lanes 2 and 3
    // moved down, each with zeros in lanes 2 and 3 as the unit keeps its pairs.
    static void pairsOf (const float* at, Float4& low, Float4& high) noexcept
    {
        const Int4 pairLanes { -1, -1, 0, 0 };
        Float4 v;
        std::memcpy (&v, at, sizeof (v));
        low = (Float4) ((Int4) v & pairLanes);
        high = (Float4) ((Int4) __builtin_shufflevector (v, v, 2, 3, 2, 3) & pairLanes);
    }

    // The filter states from where the eights keep them, as Filters::takeChain and keep lay them out.
    static void takeInsertChain (TextureFX& u) noexcept
    {
        pairsOf (u.insertChain, u.lowpassState, u.highpassState);
        pairsOf (u.insertChain + 4, u.lowSplitState, u.highSplitState);
    }

    // The damping and shimmer loop states from where the echoes' eights keep them (the blocker's
    // lanes 0 and 1 follow the damping unused).
    static void takeEchoChain (TextureFX& u) noexcept
    {
        Float4 unused;
        pairsOf (u.echoChain, u.dampState, u.shimmerFeedbackState);
        pairsOf (u.echoChain + 4, unused, u.shimmerDcState);
    }

    // tickBlock of a grain insert whose tape runs: rests as `run` takes them, the rest in
    // stretches, or sample by sample where a rest may begin.
    [[gnu::always_inline]] static inline void insertBlock (TextureFX& u, float* left, float* right, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples;)
        {
            if (u.resting)
            {
                const int count = silentRun (i, numSamples, [left, right] (int k) { return isExactlyZero ({ left[k], right[k] }); });
                u.restThroughSilence (count);
                i += count;
                if (i == numSamples)
                    break;
                u.resting = false;
            }
            // The stretch ends where the tape's work ahead does.
            const int waiting = u.aheadLength - u.aheadUsed;
            int count = std::min (numSamples - i, waiting > 0 ? waiting : insertStretch);
            if (insertStretchFits (u, count))
            {
                if (waiting == 0)
                {
                    // Work that ends where a block of this length would: one that starts inside
                    // a block (after a wrap) would otherwise split every block it ends in.
                    const int rest = numSamples - i;
                    tapeAhead (u, rest < insertStretch ? rest + (insertStretch - rest) / numSamples * numSamples : insertStretch);
                    count = std::min (count, u.aheadLength);
                }
                insertStretchOf (u, left + i, right + i, count);
                i += count;
            }
            else
            {
                u.process (left[i], right[i], nullptr);
                ++i;
            }
        }
    }

    // The send units' echoes go through in stretches of up to this many.
    static constexpr int echoStretch = longestStretch;

    // How many of `count` samples a send unit takes as one stretch (0: none). Every read of a
    // stretch must find what was written before it: the delay (all along its glide), the
    // shimmer's taps and the all-passes all reach back further than the stretch (what the
    // settings allow is worked out with the coefficients). No rest check may fall inside it.
    // The stretch ends where the shimmer's work ahead does; with none waiting it is worked out
    // for a whole stretch when `far`, else for this one only (shifts that move every call would
    // waste the rest).
    static int echoStretchLength (TextureFX& u, int count, bool far) noexcept
    {
        const int n = std::min (count, u.echoReach);
        if (n < 8 || u.quietTicks + n >= u.restLength)
            return 0;
        if (! (u.delaySamples >= (float) (n + 2) && u.delaySamples < 0.5f * (float) u.delayLine.size()))
            return 0;
        if (u.aheadUsed == u.aheadLength)
            shimmerAhead (u, far ? echoStretch : n);
        return std::min (n, u.aheadLength - u.aheadUsed);
    }

    // Where a send unit keeps the shimmer's work ahead, per sample: each voice's phase and raised
    // cosine, and each of the four taps' newer and older index and fraction.
    static constexpr int phasesAt = 0, fadesAt = phasesAt + 2 * echoStretch, newerAt = fadesAt + 2 * echoStretch,
                         olderAt = newerAt + 4 * echoStretch, fractionsAt = olderAt + 4 * echoStretch,
                         shimmerAheadSize = fractionsAt + 4 * echoStretch;

    // The shimmer's phases, fades and taps for `count` samples from where the unit stands: they
    // depend on its shifts and the line's write index alone.
    static void shimmerAhead (TextureFX& u, int count) noexcept
    {
        float* const ahead = u.ahead.data();
        const int shimmerLength = u.shimmerLine.size();
        const int shimmerIndex0 = u.shimmerLine.writeIndex();
        // Each voice's phases and raised cosines first. Whole vectors of eight from here on: the
        // samples past the stretch take phase 0 and are not used.
        float* const phase[2] = { ahead + phasesAt, ahead + phasesAt + echoStretch };
        const int whole8 = (count + 7) & ~7;
        for (int voice = 0; voice < 2; ++voice)
        {
            float at = u.shimmerPhase[voice];
            shimmerPhases (at, u.shimmerStep[voice], count, phase[voice], u.shimmerRun[voice]);
            std::fill (phase[voice] + count, phase[voice] + whole8, 0.0f);
            for (int n = 0; n < whole8; n += 8)
                Vector8::store (ahead + fadesAt + voice * echoStretch + n, raisedCosine (Vector8::load (phase[voice] + n)));
        }
        // The four taps as the line gives them at each sample's write index (all within its
        // fast reach: the window is short of a third of the line), eight samples at a time
        // with shimmerTapDelays's arithmetic.
        // A voice's phases lie in [0, 1): its first tap needs neither the half nor the wrap
        // (adding 0 could only turn -0 into 0, which gives the same delay).
        const Int8 sampleLanes { 0, 1, 2, 3, 4, 5, 6, 7 };
        const float window = u.shimmerWindow;
        for (int n = 0; n < whole8; n += 8)
        {
            Int8 index = shimmerIndex0 + n + sampleLanes;
            index -= (index >= shimmerLength) & shimmerLength;
            for (int tap = 0; tap < 4; ++tap)
            {
                Float8 tapPhase = Vector8::load (phase[tap / 2] + n);
                if (tap % 2 != 0)
                {
                    tapPhase += 0.5f;
                    tapPhase -= (Float8) ((Int8) (tapPhase >= 1.0f) & (Int8) (Float8 {} + 1.0f));
                }
                const Float8 delay = (tapPhase + 1.0f) * window;
                const Int8 whole = __builtin_convertvector (delay, Int8);
                // Each index less than 0 wraps by the line's length: as unsigned numbers the
                // smaller of it and it plus the length.
                const auto wrapped = [shimmerLength] (Int8 at)
                {
                    const UInt8 a = (UInt8) at, b = (UInt8) (at + shimmerLength);
                    return (Int8) (a < b ? a : b);
                };
                const Int8 newer = wrapped (index - whole);
                const Int8 older = wrapped (newer - 1);
                std::memcpy (ahead + newerAt + tap * echoStretch + n, &newer, sizeof (newer));
                std::memcpy (ahead + olderAt + tap * echoStretch + n, &older, sizeof (older));
                Vector8::store (ahead + fractionsAt + tap * echoStretch + n, delay - __builtin_convertvector (whole, Float8));
            }
        }
        u.aheadUsed = 0;
        u.aheadLength = count;
    }

    // `count` all-pass steps of one line at once: `count` is at most the line's length, so
    // every step reads what was stored before the stretch, and the steps are independent.
    static void allpassRun (DelayLine& line, const float* __restrict x, float* __restrict out, int count, float a) noexcept
    {
        float* __restrict buffer = line.data();
        const int length = line.size();
        for (int done = 0, at = line.writeIndex(); done < count; at = 0)
        {
            const int run = std::min (count - done, length - at);
            for (int k = 0; k < run; ++k)
            {
                const float v = buffer[at + k] - a * x[done + k];
                out[done + k] = v;
                buffer[at + k] = FxMath::flush (a * v + x[done + k]);
            }
            done += run;
        }
        line.advance (count);
    }

    // allpassRun on two lines at once, in one loop while neither wraps inside the stretch.
    static void allpassRuns (DelayLine& first, DelayLine& second, const float* __restrict x1, const float* __restrict x2,
                             float* __restrict out1, float* __restrict out2, int count, float a) noexcept
    {
        const int at1 = first.writeIndex(), at2 = second.writeIndex();
        if (at1 + count > first.size() || at2 + count > second.size())
        {
            allpassRun (first, x1, out1, count, a);
            allpassRun (second, x2, out2, count, a);
            return;
        }
        float* __restrict b1 = first.data() + at1;
        float* __restrict b2 = second.data() + at2;
        for (int k = 0; k < count; ++k)
        {
            const float v1 = b1[k] - a * x1[k];
            const float v2 = b2[k] - a * x2[k];
            out1[k] = v1;
            out2[k] = v2;
            b1[k] = FxMath::flush (a * v1 + x1[k]);
            b2[k] = FxMath::flush (a * v2 + x2[k]);
        }
        first.advance (count);
        second.advance (count);
    }

    // Lanes `from` and `from + 1` of each four of `lines` written as `count` pairs from the
    // line's write index on, which then moves past them (count <= length).
    static void writePairs (StereoDelayLine& line, const float* __restrict lines, int from, int count) noexcept
    {
        float* __restrict buffer = line.data();
        const int length = line.size();
        for (int done = 0, at = line.writeIndex(); done < count; at = 0)
        {
            const int run = std::min (count - done, length - at);
            for (int k = 0; k < run; ++k)
            {
                buffer[2 * (at + k)] = lines[4 * (done + k) + from];
                buffer[2 * (at + k) + 1] = lines[4 * (done + k) + from + 1];
            }
            done += run;
        }
        line.advance (count);
    }

    // A shimmer voice's phases, wrapped as advanceShimmerPhases wraps them.
    static void shimmerPhases (float& phase, float step, int count, float* out, KeptRun& kept) noexcept
    {
        stepPhases (phase, step, count, out, kept,
                    [step] (float& p)
                    {
                        p = wrapShimmerPhase (p + step);
                        return true;
                    });
    }

    // Samples [0, count) of a send unit's echoes, with the arithmetic of `process`: the glides,
    // the delay's reads (one fixed tap moving along the line while the delay time holds), the
    // shimmer's reads in sample order, each all-pass line over the whole stretch, the damping
    // and shimmer loop filters in order, the saturation of every line input at once, and the
    // writes.
    [[gnu::always_inline]] static inline void echoStretchOf (TextureFX& u, const float* left, const float* right, const float* shimmerLeft,
                                                              const float* shimmerRight, float* wetLeft, float* wetRight, int count) noexcept
    {
        if (u.glidesMoving)
        {
            alignas (32) float feedback[echoStretch], delayLevel[echoStretch], shimmerLevel[echoStretch];
            int n = 0;
            for (; n < count && u.glidesMoving; ++n)
            {
                for (int i = 0; i < numGlides; ++i)
                    FxMath::follow (u.glide[i], u.glideTarget[i], u.glideCoefficient[i]);
                u.glidesMoving = ! u.glidesLanded();
                u.deriveGlideDependents();
                feedback[n] = u.glide[feedbackLevel];
                delayLevel[n] = u.glide[Glide::delayLevel];
                shimmerLevel[n] = u.glide[Glide::shimmerLevel];
            }
            for (; n < count; ++n)
            {
                feedback[n] = u.glide[feedbackLevel];
                delayLevel[n] = u.glide[Glide::delayLevel];
                shimmerLevel[n] = u.glide[Glide::shimmerLevel];
            }
            echoWork (u, left, right, shimmerLeft, shimmerRight, wetLeft, wetRight, count, [&] (int k) { return feedback[k]; },
                    [&] (int k) { return delayLevel[k]; }, [&] (int k) { return shimmerLevel[k]; });
            return;
        }
#if TEXTURE_GATHERS
        // Held levels and a held delay time: whole eights in one pass, the rest as below.
        if (u.delayTimeSmoothed == (double) u.settings.delayTime && WideLoads::use())
        {
            const int eights = count & ~7;
            echoEights (u, left, right, shimmerLeft, shimmerRight, wetLeft, wetRight, eights);
            if (eights == count)
                return;
            left += eights;
            right += eights;
            shimmerLeft = shimmerLeft != nullptr ? shimmerLeft + eights : nullptr;
            shimmerRight = shimmerRight != nullptr ? shimmerRight + eights : nullptr;
            wetLeft += eights;
            wetRight += eights;
            count -= eights;
        }
#endif
        const float feedback = u.glide[feedbackLevel], delayLevel = u.glide[Glide::delayLevel], shimmerLevel = u.glide[Glide::shimmerLevel];
        echoWork (u, left, right, shimmerLeft, shimmerRight, wetLeft, wetRight, count, [feedback] (int) { return feedback; },
                [delayLevel] (int) { return delayLevel; }, [shimmerLevel] (int) { return shimmerLevel; });
    }

    // The stretch's work past the glides: `feedback (n)`, `delayLevel (n)` and `shimmerLevel (n)`
    // give sample n's levels.
    template <typename Feedback, typename DelayLevel, typename ShimmerLevel>
    [[gnu::always_inline]] static inline void echoWork (TextureFX& u, const float* left, const float* right, const float* shimmerLeft,
                                                       const float* shimmerRight, float* wetLeft, float* wetRight, int count,
                                                       Feedback feedback, DelayLevel delayLevel, ShimmerLevel shimmerLevel) noexcept
    {
        const auto& s = u.settings;
        alignas (32) float reads[4 * echoStretch], lines[4 * echoStretch];  // per sample the echo's pair, then the shimmer's
        alignas (32) float voiced[2][echoStretch], half[2][echoStretch], diffused[2][echoStretch];

        // The delay's reads. While its time holds the tap keeps its fraction and moves one pair
        // per sample: each read interpolates two neighbouring pairs of one run of the line.
        const int delayLength = u.delayLine.size();
        const float* const delayData = u.delayLine.data();
        if (u.delayTimeSmoothed == (double) s.delayTime)
        {
            const auto tap = u.delayLine.tap (u.delaySamples);  // the first sample's
            alignas (32) float copied[2 * (echoStretch + 1)];
            const float* pairs = delayData + 2 * tap.older;
            if (tap.older + count + 1 > delayLength)
            {
                for (int done = 0, at = tap.older; done < count + 1; at = 0)
                {
                    const int run = std::min (count + 1 - done, delayLength - at);
                    std::memcpy (copied + 2 * done, delayData + 2 * at, sizeof (float) * (size_t) (2 * run));
                    done += run;
                }
                pairs = copied;
            }
            const float fraction = tap.fraction;
            for (int n = 0; n < count; ++n)
                for (int side = 0; side < 2; ++side)
                {
                    const float b = pairs[2 * (n + 1) + side];
                    reads[4 * n + side] = b + (pairs[2 * n + side] - b) * fraction;
                }
        }
        else
        {
            int delayIndex = u.delayLine.writeIndex();
            for (int n = 0; n < count; ++n)
            {
                if (u.delayTimeSmoothed != (double) s.delayTime)
                {
                    FxMath::follow (u.delayTimeSmoothed, (double) s.delayTime, u.delayTimeCoefficient);
                    u.deriveDelaySamples();
                }
                const auto tap = DelayLine::tapAt (delayIndex, delayLength, (float) (delayLength - 1), u.delaySamples);
                const float* b = delayData + 2 * tap.newer;
                const float* o = delayData + 2 * tap.older;
                reads[4 * n] = b[0] + (o[0] - b[0]) * tap.fraction;
                reads[4 * n + 1] = b[1] + (o[1] - b[1]) * tap.fraction;
                delayIndex = delayIndex + 1 == delayLength ? 0 : delayIndex + 1;
            }
        }

        // The shimmer's reads in sample order, at the taps and with the fades worked out ahead.
        const int shimmerLength = u.shimmerLine.size();
        const int shimmerIndex0 = u.shimmerLine.writeIndex();
        const float* const shimmerData = u.shimmerLine.data();
        const float level2 = s.dual ? s.voice2 : 0.0f;
        const float* const ahead = u.ahead.data() + u.aheadUsed;
        const float* const fade = ahead + fadesAt;
        const auto whole = [ahead] (int at)
        {
            int32_t value;
            std::memcpy (&value, ahead + at, sizeof (value));
            return value;
        };
        int first = 0;
#if TEXTURE_GATHERS
        if (WideLoads::use())
            first = shimmerEights (shimmerData, ahead + newerAt, ahead + olderAt, ahead + fractionsAt, fade, echoStretch, count, level2,
                                   voiced[0], voiced[1]);
#endif
        for (int n = first; n < count; ++n)
        {
            const Float4 v = shimmerMixAt (
                shimmerData, [&] (int tap) { return whole (newerAt + tap * echoStretch + n); },
                [&] (int tap) { return whole (olderAt + tap * echoStretch + n); },
                [&] (int tap) { return ahead[fractionsAt + tap * echoStretch + n]; },
                Float4 { fade[n], fade[n], fade[echoStretch + n], fade[echoStretch + n] }, level2);
            voiced[0][n] = v[0];
            voiced[1][n] = v[1];
        }
        u.shimmerPhase[0] = ahead[phasesAt + count - 1];
        u.shimmerPhase[1] = ahead[phasesAt + echoStretch + count - 1];
        u.aheadUsed += count;

        // The all-passes, each line over the whole stretch: 9 then 12.7 ms on the left, 16.4
        // then 20.1 ms on the right.
        const float a = 0.7f * s.diffusion;
        allpassRuns (u.diffusers[0], u.diffusers[2], voiced[0], voiced[1], half[0], half[1], count, a);
        allpassRuns (u.diffusers[1], u.diffusers[3], half[0], half[1], diffused[0], diffused[1], count, a);
        for (int n = 0; n < count; ++n)
        {
            reads[4 * n + 2] = diffused[0][n];
            reads[4 * n + 3] = diffused[1][n];
        }

        // The damping and the shimmer loop's filters in order, into the four line inputs. The
        // damping rides in lanes 0 and 1 beside the loop's low-pass in 2 and 3, the loop's DC
        // blocker in lanes 2 and 3 of its own (its lanes 0 and 1 follow the damping unused).
        settleChain (u, echoChainOwed);
        const Int4 pairLanes { -1, -1, 0, 0 };
        Float4 filters = __builtin_shufflevector (u.dampState, u.shimmerFeedbackState, 0, 1, 4, 5);
        Float4 shimmerDcState = __builtin_shufflevector (u.shimmerDcState, u.shimmerDcState, 0, 1, 0, 1);
        const Float4 filterCoefficients { u.cutoffCoefficient, u.cutoffCoefficient, 0.15f, 0.15f };
        for (int n = 0; n < count; ++n)
        {
            const Float4 x { left[n], right[n], 0.0f, 0.0f };
            filters = Vector4::flush (filters + (Vector4::load (reads + 4 * n) - filters) * filterCoefficients);
            shimmerDcState = Vector4::flush (shimmerDcState + (filters - shimmerDcState) * u.dcBlockCoefficient);
            const Float4 delayIn = __builtin_shufflevector (filters, filters, 1, 0, 3, 2) * feedback (n) + x;
            const Float4 loop = filters - shimmerDcState;
            const Float4 source = shimmerLeft != nullptr ? Float4 { shimmerLeft[n], shimmerRight[n], 0.0f, 0.0f } : x;
            const Float4 shimmerIn = __builtin_shufflevector (loop, loop, 3, 2, 1, 0) * u.shimmerFeedbackGain + source;
            Vector4::store (lines + 4 * n, __builtin_shufflevector (delayIn, shimmerIn, 0, 1, 4, 5));
        }
        u.dampState = (Float4) ((Int4) filters & pairLanes);
        u.shimmerFeedbackState = (Float4) ((Int4) __builtin_shufflevector (filters, filters, 2, 3, 2, 3) & pairLanes);
        u.shimmerDcState = (Float4) ((Int4) __builtin_shufflevector (shimmerDcState, shimmerDcState, 2, 3, 2, 3) & pairLanes);
        // Whole vectors of eight: the lines hold room for them, and what lies past the stretch
        // is not read.
        const int lanes = (4 * count + 7) & ~7;
        std::fill (lines + 4 * count, lines + lanes, 0.0f);
        saturate (lines, lanes, true);

        // The writes and the wet output.
        if (u.delayLine.writeIndex() + count <= delayLength && shimmerIndex0 + count <= shimmerLength)
        {
            float* __restrict delayPairs = u.delayLine.data() + 2 * u.delayLine.writeIndex();
            float* __restrict shimmerPairs = u.shimmerLine.data() + 2 * shimmerIndex0;
            for (int n = 0; n < count; ++n)
            {
                delayPairs[2 * n] = lines[4 * n];
                delayPairs[2 * n + 1] = lines[4 * n + 1];
                shimmerPairs[2 * n] = lines[4 * n + 2];
                shimmerPairs[2 * n + 1] = lines[4 * n + 3];
            }
            u.delayLine.advance (count);
            u.shimmerLine.advance (count);
        }
        else
        {
            writePairs (u.delayLine, lines, 0, count);
            writePairs (u.shimmerLine, lines, 2, count);
        }
        for (int n = 0; n < count; ++n)
        {
            wetLeft[n] = reads[4 * n] * delayLevel (n) + reads[4 * n + 2] * shimmerLevel (n) * 0.5f;
            wetRight[n] = reads[4 * n + 1] * delayLevel (n) + reads[4 * n + 3] * shimmerLevel (n) * 0.5f;
        }
        // The last sample that put sound in: its input, a line input, a shimmer read or an
        // all-pass's input or output.
        int lastLoud = count;  // one past it; 0 for none
        for (; lastLoud > 0; --lastLoud)
        {
            const int n = lastLoud - 1;
            const Float4 pair { voiced[0][n], voiced[1][n], half[0][n], half[1][n] };
            const Float4 more { diffused[0][n], diffused[1][n], left[n], right[n] };
            if ((Vector4::anyNonzero (pair) | Vector4::anyNonzero (more) | Vector4::anyNonzero (Vector4::load (lines + 4 * n))) != 0)
                break;
        }
        u.wetOut = { wetLeft[count - 1], wetRight[count - 1] };
        u.quietTicks = lastLoud != 0 ? count - lastLoud : std::min (u.quietTicks + count, u.restLength);
    }

#if TEXTURE_GATHERS
    // echoWork for held levels and a held delay time over whole eights of samples (count a
    // multiple of 8), in one pass: per eight the delay's and the shimmer's reads, both
    // all-passes, the filters in order, the saturation, the writes and the wet output. Each
    // value takes echoWork's arithmetic; only the loops differ, and short blocks no longer pay
    // a dozen loops' set-up per call.
    __attribute__ ((target ("avx2"), noinline)) static void echoEights (TextureFX& u, const float* left, const float* right, const float* shimmerLeft,
                                                             const float* shimmerRight, float* wetLeft, float* wetRight, int count) noexcept
    {
        const auto& s = u.settings;
        const float feedback = u.glide[feedbackLevel], delayLevel = u.glide[Glide::delayLevel], shimmerLevel = u.glide[Glide::shimmerLevel];
        const auto tap = u.delayLine.tap (u.delaySamples);  // the first sample's; it moves one pair per sample
        const Float8 fraction = Float8 {} + tap.fraction;
        const float level2 = s.dual ? s.voice2 : 0.0f;
        const float* const ahead = u.ahead.data() + u.aheadUsed;
        const float a = 0.7f * s.diffusion;
        // The damping in lanes 0 and 1 beside the loop's low-pass in 2 and 3, then the loop's DC
        // blocker (its lanes 4 and 5 follow the damping unused). The chain stays in the unit
        // between calls.
        if ((u.owed & echoChainOwed) == 0)
        {
            Vector8::store (u.echoChain, Vector8::join (__builtin_shufflevector (u.dampState, u.shimmerFeedbackState, 0, 1, 4, 5),
                                                        __builtin_shufflevector (u.shimmerDcState, u.shimmerDcState, 0, 1, 0, 1)));
            u.owed |= echoChainOwed;
        }
        Float8 chain = Vector8::load (u.echoChain);
        const float shimmerGain = u.shimmerFeedbackGain;
        const Float8 chainCoefficients = Vector8::load (u.echoChainCoefficients);
        int lastLoud = 0;  // one past the last sample that put sound in; 0 for none

        // Every line's samples, length and write index held here for the stretch: the stores
        // into the lines would otherwise make each index be read again. The lines take the
        // indices back at the end.
        struct Ring
        {
            float* data;
            int length, at;
        };
        const auto ring = [] (auto& line) { return Ring { line.data(), line.size(), line.writeIndex() }; };
        Ring diffuser[4] = { ring (u.diffusers[0]), ring (u.diffusers[1]), ring (u.diffusers[2]), ring (u.diffusers[3]) };
        Ring echo = ring (u.delayLine), shimmer = ring (u.shimmerLine);
        int older = tap.older;  // the first read's older pair

        // One all-pass step of eight samples, as allpassRun takes them.
        // Eights known to stay short of every line's end (`checked` false) step their indices
        // without a test; the loop below sets an index at a line's end back to its start.
        const auto allpass = [a] (Ring& line, Float8 x, auto checked) __attribute__ ((target ("avx2"), always_inline))
        {
            if (! decltype (checked)::value || line.at + 8 <= line.length)
            {
                const Float8 v = Vector8::load (line.data + line.at) - a * x;
                Vector8::store (line.data + line.at, Vector8::flush (a * v + x));
                line.at = decltype (checked)::value && line.at + 8 == line.length ? 0 : line.at + 8;
                return v;
            }
            alignas (32) float in[8], out[8];
            Vector8::store (in, x);
            for (int k = 0; k < 8; ++k)
            {
                out[k] = line.data[line.at] - a * in[k];
                line.data[line.at] = FxMath::flush (a * out[k] + in[k]);
                line.at = line.at + 1 == line.length ? 0 : line.at + 1;
            }
            return Vector8::load (out);
        };
        // Eight pairs at the write index: samples 0 to 3 in `first`, 4 to 7 in `second`.
        const auto write = [] (Ring& line, Float8 first, Float8 second, auto checked) __attribute__ ((target ("avx2"), always_inline))
        {
            if (! decltype (checked)::value || line.at + 8 <= line.length)
            {
                Vector8::store (line.data + 2 * line.at, first);
                Vector8::store (line.data + 2 * line.at + 8, second);
                line.at = decltype (checked)::value && line.at + 8 == line.length ? 0 : line.at + 8;
                return;
            }
            alignas (32) float pairs[16];
            Vector8::store (pairs, first);
            Vector8::store (pairs + 8, second);
            for (int k = 0; k < 8; ++k)
            {
                line.data[2 * line.at] = pairs[2 * k];
                line.data[2 * line.at + 1] = pairs[2 * k + 1];
                line.at = line.at + 1 == line.length ? 0 : line.at + 1;
            }
        };

        const auto eight = [&] (int base, auto checked) __attribute__ ((target ("avx2"), always_inline))
        {
            // The delay's reads: the older pair of sample n at older + n, its newer one on,
            // interleaved (left, right, left, ...).
            alignas (32) float wrapped[18];
            const float* pairs = echo.data + 2 * older;
            if (decltype (checked)::value && older + 9 > echo.length)
            {
                for (int k = 0, at = older; k < 9; ++k, at = at + 1 == echo.length ? 0 : at + 1)
                {
                    wrapped[2 * k] = echo.data[2 * at];
                    wrapped[2 * k + 1] = echo.data[2 * at + 1];
                }
                pairs = wrapped;
            }
            older = decltype (checked)::value && older + 8 >= echo.length ? older + 8 - echo.length : older + 8;
            const Float8 newer0 = Vector8::load (pairs + 2), newer1 = Vector8::load (pairs + 10);
            const Float8 read0 = newer0 + (Vector8::load (pairs) - newer0) * fraction;
            const Float8 read1 = newer1 + (Vector8::load (pairs + 8) - newer1) * fraction;
            const Float8 echoL = __builtin_shufflevector (read0, read1, 0, 2, 4, 6, 8, 10, 12, 14);
            const Float8 echoR = __builtin_shufflevector (read0, read1, 1, 3, 5, 7, 9, 11, 13, 15);

            // The shimmer's reads and the all-passes: 9 then 12.7 ms on the left, 16.4 then
            // 20.1 ms on the right.
            __m256 voicedL, voicedR;
            shimmerEight (shimmer.data, ahead + newerAt, ahead + olderAt, ahead + fractionsAt, ahead + fadesAt, echoStretch, base, level2,
                          voicedL, voicedR);
            const Float8 halfL = allpass (diffuser[0], (Float8) voicedL, checked), halfR = allpass (diffuser[2], (Float8) voicedR, checked);
            const Float8 diffusedL = allpass (diffuser[1], halfL, checked), diffusedR = allpass (diffuser[3], halfR, checked);

            // The filters in order, on each sample's reads (echo pair, then shimmer pair); the
            // states after each sample kept in the same layout.
            Float8 reads[4];
            transposeFours (echoL, echoR, diffusedL, diffusedR, reads);
            // Both filters as one chain of eight lanes: step t takes the filters of sample t and
            // the DC blocker of sample t - 1, each lane with its own arithmetic; the steps at
            // either end leave the lanes of samples outside the eight as they are.
            Float8 after[9];  // the chain after each step
#pragma GCC unroll 9
            for (int t = 0; t < 9; ++t)
            {
                const Float4 read = t == 8 ? Float4 {} : t < 4 ? Vector8::low (reads[t % 4]) : Vector8::high (reads[t % 4]);
                Float8 next = Vector8::flush (chain + (Vector8::join (read, Vector8::low (chain)) - chain) * chainCoefficients);
                if (t == 0)
                    next = __builtin_shufflevector (next, chain, 0, 1, 2, 3, 12, 13, 14, 15);
                else if (t == 8)
                    next = __builtin_shufflevector (chain, next, 0, 1, 2, 3, 12, 13, 14, 15);
                chain = next;
                after[t] = next;
            }
            // Each sample's filters and blocker, two samples to a vector as the reads are laid out.
            Float8 filtered[4], blocked[4];
            for (int j = 0; j < 4; ++j)
            {
                filtered[j] = Vector8::join (Vector8::low (after[j]), Vector8::low (after[j + 4]));
                blocked[j] = Vector8::join (Vector8::high (after[j + 1]), Vector8::high (after[j + 5]));
            }

            // The line inputs from the states: the damped echo crossed to the other side times
            // the feedback, plus the input; the shimmer loop (low-pass less DC) crossed over
            // times its gain, plus the shimmer's source. Then saturated.
            const Float8 xl = Vector8::load (left + base), xr = Vector8::load (right + base);
            Float8 inputs[4];
            if (shimmerLeft != nullptr)
                transposeFours (xl, xr, Vector8::load (shimmerLeft + base), Vector8::load (shimmerRight + base), inputs);
            else
                transposeFours (xl, xr, xl, xr, inputs);
            Float8 saturated[4];
            for (int j = 0; j < 4; ++j)
            {
                const Float8 f = filtered[j];
                const Float8 echoes = f * feedback, loop = (f - blocked[j]) * shimmerGain;
                const Float8 crossed = __builtin_shufflevector (echoes, loop, 1, 0, 11, 10, 5, 4, 15, 14);
                saturated[j] = Vector8::flush (Vector8::tanh (crossed + inputs[j]));
            }

            // The writes: samples 0 to 3 from the vectors' low halves, 4 to 7 from the high.
            const Float8 echo01 = __builtin_shufflevector (saturated[0], saturated[1], 0, 1, 8, 9, 4, 5, 12, 13);
            const Float8 echo23 = __builtin_shufflevector (saturated[2], saturated[3], 0, 1, 8, 9, 4, 5, 12, 13);
            const Float8 shimmer01 = __builtin_shufflevector (saturated[0], saturated[1], 2, 3, 10, 11, 6, 7, 14, 15);
            const Float8 shimmer23 = __builtin_shufflevector (saturated[2], saturated[3], 2, 3, 10, 11, 6, 7, 14, 15);
            write (echo, __builtin_shufflevector (echo01, echo23, 0, 1, 2, 3, 8, 9, 10, 11),
                   __builtin_shufflevector (echo01, echo23, 4, 5, 6, 7, 12, 13, 14, 15), checked);
            write (shimmer, __builtin_shufflevector (shimmer01, shimmer23, 0, 1, 2, 3, 8, 9, 10, 11),
                   __builtin_shufflevector (shimmer01, shimmer23, 4, 5, 6, 7, 12, 13, 14, 15), checked);

            Vector8::store (wetLeft + base, echoL * delayLevel + diffusedL * shimmerLevel * 0.5f);
            Vector8::store (wetRight + base, echoR * delayLevel + diffusedR * shimmerLevel * 0.5f);

            // Which samples put sound in: an input, a shimmer read, an all-pass's input or
            // output, or a line input. Only the last such sample counts: the line inputs are
            // looked at only when the last sample has none of the others.
            const Int8 any = ((Int8) xl | (Int8) xr | (Int8) voicedL | (Int8) voicedR | (Int8) halfL | (Int8) halfR | (Int8) diffusedL
                              | (Int8) diffusedR) & 0x7fffffff;
            unsigned loud = (unsigned) _mm256_movemask_ps ((__m256) (any != 0));
            if (loud < 0x80u)
                for (int j = 0; j < 4; ++j)
                {
                    const unsigned lanes = (unsigned) _mm256_movemask_ps ((__m256) ((((Int8) saturated[j]) & 0x7fffffff) != 0));
                    loud |= ((lanes & 0x0fu) != 0 ? 1u : 0u) << j;
                    loud |= ((lanes & 0xf0u) != 0 ? 1u : 0u) << (j + 4);
                }
            if (loud != 0)
                lastLoud = base + 32 - __builtin_clz (loud);
        };
        // Runs of eights that stay short of every line's end, then one eight that may cross one.
        for (int base = 0; base < count;)
        {
            const auto room = [] (const Ring& line) { return line.length - line.at; };
            const int reach = std::min ({ room (diffuser[0]), room (diffuser[1]), room (diffuser[2]), room (diffuser[3]), room (echo),
                                           room (shimmer), echo.length - older - 1 });
            const int clear = std::min ((count - base) / 8, reach / 8);
            for (int k = 0; k < clear; ++k, base += 8)
                eight (base, std::false_type {});
            const auto restart = [] (Ring& line) { line.at = line.at == line.length ? 0 : line.at; };
            restart (diffuser[0]);
            restart (diffuser[1]);
            restart (diffuser[2]);
            restart (diffuser[3]);
            restart (echo);
            restart (shimmer);
            if (base < count)
            {
                eight (base, std::true_type {});
                base += 8;
            }
        }
        for (int i = 0; i < 4; ++i)
            u.diffusers[i].setWriteIndex (diffuser[i].at);
        u.delayLine.setWriteIndex (echo.at);
        u.shimmerLine.setWriteIndex (shimmer.at);
        Vector8::store (u.echoChain, chain);
        u.shimmerPhase[0] = ahead[phasesAt + count - 1];
        u.shimmerPhase[1] = ahead[phasesAt + echoStretch + count - 1];
        u.aheadUsed += count;
        u.wetOut = { wetLeft[count - 1], wetRight[count - 1] };
        u.quietTicks = lastLoud != 0 ? count - lastLoud : std::min (u.quietTicks + count, u.restLength);
    }
#endif

    static_assert (tapeAheadSize <= aheadFloats && shimmerAheadSize <= aheadFloats);

    // wetBlock past its straight way to the eights: the loop of rests, stretches and samples,
    // with `far` as wetBlock found it.
    static void wetLoop (TextureFX& u, const float* left, const float* right, const float* shimmerLeft, const float* shimmerRight,
                         float* wetLeft, float* wetRight, int numSamples, bool far) noexcept;

    // The loop of both block forms: `sample (i)` processes sample i, `rested (i, count)` notes
    // `count` resting samples from i.
    template <typename Silent, typename Sample, typename Rested>
    [[gnu::always_inline]] static inline void run (TextureFX& unit, int numSamples, Silent silent, Sample sample, Rested rested) noexcept
    {
        run (unit, numSamples, silent, sample, rested, [] (int, int) { return 0; });
    }

    // The same, where `stretch (i, count)` may take up to `count` samples from i at once and says
    // how many it took (0: sample i goes alone).
    template <typename Silent, typename Sample, typename Rested, typename Stretch>
    [[gnu::always_inline]] static inline void run (TextureFX& unit, int numSamples, Silent silent, Sample sample, Rested rested,
                                                   Stretch stretch) noexcept
    {
        for (int i = 0; i < numSamples;)
        {
            if (unit.resting)
            {
                const int count = silentRun (i, numSamples, silent);
                unit.restThroughSilence (count);
                rested (i, count);
                i += count;
                if (i == numSamples)
                    break;
                unit.resting = false;
            }
            while (i < numSamples && ! unit.resting)
            {
                if (const int taken = stretch (i, numSamples - i); taken > 0)
                {
                    i += taken;
                    continue;
                }
                sample (i);
                ++i;
            }
        }
    }
};

void TextureFX::holdLevels() noexcept
{
    for (int k = 0; k < BlockKernel::drive; ++k)
        heldLevels[k] = glide[BlockKernel::heldSlots[k]];
    heldLevels[BlockKernel::drive] = saturationDrive;
    heldLevels[BlockKernel::norm] = saturationNorm;
    for (int k = 0; k < numHeldLevels; ++k)
        std::fill (std::begin (heldEights[k]), std::end (heldEights[k]), heldLevels[k]);
    plainTapeHeld = glide[tapeOnLevel] != 0.0f && glide[bit8Level] == 0.0f && glide[crinkleLevel] == 0.0f && glide[dropoutLevel] == 0.0f;
}

void TextureFX::settleOwed() noexcept
{
    if ((owed & tapeOwed) != 0)
        BlockKernel::takeTapeAhead (*this);
    if ((owed & insertChainOwed) != 0)
        BlockKernel::takeInsertChain (*this);
    if ((owed & echoChainOwed) != 0)
        BlockKernel::takeEchoChain (*this);
    owed = 0;
}

ORVEL_WIDE_VECTORS [[gnu::flatten]] void TextureFX::tickBlock (float* left, float* right, int numSamples) noexcept
{
    if (delayLine.isEmpty())
        return;
    if (unitRole == Role::insert && ! settings.bypassTape)
    {
        BlockKernel::insertBlock (*this, left, right, numSamples);
        return;
    }
    BlockKernel::run (
        *this, numSamples, [left, right] (int i) { return isExactlyZero ({ left[i], right[i] }); },
        [this, left, right] (int i) __attribute__ ((always_inline)) { process (left[i], right[i], nullptr); }, [] (int, int) {});
}

// The usual call, a sounding unit's block of whole eights with held levels, goes straight to
// them from here; every other call takes the loop in its own function, so that this one stays
// small and cheap to enter.
ORVEL_WIDE_VECTORS [[gnu::flatten]] void TextureFX::wetBlock (const float* left, const float* right, const float* shimmerLeft, const float* shimmerRight,
                                             float* wetLeft, float* wetRight, int numSamples) noexcept
{
    // A unit never prepared leaves its wet output where it is.
    if (delayLine.isEmpty())
    {
        std::fill (wetLeft, wetLeft + numSamples, wetOut.left);
        std::fill (wetRight, wetRight + numSamples, wetOut.right);
        return;
    }
    // Settings that held since the last call let the shimmer be worked out ahead of this one.
    const bool far = ! settingsMoved;
    settingsMoved = false;
#if TEXTURE_GATHERS
    // A sounding unit with held levels and delay time whose whole block is one stretch of whole
    // eights (the usual block) goes straight to them: what the loop would do, without it.
    if (! resting && ! glidesMoving && numSamples >= 8 && (numSamples & 7) == 0 && delayTimeSmoothed == (double) settings.delayTime && WideLoads::use()
        && BlockKernel::echoStretchLength (*this, numSamples, far) == numSamples)
    {
        BlockKernel::echoEights (*this, left, right, shimmerLeft, shimmerRight, wetLeft, wetRight, numSamples);
        return;
    }
#endif
    BlockKernel::wetLoop (*this, left, right, shimmerLeft, shimmerRight, wetLeft, wetRight, numSamples, far);
}

ORVEL_WIDE_VECTORS [[gnu::flatten, gnu::noinline]] void TextureFX::BlockKernel::wetLoop (TextureFX& u, const float* left, const float* right,
                                                                                       const float* shimmerLeft, const float* shimmerRight,
                                                                                       float* wetLeft, float* wetRight, int numSamples, bool far) noexcept
{
    const auto rested = [&u, wetLeft, wetRight] (int i, int count)
    {
        std::fill (wetLeft + i, wetLeft + i + count, u.wetOut.left);
        std::fill (wetRight + i, wetRight + i + count, u.wetOut.right);
    };
    const auto stretch = [&u, left, right, shimmerLeft, shimmerRight, wetLeft, wetRight, far] (int i, int count) __attribute__ ((always_inline))
    {
        const int n = echoStretchLength (u, count, far);
        if (n > 0)
            echoStretchOf (u, left + i, right + i, shimmerLeft != nullptr ? shimmerLeft + i : nullptr,
                           shimmerRight != nullptr ? shimmerRight + i : nullptr, wetLeft + i, wetRight + i, n);
        return n;
    };
    if (shimmerLeft == nullptr)
    {
        run (
            u, numSamples, [left, right] (int i) { return isExactlyZero ({ left[i], right[i] }); },
            [&u, left, right, wetLeft, wetRight] (int i) __attribute__ ((always_inline))
            {
                float l = left[i], r = right[i];
                u.process (l, r, nullptr);
                wetLeft[i] = u.wetOut.left;
                wetRight[i] = u.wetOut.right;
            },
            rested, stretch);
        return;
    }
    run (
        u, numSamples,
        [left, right, shimmerLeft, shimmerRight] (int i)
        { return isExactlyZero ({ left[i], right[i] }) && isExactlyZero ({ shimmerLeft[i], shimmerRight[i] }); },
        [&u, left, right, shimmerLeft, shimmerRight, wetLeft, wetRight] (int i) __attribute__ ((always_inline))
        {
            float l = left[i], r = right[i];
            const StereoSample shimmerInput { shimmerLeft[i], shimmerRight[i] };
            u.process (l, r, &shimmerInput);
            wetLeft[i] = u.wetOut.left;
            wetRight[i] = u.wetOut.right;
        },
        rested, stretch);
}
