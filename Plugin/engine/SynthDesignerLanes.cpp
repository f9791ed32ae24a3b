// Up to eight designer voices of one runtime at once, one voice to a vector lane. Every lane
// performs the operations of Voice::tick in the same order; the oscillator settings are the
// runtime's and so the same in every lane, which keeps the shape choice a single branch.
#include "engine/SynthDesigner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
 #define DESIGNER_LANES_WIDE 1
#else
 #define DESIGNER_LANES_WIDE 0
#endif

#if DESIGNER_LANES_WIDE
bool SynthDesigner::wideVoices = __builtin_cpu_supports ("avx2");
#else
bool SynthDesigner::wideVoices = false;
#endif

namespace
{
constexpr int numFields = SynthDesigner::Voice::numFields;
}

#if DESIGNER_LANES_WIDE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace
{
using Tables = SynthDesigner::Tables;
constexpr int levelStride = Tables::size + 1;
constexpr int frameStride = Tables::numLevels * levelStride;

#define WIDE __attribute__ ((target ("avx2"), always_inline)) inline

WIDE __m256 splat (float x) noexcept { return _mm256_set1_ps (x); }

// x - floor(x): a phase back into [0, 1).
WIDE __m256 wrap (__m256 x) noexcept { return _mm256_sub_ps (x, _mm256_floor_ps (x)); }

// clamp((0.45 - x) / 0.05, 0, 1).
WIDE __m256 fade (__m256 x) noexcept
{
    const __m256 f = _mm256_div_ps (_mm256_sub_ps (splat (0.45f), x), splat (0.05f));
    return _mm256_min_ps (_mm256_max_ps (f, _mm256_setzero_ps()), splat (1.0f));
}

// Table index and fraction of a phase in [0, 1): x = phase x 1024, i = min(int x, 1023).
struct Position
{
    __m256i index;
    __m256 fraction;
};

WIDE Position position (__m256 phase, __m256i active) noexcept
{
    const __m256 x = _mm256_mul_ps (phase, splat ((float) Tables::size));
    const __m256i i = _mm256_min_epi32 (_mm256_cvttps_epi32 (x), _mm256_set1_epi32 (Tables::size - 1));
    // Idle lanes may hold anything: they read index 0.
    return { _mm256_and_si256 (i, active), _mm256_sub_ps (x, _mm256_cvtepi32_ps (i)) };
}

// Linear read of `table` at the indices (which may reach into the table's further levels).
WIDE __m256 interpolate (const float* table, __m256i index, __m256 fraction) noexcept
{
    const __m256 a = _mm256_i32gather_ps (table, index, 4);
    const __m256 b = _mm256_i32gather_ps (table + 1, index, 4);
    return _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), fraction));
}

// Tables::sine lane by lane.
WIDE __m256 sine (const Tables& t, __m256 phase, __m256i active) noexcept
{
    const auto p = position (wrap (phase), active);
    return _mm256_div_ps (interpolate (t.samples[5][0][0], p.index, p.fraction), splat (0.95f));
}

// The two table levels a read blends and the blend, per lane: level offsets in samples from
// the frame's first level, and u, the share of the upper level. Where the read takes the upper
// level alone, u is 1 (and the lower level adds exactly 0).
struct Levels
{
    __m256i high;
    __m256 u;
    bool upperOnly = false;  // every sounding lane reads the upper level alone (u is 1)
};

// Marks levels whose lower level adds exactly 0 in every sounding lane, as it does for every
// note below about 170 Hz (the richest level at full share), so the read can skip it.
WIDE Levels marked (Levels levels, __m256i active) noexcept
{
    const __m256 full = _mm256_cmp_ps (levels.u, _mm256_set1_ps (1.0f), _CMP_EQ_OQ);
    levels.upperOnly = _mm256_testc_si256 (_mm256_castps_si256 (full), active) != 0;
    return levels;
}

// Tables::read's level choice: the richest level h whose top harmonic stays at or below 0.45 of
// the rate, and the blend u = clamp(0.45 / max(increment, 1e-6) / 2^h - 1, 0, 1) toward it.
// h is the exponent of 0.45 / increment (the same choice as comparing 2^k x increment with
// 0.45: where rounding the quotient up reaches the next power of two, u is 0 there and the read
// is the level below at full share, as the comparison gives). Above a quarter of the rate: the
// fundamental alone.
WIDE Levels chooseLevels (__m256 increment) noexcept
{
    const __m256 limit = splat (0.45f);
    const __m256 ratio = _mm256_div_ps (limit, _mm256_max_ps (increment, splat (0.000001f)));
    __m256i h = _mm256_sub_epi32 (_mm256_srli_epi32 (_mm256_castps_si256 (ratio), 23), _mm256_set1_epi32 (127));
    h = _mm256_min_epi32 (_mm256_max_epi32 (h, _mm256_set1_epi32 (1)), _mm256_set1_epi32 (Tables::numLevels - 1));
    const __m256 inverse = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_sub_epi32 (_mm256_set1_epi32 (127), h), 23));
    __m256 u = _mm256_sub_ps (_mm256_mul_ps (ratio, inverse), splat (1.0f));
    u = _mm256_min_ps (_mm256_max_ps (u, _mm256_setzero_ps()), splat (1.0f));
    const __m256 fundamentalOnly = _mm256_cmp_ps (_mm256_mul_ps (splat (2.0f), increment), limit, _CMP_GT_OQ);
    const __m256 highOnly = _mm256_or_ps (fundamentalOnly, _mm256_cmp_ps (u, splat (0.99999f), _CMP_GE_OQ));
    h = _mm256_andnot_si256 (_mm256_castps_si256 (fundamentalOnly), h);
    return { _mm256_mullo_epi32 (h, _mm256_set1_epi32 (levelStride)), _mm256_blendv_ps (u, splat (1.0f), highOnly), false };
}

// Tables::read lane by lane at the chosen levels; the bank and the morph position are the same
// in every lane.
WIDE __m256 read (const Tables& t, int bank, float morph, __m256 phase, const Levels& levels, __m256i active) noexcept
{
    const float pos = std::clamp (morph, 0.0f, 1.0f) * 7.0f;
    const int f0 = (int) pos;
    const int f1 = std::min (f0, 6) + 1;
    const float ff = pos - (float) f0;
    const auto p = position (phase, active);

    // Idle lanes may hold any level: they read index 0.
    const __m256i high = _mm256_and_si256 (_mm256_add_epi32 (levels.high, p.index), active);
    const __m256i low = _mm256_max_epi32 (_mm256_sub_epi32 (high, _mm256_set1_epi32 (levelStride)), p.index);

    const float* frame0 = &t.samples[bank][f0][0][0];
    __m256 vHigh = interpolate (frame0, high, p.fraction);
    if (levels.upperOnly)
    {
        // u x high + (1 - u) x low with u = 1 and a finite low is high itself.
        if (ff != 0.0f)
        {
            const float* frame1 = frame0 + (f1 - f0) * frameStride;
            vHigh = _mm256_add_ps (vHigh, _mm256_mul_ps (_mm256_sub_ps (interpolate (frame1, high, p.fraction), vHigh), splat (ff)));
        }
        return vHigh;
    }
    __m256 vLow = interpolate (frame0, low, p.fraction);
    if (ff != 0.0f)
    {
        const float* frame1 = frame0 + (f1 - f0) * frameStride;
        const __m256 along = splat (ff);
        vHigh = _mm256_add_ps (vHigh, _mm256_mul_ps (_mm256_sub_ps (interpolate (frame1, high, p.fraction), vHigh), along));
        vLow = _mm256_add_ps (vLow, _mm256_mul_ps (_mm256_sub_ps (interpolate (frame1, low, p.fraction), vLow), along));
    }
    return _mm256_add_ps (_mm256_mul_ps (levels.u, vHigh), _mm256_mul_ps (_mm256_sub_ps (splat (1.0f), levels.u), vLow));
}

// The level choices of one oscillator's three increments (main, detuned down, detuned up),
// worked out on first use. With a memo (per lane: the increment each choice was made for, the
// offset and the blend), a choice is reused while the lane's increment stays the same, as it
// does for a note at a steady pitch.
struct LevelSource
{
    __m256 increment[3];
    float* memo = nullptr;  // three fields per increment, field stride `stride`
    int stride = 0;
    __m256i active;

    WIDE Levels get (int k) const noexcept
    {
        if (memo == nullptr)
            return marked (chooseLevels (increment[k]), active);
        float* key = memo + 3 * k * stride;
        float* high = key + stride;
        float* u = high + stride;
        const __m256 same = _mm256_cmp_ps (_mm256_maskload_ps (key, active), increment[k], _CMP_EQ_OQ);
        if (_mm256_testc_si256 (_mm256_castps_si256 (same), active))
            return marked ({ _mm256_castps_si256 (_mm256_maskload_ps (high, active)), _mm256_maskload_ps (u, active) }, active);
        const Levels levels = chooseLevels (increment[k]);
        _mm256_maskstore_ps (key, active, increment[k]);
        _mm256_maskstore_ps (high, active, _mm256_castsi256_ps (levels.high));
        _mm256_maskstore_ps (u, active, levels.u);
        return marked (levels, active);
    }
};

struct OscillatorLanes
{
    __m256 phase, ratioPhase, down, up, increment;
};

WIDE __m256 shapeLanes (int shape, const SynthDesigner::Oscillator& o, const OscillatorLanes& v, float modulatedPosition,
                        const Tables& t, const LevelSource& levels, __m256i active) noexcept
{
    const __m256 p = v.phase, inc = v.increment;
    switch (shape)
    {
        case SynthDesigner::saw: return read (t, 0, 1.0f, p, levels.get (0), active);
        case SynthDesigner::pulse: return read (t, 1, (o.width - 0.05f) / 0.9f, p, levels.get (0), active);
        case SynthDesigner::triangle: return read (t, Tables::triangleBank, 0.0f, p, levels.get (0), active);
        case SynthDesigner::sine: return _mm256_mul_ps (splat (0.95f), sine (t, p, active));
        case SynthDesigner::wavetable:
        {
            const int b0 = std::clamp ((int) o.bank, 0, SynthDesigner::numBanks - 1);
            const Levels chosen = levels.get (0);
            __m256 value = read (t, b0, modulatedPosition, p, chosen, active);
            const int b1 = std::min ((int) o.bank, SynthDesigner::numBanks - 2) + 1;
            const float along = o.bank - (float) b0;
            if (b1 != b0 && along > 0.00001f)
                value = _mm256_add_ps (value, _mm256_mul_ps (splat (along), _mm256_sub_ps (read (t, b1, modulatedPosition, p, chosen, active), value)));
            return value;
        }
        case SynthDesigner::supersaw:
        {
            const __m256 centre = read (t, 0, 1.0f, p, levels.get (0), active);
            const __m256 below = read (t, 0, 1.0f, v.down, levels.get (1), active);
            const __m256 above = read (t, 0, 1.0f, v.up, levels.get (2), active);
            return _mm256_div_ps (_mm256_add_ps (_mm256_add_ps (centre, below), above), splat (3.0f));
        }
        case SynthDesigner::ring:
        {
            const __m256 q = v.ratioPhase;
            const __m256 difference = _mm256_mul_ps (fade (_mm256_mul_ps (inc, splat (std::abs (1.0f - o.ratio)))),
                                                     sine (t, _mm256_add_ps (_mm256_sub_ps (p, q), splat (0.25f)), active));
            const __m256 sum = _mm256_mul_ps (fade (_mm256_mul_ps (inc, splat (1.0f + o.ratio))),
                                              sine (t, _mm256_add_ps (_mm256_add_ps (p, q), splat (0.25f)), active));
            return _mm256_mul_ps (splat (0.5f), _mm256_sub_ps (difference, sum));
        }
        case SynthDesigner::organ:
        {
            const __m256 second = _mm256_mul_ps (_mm256_mul_ps (splat (0.5f), fade (_mm256_mul_ps (splat (2.0f), inc))),
                                                 sine (t, _mm256_mul_ps (splat (2.0f), p), active));
            const __m256 fourth = _mm256_mul_ps (_mm256_mul_ps (splat (0.25f), fade (_mm256_mul_ps (splat (4.0f), inc))),
                                                 sine (t, _mm256_mul_ps (splat (4.0f), p), active));
            return _mm256_div_ps (_mm256_add_ps (_mm256_add_ps (sine (t, p, active), second), fourth), splat (1.75f));
        }
        case SynthDesigner::wavefold: return read (t, Tables::foldedSineBank, o.warp, p, levels.get (0), active);
        default:
        {
            // min(warp x 5, max(0, (0.38 / max(inc, 1e-6) - 1) / ratio - 2)) / 2 pi
            const __m256 limit = _mm256_sub_ps (_mm256_div_ps (_mm256_sub_ps (_mm256_div_ps (splat (0.38f), _mm256_max_ps (inc, splat (0.000001f))),
                                                                              splat (1.0f)),
                                                               splat (o.ratio)),
                                                splat (2.0f));
            const __m256 index = _mm256_div_ps (_mm256_min_ps (splat (o.warp * 5.0f), _mm256_max_ps (splat (0.0f), limit)), splat (6.2831855f));
            const __m256 q = v.ratioPhase;
            const __m256 halfStep = _mm256_mul_ps (splat (0.5f), inc);
            const __m256 m0 = sine (t, q, active);
            const __m256 m1 = sine (t, _mm256_sub_ps (q, _mm256_mul_ps (halfStep, splat (o.ratio))), active);
            const __m256 now = sine (t, _mm256_add_ps (p, _mm256_mul_ps (index, m0)), active);
            const __m256 before = sine (t, _mm256_add_ps (_mm256_sub_ps (p, halfStep), _mm256_mul_ps (index, m1)), active);
            return _mm256_mul_ps (splat (0.475f), _mm256_add_ps (now, before));
        }
    }
}

#undef WIDE
}

__attribute__ ((target ("avx2"))) static void tickWide (float* phases, int stride, const float* frequency, int lanes,
                                                         const SynthDesigner::Runtime& runtime, float* left, float* right,
                                                         float* levels) noexcept
{
    const auto& tables = *runtime.tables;
    const __m256i bits = _mm256_setr_epi32 (1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i laneBits = _mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_set1_epi32 (lanes), bits), bits);

    // A frequency of 0 or below (or NaN) gives silence and leaves the phases alone.
    const __m256 hz = _mm256_maskload_ps (frequency, laneBits);
    const __m256i active = _mm256_and_si256 (laneBits, _mm256_castps_si256 (_mm256_cmp_ps (hz, _mm256_setzero_ps(), _CMP_GT_OQ)));
    __m256 outLeft = _mm256_setzero_ps(), outRight = _mm256_setzero_ps();
    if (_mm256_testz_si256 (active, active))
    {
        _mm256_storeu_ps (left, outLeft);
        _mm256_storeu_ps (right, outRight);
        return;
    }
    const __m256 perSample = _mm256_div_ps (hz, _mm256_set1_ps (runtime.sampleRate));

    for (int i = 0; i < SynthDesigner::numOscillators; ++i)
    {
        const auto& o = runtime.current[i];
        float* columns[4] = { phases + i * stride, phases + (4 + i) * stride, phases + (8 + i) * stride, phases + (12 + i) * stride };
        OscillatorLanes v;
        v.increment = _mm256_max_ps (_mm256_mul_ps (_mm256_set1_ps (o.pitch), perSample), _mm256_setzero_ps());
        const __m256 inc = v.increment;
        v.phase = wrap (_mm256_add_ps (_mm256_maskload_ps (columns[0], active), _mm256_min_ps (inc, _mm256_set1_ps (0.499f))));
        v.ratioPhase = wrap (_mm256_add_ps (_mm256_maskload_ps (columns[1], active), _mm256_mul_ps (_mm256_set1_ps (o.ratio), inc)));
        v.down = wrap (_mm256_add_ps (_mm256_maskload_ps (columns[2], active), _mm256_div_ps (inc, _mm256_set1_ps (o.detune))));
        v.up = wrap (_mm256_add_ps (_mm256_maskload_ps (columns[3], active), _mm256_mul_ps (_mm256_set1_ps (o.detune), inc)));
        _mm256_maskstore_ps (columns[0], active, v.phase);
        _mm256_maskstore_ps (columns[1], active, v.ratioPhase);
        _mm256_maskstore_ps (columns[2], active, v.down);
        _mm256_maskstore_ps (columns[3], active, v.up);

        if (! (o.level >= 0.000001f))
            continue;
        // Lanes at or above 0.45 of the rate add nothing.
        const __m256i sounding = _mm256_and_si256 (active, _mm256_castps_si256 (_mm256_cmp_ps (inc, _mm256_set1_ps (0.45f), _CMP_LT_OQ)));
        if (_mm256_testz_si256 (sounding, sounding))
            continue;
        const int whole = (int) o.shape;
        const int s0 = std::clamp (whole, 0, SynthDesigner::numShapes - 1);
        const int s1 = std::min (whole, SynthDesigner::numShapes - 2) + 1;
        const float along = o.shape - (float) s0;
        LevelSource levelSource;
        levelSource.increment[0] = inc;
        levelSource.increment[1] = _mm256_div_ps (inc, _mm256_set1_ps (o.detune));
        levelSource.increment[2] = _mm256_mul_ps (inc, _mm256_set1_ps (o.detune));
        levelSource.active = sounding;
        if (levels != nullptr)
        {
            levelSource.memo = levels + 9 * i * stride;
            levelSource.stride = stride;
        }
        __m256 value = shapeLanes (s0, o, v, runtime.modulatedPosition[i], tables, levelSource, sounding);
        if (s1 != s0 && along > 0.00001f)
            value = _mm256_add_ps (value, _mm256_mul_ps (_mm256_set1_ps (along),
                                                         _mm256_sub_ps (shapeLanes (s1, o, v, runtime.modulatedPosition[i], tables, levelSource, sounding), value)));
        __m256 g = _mm256_mul_ps (_mm256_mul_ps (fade (inc), _mm256_set1_ps (o.level)), value);
        g = _mm256_and_ps (g, _mm256_castsi256_ps (sounding));
        outLeft = _mm256_add_ps (outLeft, _mm256_mul_ps (g, _mm256_set1_ps (o.panLeft)));
        outRight = _mm256_add_ps (outRight, _mm256_mul_ps (g, _mm256_set1_ps (o.panRight)));
    }
    _mm256_storeu_ps (left, outLeft);
    _mm256_storeu_ps (right, outRight);
}

namespace
{
// One voice through the operations of tickWide's lane, in scalar registers: a lone voice uses
// one lane of eight, and the eight-lane form's masks, gathers and idle lanes cost as much as
// the voice itself. Each step is the lane's operation on one float (maxOf and minOf return
// what _mm256_max_ps and _mm256_min_ps return, second operand on a tie or a NaN), so the bits
// are the lanes' bits.
#define ONE __attribute__ ((target ("avx2"), always_inline)) inline

ONE float maxOf (float a, float b) noexcept { return a > b ? a : b; }
ONE float minOf (float a, float b) noexcept { return a < b ? a : b; }
ONE float wrapOne (float x) noexcept { return x - std::floor (x); }
ONE float fadeOne (float x) noexcept { return minOf (maxOf ((0.45f - x) / 0.05f, 0.0f), 1.0f); }

struct LevelOne
{
    int high;
    float u;
};

ONE LevelOne chooseOne (float increment) noexcept
{
    const float ratio = 0.45f / maxOf (increment, 0.000001f);
    uint32_t bits;
    std::memcpy (&bits, &ratio, sizeof (bits));
    int h = std::min (std::max ((int) (bits >> 23) - 127, 1), Tables::numLevels - 1);
    const uint32_t inverseBits = (uint32_t) (127 - h) << 23;
    float inverse;
    std::memcpy (&inverse, &inverseBits, sizeof (inverse));
    const float u = minOf (maxOf (ratio * inverse - 1.0f, 0.0f), 1.0f);
    const bool fundamentalOnly = 2.0f * increment > 0.45f;
    if (fundamentalOnly)
        h = 0;
    return { h * levelStride, fundamentalOnly || u >= 0.99999f ? 1.0f : u };
}

// The level choice of increment k (main, detuned down, detuned up) through the voice's memo,
// as LevelSource keeps it for a voice of stride 1.
ONE LevelOne levelOne (float increment, float* memo, int stride) noexcept
{
    if (memo == nullptr)
        return chooseOne (increment);
    if (memo[0] == increment)
    {
        LevelOne kept;
        std::memcpy (&kept.high, memo + stride, sizeof (kept.high));
        kept.u = memo[2 * stride];
        return kept;
    }
    const LevelOne chosen = chooseOne (increment);
    memo[0] = increment;
    std::memcpy (memo + stride, &chosen.high, sizeof (chosen.high));
    memo[2 * stride] = chosen.u;
    return chosen;
}

ONE float interpolateOne (const float* table, int index, float fraction) noexcept
{
    const float a = table[index];
    return a + (table[index + 1] - a) * fraction;
}

ONE int positionOne (float phase, float& fraction) noexcept
{
    const float x = phase * (float) Tables::size;
    const int i = std::min (_mm_cvttss_si32 (_mm_set_ss (x)), Tables::size - 1);
    fraction = x - (float) i;
    return i;
}

ONE float sineOne (const Tables& t, float phase) noexcept
{
    float fraction;
    const int i = positionOne (wrapOne (phase), fraction);
    return interpolateOne (t.samples[5][0][0], i, fraction) / 0.95f;
}

ONE float readOne (const Tables& t, int bank, float morph, float phase, LevelOne levels) noexcept
{
    const float pos = std::clamp (morph, 0.0f, 1.0f) * 7.0f;
    const int f0 = (int) pos;
    const int f1 = std::min (f0, 6) + 1;
    const float ff = pos - (float) f0;
    float fraction;
    const int i = positionOne (phase, fraction);
    const int high = levels.high + i;
    const int low = std::max (high - levelStride, i);

    const float* frame0 = &t.samples[bank][f0][0][0];
    const float* frame1 = frame0 + (f1 - f0) * frameStride;
    float vHigh = interpolateOne (frame0, high, fraction);
    if (levels.u == 1.0f)
    {
        if (ff != 0.0f)
            vHigh = vHigh + (interpolateOne (frame1, high, fraction) - vHigh) * ff;
        return vHigh;
    }
    float vLow = interpolateOne (frame0, low, fraction);
    if (ff != 0.0f)
    {
        vHigh = vHigh + (interpolateOne (frame1, high, fraction) - vHigh) * ff;
        vLow = vLow + (interpolateOne (frame1, low, fraction) - vLow) * ff;
    }
    return levels.u * vHigh + (1.0f - levels.u) * vLow;
}

struct PhasesOne
{
    float phase, ratioPhase, down, up, increment, detune;
    float* memo;  // this oscillator's nine memo fields (field stride `stride`), or none
    int stride;

    ONE LevelOne level (int k) const noexcept
    {
        const float increment_k = k == 0 ? increment : k == 1 ? increment / detune : increment * detune;
        return levelOne (increment_k, memo == nullptr ? nullptr : memo + 3 * k * stride, stride);
    }
};

ONE float shapeOne (int shape, const SynthDesigner::Oscillator& o, const PhasesOne& v, float modulatedPosition,
                    const Tables& t) noexcept
{
    const float p = v.phase, inc = v.increment;
    switch (shape)
    {
        case SynthDesigner::saw: return readOne (t, 0, 1.0f, p, v.level (0));
        case SynthDesigner::pulse: return readOne (t, 1, (o.width - 0.05f) / 0.9f, p, v.level (0));
        case SynthDesigner::triangle: return readOne (t, Tables::triangleBank, 0.0f, p, v.level (0));
        case SynthDesigner::sine: return 0.95f * sineOne (t, p);
        case SynthDesigner::wavetable:
        {
            const int b0 = std::clamp ((int) o.bank, 0, SynthDesigner::numBanks - 1);
            const LevelOne chosen = v.level (0);
            float value = readOne (t, b0, modulatedPosition, p, chosen);
            const int b1 = std::min ((int) o.bank, SynthDesigner::numBanks - 2) + 1;
            const float along = o.bank - (float) b0;
            if (b1 != b0 && along > 0.00001f)
                value = value + along * (readOne (t, b1, modulatedPosition, p, chosen) - value);
            return value;
        }
        case SynthDesigner::supersaw:
        {
            const float centre = readOne (t, 0, 1.0f, p, v.level (0));
            const float below = readOne (t, 0, 1.0f, v.down, v.level (1));
            const float above = readOne (t, 0, 1.0f, v.up, v.level (2));
            return (centre + below + above) / 3.0f;
        }
        case SynthDesigner::ring:
        {
            const float q = v.ratioPhase;
            const float difference = fadeOne (inc * std::abs (1.0f - o.ratio)) * sineOne (t, p - q + 0.25f);
            const float sum = fadeOne (inc * (1.0f + o.ratio)) * sineOne (t, p + q + 0.25f);
            return 0.5f * (difference - sum);
        }
        case SynthDesigner::organ:
        {
            const float second = 0.5f * fadeOne (2.0f * inc) * sineOne (t, 2.0f * p);
            const float fourth = 0.25f * fadeOne (4.0f * inc) * sineOne (t, 4.0f * p);
            return (sineOne (t, p) + second + fourth) / 1.75f;
        }
        case SynthDesigner::wavefold: return readOne (t, Tables::foldedSineBank, o.warp, p, v.level (0));
        default:
        {
            const float limit = (0.38f / maxOf (inc, 0.000001f) - 1.0f) / o.ratio - 2.0f;
            const float index = minOf (o.warp * 5.0f, maxOf (0.0f, limit)) / 6.2831855f;
            const float q = v.ratioPhase;
            const float halfStep = 0.5f * inc;
            const float m0 = sineOne (t, q);
            const float m1 = sineOne (t, q - halfStep * o.ratio);
            const float now = sineOne (t, p + index * m0);
            const float before = sineOne (t, p - halfStep + index * m1);
            return 0.475f * (now + before);
        }
    }
}

#undef ONE
}

// tickWide for one lane: `phases` and `levels` point at the lane's first field.
__attribute__ ((target ("avx2"))) static void tickOne (float* phases, int stride, float frequency, const SynthDesigner::Runtime& runtime,
                                                        float* levels, float& left, float& right) noexcept
{
    left = right = 0.0f;
    if (! (frequency > 0.0f))
        return;
    const auto& tables = *runtime.tables;
    const float perSample = frequency / runtime.sampleRate;
    float outLeft = 0.0f, outRight = 0.0f;
    for (int i = 0; i < SynthDesigner::numOscillators; ++i)
    {
        const auto& o = runtime.current[i];
        PhasesOne v;
        v.increment = maxOf (o.pitch * perSample, 0.0f);
        const float inc = v.increment;
        v.detune = o.detune;
        float& phase = phases[i * stride];
        float& ratioPhase = phases[(4 + i) * stride];
        float& down = phases[(8 + i) * stride];
        float& up = phases[(12 + i) * stride];
        v.phase = phase = wrapOne (phase + minOf (inc, 0.499f));
        v.ratioPhase = ratioPhase = wrapOne (ratioPhase + o.ratio * inc);
        v.down = down = wrapOne (down + inc / o.detune);
        v.up = up = wrapOne (up + o.detune * inc);

        if (! (o.level >= 0.000001f) || ! (inc < 0.45f))
            continue;
        const int whole = (int) o.shape;
        const int s0 = std::clamp (whole, 0, SynthDesigner::numShapes - 1);
        const int s1 = std::min (whole, SynthDesigner::numShapes - 2) + 1;
        const float along = o.shape - (float) s0;
        v.memo = levels == nullptr ? nullptr : levels + 9 * i * stride;
        v.stride = stride;
        float value = shapeOne (s0, o, v, runtime.modulatedPosition[i], tables);
        if (s1 != s0 && along > 0.00001f)
            value = value + along * (shapeOne (s1, o, v, runtime.modulatedPosition[i], tables) - value);
        const float g = fadeOne (inc) * o.level * value;
        outLeft = outLeft + g * o.panLeft;
        outRight = outRight + g * o.panRight;
    }
    left = outLeft;
    right = outRight;
}
#pragma GCC diagnostic pop
#endif

// Voice by voice through Voice::tick, kept out of line so that the vector paths' dispatch
// stays a few instructions.
[[gnu::noinline]] static void tickEach (float* phases, int stride, const float* frequency, int lanes,
                                        const SynthDesigner::Runtime& runtime, float* left, float* right) noexcept
{
    for (int lane = 0; lane < 8; ++lane)
    {
        left[lane] = right[lane] = 0.0f;
        if ((lanes & (1 << lane)) == 0)
            continue;
        SynthDesigner::Voice voice;
        for (int f = 0; f < numFields; ++f)
            voice.field (f) = phases[f * stride + lane];
        const auto out = voice.tick (frequency[lane], runtime);
        for (int f = 0; f < numFields; ++f)
            phases[f * stride + lane] = voice.field (f);
        left[lane] = out.left;
        right[lane] = out.right;
    }
}

void SynthDesigner::tickLanes (float* phases, int stride, const float* frequency, int lanes, const Runtime& runtime,
                               float* left, float* right, float* levels) noexcept
{
#if DESIGNER_LANES_WIDE
    const int sounding = lanes & 0xff;
    if (wideVoices && sounding != 0 && (sounding & (sounding - 1)) == 0)
    {
        // A lone voice: one lane's operations without the other seven.
        const int lane = __builtin_ctz ((unsigned) sounding);
        std::memset (left, 0, 8 * sizeof (float));
        std::memset (right, 0, 8 * sizeof (float));
        tickOne (phases + lane, stride, frequency[lane], runtime, levels == nullptr ? nullptr : levels + lane, left[lane], right[lane]);
        return;
    }
    if (wideVoices)
    {
        tickWide (phases, stride, frequency, sounding, runtime, left, right, levels);
        return;
    }
#endif
    tickEach (phases, stride, frequency, lanes, runtime, left, right);
}
