#include "engine/SpaceReverb.h"

#include "engine/FxMath.h"
#include "engine/PhaseRun.h"
#include "engine/Vector8.h"
#include "engine/WideLoads.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
#endif

namespace
{
// The lines' two taps, eight samples each from `network` at the given element indices: one
// gather instruction per tap where the processor has them (`prepare` asks), plain loads
// elsewhere. Either way each lane gets exactly the stored sample.
#if defined(__GNUC__) && defined(__x86_64__)
 #define SPACE_REVERB_GATHERS 1
__attribute__ ((target ("avx2"))) void gatherTaps (const float* network, const int32_t* newer, const int32_t* older, float* b, float* o) noexcept
{
    _mm256_storeu_ps (b, _mm256_i32gather_ps (network, _mm256_loadu_si256 ((const __m256i*) newer), 4));
    _mm256_storeu_ps (o, _mm256_i32gather_ps (network, _mm256_loadu_si256 ((const __m256i*) older), 4));
}

__attribute__ ((target ("avx2"))) void gatherEight (const float* base, const int32_t* at, float* out) noexcept
{
    _mm256_storeu_ps (out, _mm256_i32gather_ps (base, _mm256_loadu_si256 ((const __m256i*) at), 4));
}
#endif

typedef double Double4 __attribute__ ((vector_size (32)));
typedef int64_t Long4 __attribute__ ((vector_size (32)));
typedef uint64_t ULong4 __attribute__ ((vector_size (32)));
typedef uint32_t UInt8 __attribute__ ((vector_size (32)));

// Sine and cosine of four angles (0 up to a few turns), each lane on its own: the nearest
// quarter turn taken off in double precision, then Taylor series to the 11th and 12th powers
// (within 1e-11 over the eighth turn left), rounded once to float. The library's sincosf, which
// this stands for, is one call per sample; this is a few vector steps per four samples, and
// gives the float the library does but where the true value lies within about 1e-11 of halfway
// between two floats. The sample-wise and stretch paths both take it, so they agree bit for bit.
[[gnu::always_inline]] inline void sineCosine (Float4 angles, Float4& sines, Float4& cosines) noexcept
{
    // Adding 1.5 x 2^52 rounds to a whole number of quarters and leaves it in the low bits.
    constexpr double roundingShift = 6755399441055744.0;
    const Double4 x = __builtin_convertvector (angles, Double4);
    const Double4 shifted = x * 0.63661977236758134308 + roundingShift;
    const Long4 quarter = (Long4) shifted;
    const Double4 r = x - (shifted - roundingShift) * 1.57079632679489661923;
    const Double4 r2 = r * r;
    const Double4 s = r + r * r2 * (-1.0 / 6.0 + r2 * (1.0 / 120.0 + r2 * (-1.0 / 5040.0 + r2 * (1.0 / 362880.0 + r2 * (-1.0 / 39916800.0)))));
    const Double4 c = 1.0 + r2 * (-0.5 + r2 * (1.0 / 24.0 + r2 * (-1.0 / 720.0 + r2 * (1.0 / 40320.0 + r2 * (-1.0 / 3628800.0 + r2 * (1.0 / 479001600.0))))));
    // Quarter q turns (sin, cos) into (sin, cos), (cos, -sin), (-sin, -cos), (-cos, sin).
    const Long4 swap = (quarter & 1) != 0;
    const Long4 sineSign = (Long4) ((ULong4) (quarter & 2) << 62);
    const Long4 cosineSign = (Long4) ((ULong4) ((quarter + 1) & 2) << 62);
    const Long4 sBits = (Long4) s, cBits = (Long4) c;
    const Double4 sine = (Double4) (((sBits & ~swap) | (cBits & swap)) ^ sineSign);
    const Double4 cosine = (Double4) (((cBits & ~swap) | (sBits & swap)) ^ cosineSign);
    sines = __builtin_convertvector (sine, Float4);
    cosines = __builtin_convertvector (cosine, Float4);
}

// sineCosine of one angle, in scalar steps that are each lane's steps there (the same bits),
// for the sample-wise path.
[[gnu::always_inline]] inline void sineCosine (float angle, float& sine, float& cosine) noexcept
{
    constexpr double roundingShift = 6755399441055744.0;
    const double x = (double) angle;
    const double shifted = x * 0.63661977236758134308 + roundingShift;
    int64_t quarter;
    std::memcpy (&quarter, &shifted, sizeof (quarter));
    const double r = x - (shifted - roundingShift) * 1.57079632679489661923;
    const double r2 = r * r;
    const double s = r + r * r2 * (-1.0 / 6.0 + r2 * (1.0 / 120.0 + r2 * (-1.0 / 5040.0 + r2 * (1.0 / 362880.0 + r2 * (-1.0 / 39916800.0)))));
    const double c = 1.0 + r2 * (-0.5 + r2 * (1.0 / 24.0 + r2 * (-1.0 / 720.0 + r2 * (1.0 / 40320.0 + r2 * (-1.0 / 3628800.0 + r2 * (1.0 / 479001600.0))))));
    const bool swap = (quarter & 1) != 0;
    const double sineMagnitude = swap ? c : s, cosineMagnitude = swap ? s : c;
    sine = (float) ((quarter & 2) != 0 ? -sineMagnitude : sineMagnitude);
    cosine = (float) (((quarter + 1) & 2) != 0 ? -cosineMagnitude : cosineMagnitude);
}

// Whether `count` steps of FxMath::follow from `value` toward `target` (coefficient c) surely
// neither stall nor come within 1e-9 of the target, so each is the plain step value + (target -
// value) c. Each step keeps at least 1 - c of the gap, less a rounding far below 1e-15 of the
// values' size, and (1 - c)^count >= 1 - count c; a gap that stays above 1e-9, with a step above
// 1e-15 of the size, can do neither. False for NaN.
inline bool glideStaysAway (double value, double target, double c, int count) noexcept
{
    const double size = 1.0 + std::abs (value) + std::abs (target);
    const double gap = std::abs (target - value) * (1.0 - (double) count * c) - (double) count * size * 1.0e-15;
    return gap > 1.0e-9 && gap * c > size * 1.0e-15 && c > 0.0 && c < 1.0;
}

// Lanes 2i and 2i + 1 of eight as a pair in lanes 0 and 1 of four, lanes 2 and 3 zero.
template <int i>
[[gnu::always_inline]] inline Float4 pairAt (const Float8& v) noexcept
{
    return __builtin_shufflevector (v, Float8 {}, 2 * i, 2 * i + 1, 8, 9);
}

// Lane k of eight in every lane of four.
template <int k>
[[gnu::always_inline]] inline Float4 broadcast (const Float8& v) noexcept
{
    return __builtin_shufflevector (v, v, k, k, k, k);
}
}

void SpaceReverb::Settings::deriveGains() noexcept
{
    const float scale = 1.7f * room + 0.5f;
    const float seconds = std::max (decay, 0.2f);
    for (int i = 0; i < numLines; ++i)
        gains[i] = std::min (std::pow (0.001f, lineTimes[i] * scale / seconds), 0.998f);
}

SpaceReverb::SpaceReverb()
{
    for (int i = 0; i < numLines; ++i)
    {
        modSin[i] = std::sin (0.79f * (float) i);
        modCos[i] = std::cos (0.79f * (float) i);
        lineSeconds[i] = lineTimes[i];
    }
    c30 = FxMath::smoothing (0.03, sampleRate);
    c100 = 1.0 - std::exp (-1.0 / (0.1 * sampleRate));
    c150 = 1.0 - std::exp (-1.0 / (0.15 * sampleRate));
    deriveFromSettings();
}

void SpaceReverb::setSettings (const Settings& newSettings) noexcept
{
    settings = newSettings;
    deriveFromSettings();
    // The reach kept for held stretches holds while it was worked out for the values the
    // stretches take now and nothing glides away from them.
    if (! (roomSmoothed == (double) settings.room && predelaySmoothed == predelayTarget && heldReach.room == roomSmoothed
           && heldReach.predelay == predelaySamples && heldReach.swing == swing))
        heldReach.inside = false;
    if (resting)
        resting = statesAtRest();
}

void SpaceReverb::deriveFromSettings() noexcept
{
    predelayTarget = std::clamp (settings.predelay, 0.0f, 200.0f);
    dampingCoefficient = (1.0f - std::clamp (settings.damping, 0.0f, 1.0f)) * 0.75f + 0.04f;  // 0.79 .. 0.04
    swing = settings.modulation * sampleRate * 0.0005f;
    for (int i = 0; i < numLines; ++i)
        cappedGains[i] = std::min (settings.gains[i], 0.998f);
}

void SpaceReverb::prepare (double newSampleRate)
{
    const float sr = (float) newSampleRate;
    sampleRate = sr;

    const int lineLength = std::max ((int) (0.25f * sr), 2);
    networkLength = lineLength;
    network.assign ((size_t) lineLength * numLines, 0.0f);
    networkIndex = 0;
    predelayLength = lineLength;
    predelayPairs.assign ((size_t) lineLength * 2, 0.0f);
    predelayIndex = 0;
    const float allpassSeconds[8] = { 0.007f, 0.00873f, 0.01046f, 0.01219f, 0.01392f, 0.01565f, 0.01738f, 0.01911f };
    int ring = 2;
    shortestDiffusion = std::numeric_limits<int>::max();
    for (int i = 0; i < 8; ++i)
    {
        diffusionLengths[i] = std::max ((int) (allpassSeconds[i] * sr), 2);
        shortestDiffusion = std::min (shortestDiffusion, diffusionLengths[i]);
        while (ring < diffusionLengths[i])
            ring *= 2;
    }
    diffusion.assign ((size_t) ring * 8, 0.0f);
    diffusionSize = ring;
    diffusionMask = ring - 1;
    diffusionIndex = 0;

    std::fill (std::begin (dampState), std::end (dampState), 0.0f);
    phase = 0.0f;
    c30 = FxMath::smoothing (0.03, sr);
    c100 = 1.0 - std::exp (-1.0 / (0.1 * sr));
    c150 = 1.0 - std::exp (-1.0 / (0.15 * sr));
    amountSmoothed = 0.0f;
    roomSmoothed = 0.7;
    predelaySmoothed = 20.0;
    predelaySamples = (float) (predelaySmoothed * 0.001 * sr);
    heldReach = {};  // the lines' lengths and rate have changed
    wetOut = {};
    deriveFromSettings();
#if SPACE_REVERB_GATHERS
    gathers = WideLoads::use();
#endif
    quietTicks = networkLength;  // every line starts empty
    resting = statesAtRest();
}

bool SpaceReverb::statesAtRest() const noexcept
{
    return quietTicks >= networkLength && Vector4::anyNonzero (Vector4::load (dampState)) == 0 && Vector4::anyNonzero (Vector4::load (dampState + 4)) == 0
           && wetOut.left == 0.0f && wetOut.right == 0.0f && amountSmoothed == settings.amount
           && roomSmoothed == (double) settings.room && predelaySmoothed == predelayTarget;
}

// Line `line`, `delay` samples behind the write index, interpolated linearly; any delay
// wraps into the line (only settings outside their ranges need that).
float SpaceReverb::readWrapped (int line, float delay) const noexcept
{
    const double position = DelayLine::wrapPosition (networkIndex, delay, networkLength);
    const int older = (int) position;
    const int newer = older + 1 == networkLength ? 0 : older + 1;
    const float a = network[(size_t) older * numLines + (size_t) line];
    const float b = network[(size_t) newer * numLines + (size_t) line];
    return a + (b - a) * (float) (position - older);
}

void SpaceReverb::restThroughSilence (int numSamples) noexcept
{
    if (network.empty() || ! resting)
        return;
    // The modulation phase only: whole runs at once, with the bits of one step per sample.
    const float step = 0.13f / sampleRate;
    PhaseRun::advance (phase, step, numSamples, [step] (float p)
    {
        p += step;
        return p >= 1.0f ? p - 1.0f : p;
    });
}

// Silence stays silence (dry 0 plus a wet 0); only the modulation phase moves on.
inline void SpaceReverb::restTick() noexcept
{
    phase += 0.13f / sampleRate;
    if (phase >= 1.0f)
        phase -= 1.0f;
}

// The pieces of one sample that the sample-wise path and the stretch loops share, each the same
// arithmetic in the same order wherever it runs.
struct SpaceReverb::BlockKernel
{
    // The longest stretch taken at once: its arrays stay in the first cache level.
    static constexpr int stretch = 64;

    [[gnu::always_inline]] static Float8 load8 (const float* p) noexcept
    {
        Float8 v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    [[gnu::always_inline]] static void store8 (float* p, const Float8& v) noexcept { std::memcpy (p, &v, sizeof (v)); }

    // Both predelay sides at `delay` samples behind position `index`, interpolated, in lanes 0
    // and 1: what StereoDelayLine::read gives at the same tap.
    [[gnu::always_inline]] static Float4 predelayAt (const SpaceReverb& r, int index, float delay) noexcept
    {
        const DelayLine::Tap t = DelayLine::tapAt (index, r.predelayLength, (float) (r.predelayLength - 1), delay);
        const Float4 b = Vector4::loadPair (r.predelayPairs.data() + 2 * t.newer);
        const Float4 o = Vector4::loadPair (r.predelayPairs.data() + 2 * t.older);
        return b + (o - b) * t.fraction;
    }

    // The eight line lengths of one sample, in samples: the room's lengths, then the swing.
    [[gnu::always_inline]] static Float8 roomLengths (const SpaceReverb& r, float scale) noexcept { return load8 (r.lineSeconds) * scale * r.sampleRate; }

    [[gnu::always_inline]] static Float8 lineDelays (const Float8& lengths, const Float8& modSin, const Float8& modCos, float swing, float sinPhase,
                                                     float cosPhase) noexcept
    {
        return lengths + (modSin * cosPhase + modCos * sinPhase) * swing;
    }

    [[gnu::always_inline]] static Float8 lineDelays (const SpaceReverb& r, const Float8& lengths, float sinPhase, float cosPhase) noexcept
    {
        return lineDelays (lengths, load8 (r.modSin), load8 (r.modCos), r.swing, sinPhase, cosPhase);
    }

    // Some lane outside [0, longest), or NaN: such a sample reads its lines one by one, wrapped.
    [[gnu::always_inline]] static bool outside (const SpaceReverb& r, const Float8& delay, float least) noexcept
    {
        const Int8 out = (delay < least) | ~(delay < (float) (r.networkLength - 1));
        const Int4 halves = __builtin_shufflevector (out, out, 0, 1, 2, 3) | __builtin_shufflevector (out, out, 4, 5, 6, 7);
        return (halves[0] | halves[1] | halves[2] | halves[3]) != 0;
    }

    // The eight lines read `delay` behind write position `index`, each delay inside the line.
    [[gnu::always_inline]] static Float8 readLines (const SpaceReverb& r, int index, const Float8& delay) noexcept
    {
        const Int8 whole = __builtin_convertvector (delay, Int8);
        const Float8 fraction = delay - __builtin_convertvector (whole, Float8);
        const Int8 position = index - whole;
        const Int8 newer = position + (r.networkLength & (position < 0));
        // The older tap is the row before, or the last row where the newer is the first.
        const Int8 line { 0, 1, 2, 3, 4, 5, 6, 7 };
        const Int8 newerAt = newer * numLines + line;
        const Int8 olderAt = (newerAt - numLines) + ((r.networkLength * numLines) & (newer == 0));
        Float8 b, o;
#if SPACE_REVERB_GATHERS
        if (r.gathers)
            gatherTaps (r.network.data(), (const int32_t*) &newerAt, (const int32_t*) &olderAt, (float*) &b, (float*) &o);
        else
#endif
            for (int k = 0; k < numLines; ++k)
            {
                b[k] = r.network[(size_t) newerAt[k]];
                o[k] = r.network[(size_t) olderAt[k]];
            }
        return b + (o - b) * fraction;
    }

    // The two output sums and the plain sum, each left to right as written out
    //   outL = 0.35 (y0 - y1 + y2 - y3 + y4 - y5 + y6 - y7)
    //   outR = 0.35 (-y0 + y1 + y2 - y3 + y4 + y5 - y6 + y7)
    //   sum = 0 + y0 + ... + y7
    // in lanes 0, 1 and 2 (before the 0.35): a - b is a + (-b) exactly, and x + -0 is x, so each
    // lane adds what the scalar chain did.
    [[gnu::always_inline]] static Float4 sumsOf (const Float8& y) noexcept
    {
        Float4 sums = Float4 { 1.0f, -1.0f, 1.0f, 0.0f } * broadcast<0> (y) + Float4 { -0.0f, -0.0f, 0.0f, 0.0f };
        sums += Float4 { -1.0f, 1.0f, 1.0f, 0.0f } * broadcast<1> (y);
        sums += Float4 { 1.0f, 1.0f, 1.0f, 0.0f } * broadcast<2> (y);
        sums += Float4 { -1.0f, -1.0f, 1.0f, 0.0f } * broadcast<3> (y);
        sums += Float4 { 1.0f, 1.0f, 1.0f, 0.0f } * broadcast<4> (y);
        sums += Float4 { -1.0f, 1.0f, 1.0f, 0.0f } * broadcast<5> (y);
        sums += Float4 { 1.0f, -1.0f, 1.0f, 0.0f } * broadcast<6> (y);
        sums += Float4 { -1.0f, 1.0f, 1.0f, 0.0f } * broadcast<7> (y);
        return sums;
    }

    // Householder feedback (I - 2/8 ones) is lossless; the gains below 1 set the decay and
    // tanh bounds the loop whatever the settings. Even lines take the right input.
    [[gnu::always_inline]] static Float8 feedOf (const SpaceReverb& r, const Float8& y, float sum, float xL, float xR) noexcept
    {
        const float mixDown = 0.25f * sum;
        const Float8 input { xR, xL, xR, xL, xR, xL, xR, xL };
        return Vector8::flush (Vector8::tanh (0.23f * input + load8 (r.cappedGains) * (y - mixDown)));
    }

    // Lanes with any bit but the sign set, folded into one word.
    [[gnu::always_inline]] static uint32_t anyNonzero8 (const Float8& v) noexcept
    {
        return Vector4::anyNonzero (__builtin_shufflevector (v, v, 0, 1, 2, 3)) | Vector4::anyNonzero (__builtin_shufflevector (v, v, 4, 5, 6, 7));
    }

    // Each sample's line delays in `lines` replaced by its damped lines, `damp` the damping's
    // state before the first.
    static Float8 dampedTapsLoaded (const SpaceReverb& r, float (*lines)[numLines], int n, Float8 damp) noexcept
    {
        int index = r.networkIndex;
        for (int j = 0; j < n; ++j)
        {
            const Float8 y = readLines (r, index, load8 (lines[j]));
            damp = Vector8::flush (damp + (y - damp) * r.dampingCoefficient);
            store8 (lines[j], damp);
            index = index + 1 == r.networkLength ? 0 : index + 1;
        }
        return damp;
    }

#if SPACE_REVERB_GATHERS
    // The same with gathered taps, as readLines finds them, from each lane's element of the write
    // row, which steps one row a sample and goes back to the first row where the index wraps; a
    // tap before the first row wraps by the lines' size, found as the smaller of the two as
    // unsigned numbers.
    __attribute__ ((target ("avx2"))) static Float8 dampedTapsGathered (const SpaceReverb& r, float (*lines)[numLines], int n, Float8 damp) noexcept
    {
        const float* const network = r.network.data();
        const Int8 line { 0, 1, 2, 3, 4, 5, 6, 7 };
        const int size = r.networkLength * numLines;
        const float dampingCoefficient = r.dampingCoefficient;
        const auto wrapped = [size] (Int8 at) __attribute__ ((target ("avx2"), always_inline))
        {
            const UInt8 a = (UInt8) at, b = (UInt8) (at + size);
            return (Int8) (a < b ? a : b);
        };
        int index = r.networkIndex;
        for (int j = 0; j < n;)
        {
            const int end = std::min (n, j + r.networkLength - index);
            Int8 row = index * numLines + line;
#pragma GCC unroll 4
            for (; j < end; ++j, row += numLines)
            {
                const Float8 delay = load8 (lines[j]);
                const Int8 whole = __builtin_convertvector (delay, Int8);
                const Float8 fraction = delay - __builtin_convertvector (whole, Float8);
                const Int8 newerAt = wrapped (row - whole * numLines);
                const Float8 b = (Float8) _mm256_i32gather_ps (network, (__m256i) newerAt, 4);
                const Float8 o = (Float8) _mm256_i32gather_ps (network, (__m256i) wrapped (newerAt - numLines), 4);
                damp = Vector8::flush (damp + ((b + (o - b) * fraction) - damp) * dampingCoefficient);
                store8 (lines[j], damp);
            }
            index = 0;
        }
        return damp;
    }
#endif

    static bool takeStretch (SpaceReverb& r, const float* left, const float* right, float* wetLeft, float* wetRight, int n) noexcept;
};

[[gnu::always_inline]] inline void SpaceReverb::process (float& left, float& right) noexcept
{
    const float sr = sampleRate;
    const float dryL = left, dryR = right;
    uint32_t loud = Vector4::anyNonzero (Float4 { left, right, 0.0f, 0.0f });

    Vector4::storePair (predelayPairs.data() + 2 * predelayIndex, Float4 { left, right, 0.0f, 0.0f });
    if (predelaySmoothed != predelayTarget)
    {
        FxMath::follow (predelaySmoothed, predelayTarget, c100);
        predelaySamples = (float) (predelaySmoothed * 0.001 * sr);
    }
    const Float4 delayed = BlockKernel::predelayAt (*this, predelayIndex, predelaySamples);
    predelayIndex = predelayIndex + 1 == predelayLength ? 0 : predelayIndex + 1;

    // Each all-pass stores zero when its input and output are zero: while the input is silent,
    // the chain's values say whether anything but zeros went into the diffusion.
    // The left and right chains run side by side, stage i of each in one vector. Every stage
    // reads what it stored at least two samples ago, so all eight loads come first.
    Float4 diffused = delayed;
    Int4 chain = (Int4) diffused;
    {
        float* const ring = diffusion.data();
        const int written = diffusionIndex;
        Int4 leftLengths, rightLengths;
        std::memcpy (&leftLengths, diffusionLengths, sizeof (leftLengths));
        std::memcpy (&rightLengths, diffusionLengths + 4, sizeof (rightLengths));
        const Int8 lengths = __builtin_shufflevector (leftLengths, rightLengths, 0, 4, 1, 5, 2, 6, 3, 7);
        const Int8 slot { 0, 1, 2, 3, 4, 5, 6, 7 };
        const Int8 at = ((written - lengths) & diffusionMask) + slot * diffusionSize;
        Float8 stored;
#if SPACE_REVERB_GATHERS
        if (gathers)
            gatherEight (ring, (const int32_t*) &at, (float*) &stored);
        else
#endif
            for (int k = 0; k < 8; ++k)
                stored[k] = ring[(size_t) at[k]];

        const auto stage = [&diffused, &chain] (Float4 fromRing)
        {
            const Float4 v = fromRing - 0.6f * diffused;
            const Float4 next = Vector4::flush (0.6f * v + diffused);
            diffused = v;
            chain |= (Int4) diffused;
            return next;
        };
        const Float4 s0 = stage (pairAt<0> (stored));
        const Float4 s1 = stage (pairAt<1> (stored));
        const Float4 s2 = stage (pairAt<2> (stored));
        const Float4 s3 = stage (pairAt<3> (stored));
        const Float8 row = Vector8::join (__builtin_shufflevector (s0, s1, 0, 1, 4, 5), __builtin_shufflevector (s2, s3, 0, 1, 4, 5));
        for (int k = 0; k < 8; ++k)
            ring[(size_t) (k * diffusionSize + written)] = row[k];
        diffusionIndex = (written + 1) & diffusionMask;
    }
    if (loud == 0)
        loud = Vector4::anyNonzero ((Float4) chain);
    const float xL = diffused[0], xR = diffused[1];

    if (roomSmoothed != (double) settings.room)
        FxMath::follow (roomSmoothed, (double) settings.room, c150);
    phase += 0.13f / sr;
    if (phase >= 1.0f)
        phase -= 1.0f;

    const float scale = (float) (1.7 * roomSmoothed + 0.5);

    // sin(0.79 i + 2 pi phase) by the angle sum: one sine and cosine per sample, not eight.
    float sine, cosine;
    sineCosine (6.2831855f * phase, sine, cosine);
    const Float8 delay = BlockKernel::lineDelays (*this, BlockKernel::roomLengths (*this, scale), sine, cosine);

    Float8 y;
    if (! BlockKernel::outside (*this, delay, 0.0f))
        y = BlockKernel::readLines (*this, networkIndex, delay);
    else
        for (int i = 0; i < numLines; ++i)
            y[i] = readWrapped (i, delay[i]);
    const Float8 damp = BlockKernel::load8 (dampState);
    y = Vector8::flush (damp + (y - damp) * dampingCoefficient);
    BlockKernel::store8 (dampState, y);

    const Float4 sums = BlockKernel::sumsOf (y);
    const float outL = 0.35f * sums[0];
    const float outR = 0.35f * sums[1];

    const Float8 feed = BlockKernel::feedOf (*this, y, sums[2], xL, xR);
    std::memcpy (network.data() + (size_t) networkIndex * numLines, &feed, sizeof (feed));
    if (loud == 0)
        loud = BlockKernel::anyNonzero8 (feed);
    networkIndex = networkIndex + 1 == networkLength ? 0 : networkIndex + 1;

    if (amountSmoothed != settings.amount)
        FxMath::follow (amountSmoothed, settings.amount, c30);
    wetOut = { outL * amountSmoothed, outR * amountSmoothed };
    left = dryL * (1.0f - 0.35f * amountSmoothed) + wetOut.left;
    right = dryR * (1.0f - 0.35f * amountSmoothed) + wetOut.right;

    quietTicks = loud != 0 ? 0 : std::min (quietTicks + 1, networkLength);
    if (quietTicks >= networkLength)
        resting = statesAtRest();
}

// Built for both instruction sets, with the sample's work inlined: one call per sample.
ORVEL_WIDE_VECTORS void SpaceReverb::tick (float& left, float& right) noexcept
{
    if (network.empty())
        return;

    if (resting)
    {
        if (isExactlyZero ({ left, right }))
        {
            restTick();
            return;
        }
        resting = false;
    }
    process (left, right);
}

// `n` samples (at most `stretch`, and no more than the shortest all-pass) stage by stage
// instead of sample by sample. Nothing a sample of the stretch reads was written within it:
// the all-passes read at least their shortest length back, the lines at least `n` back (checked
// here), and the predelay no further back than its length less the stretch. So each stage can
// take the whole stretch before the next, and every sample gets exactly the arithmetic of
// process. False, with nothing changed, when a line or the predelay reaches too far; then
// the stretch goes sample by sample.
[[gnu::always_inline]] inline bool SpaceReverb::BlockKernel::takeStretch (SpaceReverb& r, const float* left, const float* right, float* wetLeft,
                                                                          float* wetRight, int n) noexcept
{
    const float sr = r.sampleRate;
    alignas (32) float lines[stretch][numLines];  // each sample's line delays, then its damped lines
    alignas (32) float predelays[stretch];

    // The glides and the modulation, worked out ahead in locals: kept only if the stretch is taken.
    float phase = r.phase, predelay = r.predelaySamples;
    double room = r.roomSmoothed, predelayMs = r.predelaySmoothed;
    const float step = 0.13f / sr;
    const float farthest = (float) (r.predelayLength - n - 2);
    // A reach kept (setSettings drops it when the room, the predelay or the swing moves, so
    // neither glides while it is kept): the lengths and the reach hold.
    HeldReach& held = r.heldReach;
    const bool heldAgain = held.inside;
    const bool predelayGlides = ! heldAgain && predelayMs != r.predelayTarget;
    const bool roomGlides = ! heldAgain && room != (double) r.settings.room;
    bool reachable = true;
    if (predelayGlides)
        for (int j = 0; j < n; ++j)
        {
            if (predelayMs != r.predelayTarget)
            {
                FxMath::follow (predelayMs, r.predelayTarget, r.c100);
                predelay = (float) (predelayMs * 0.001 * sr);
            }
            predelays[j] = predelay;
            reachable &= predelay >= 0.0f && predelay < farthest;
        }
    else if (! heldAgain)
        reachable = predelay >= 0.0f && predelay < farthest;

    // Every lane of every sample inside [n, longest): folded into one mask, asked once.
    Int8 inside = Int8 {} - 1;
    const float longest = (float) (r.networkLength - 1);
    // Each sample's angle and room scale first, then the sines and cosines four samples a step.
    alignas (32) float angles[stretch + 8], scales[stretch];
    float scale = (float) (1.7 * room + 0.5);
    // A room glide far from landing takes plain steps: each step's value is follow's, and no
    // step of the stretch can land (see glideStaysAway). Its scales then move one way only.
    const bool roomSteps = roomGlides && glideStaysAway (room, (double) r.settings.room, r.c150, n);
    if (roomSteps)
    {
        const double target = (double) r.settings.room, c = r.c150;
        for (int j = 0; j < n; ++j)
        {
            room = room + (target - room) * c;
            scales[j] = (float) (1.7 * room + 0.5);
        }
        scale = scales[n - 1];
    }
    else if (roomGlides)
        for (int j = 0; j < n; ++j)
        {
            if (room != (double) r.settings.room)
                FxMath::follow (room, (double) r.settings.room, r.c150);
            scale = (float) (1.7 * room + 0.5);
            scales[j] = scale;
        }
    // The phase in exact runs (see PhaseRun), eight samples a vector step; a step a run cannot
    // take (the wrap among them) alone.
    for (int j = 0; j < n;)
    {
        float increment = 0.0f;
        if (const int run = PhaseRun::run (phase, step, n - j, increment); run > 0)
        {
            const Float8 counts { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
            for (int m = 0; m < run; m += 8)
                store8 (angles + j + m, 6.2831855f * (phase + (counts + (float) m) * increment));
            phase = phase + (float) run * increment;
            j += run;
            continue;
        }
        phase += step;
        if (phase >= 1.0f)
            phase -= 1.0f;
        angles[j++] = 6.2831855f * phase;
    }
    for (int j = n; j % 4 != 0; ++j)
        angles[j] = 0.0f;
    const Float8 modSin = load8 (r.modSin), modCos = load8 (r.modCos);
    const float swing = r.swing;
    // A room that holds gives every sample the same lengths before the swing. They move with the
    // swing by at most 2 |swing| (each of the two products is at most 1 in size, and every
    // rounding keeps its order): lengths that far and a sample more inside the range keep every
    // sample's delays inside, so none of them needs the test.
    // A room that glides one way (plain steps) keeps each sample's lengths between the first
    // sample's and the last's, lane by lane: the scale and the lengths round monotonically.
    Float8 heldLengths;
    bool surelyInside = false;
    if (heldAgain)
    {
        heldLengths = load8 (held.lengths);
        surelyInside = true;
    }
    else
    {
        heldLengths = roomLengths (r, scale);
        if (! roomGlides || roomSteps)
        {
            Float8 lowest = heldLengths, highest = heldLengths;
            if (roomSteps)
            {
                const Float8 first = roomLengths (r, scales[0]);
                lowest = first < heldLengths ? first : heldLengths;
                highest = first < heldLengths ? heldLengths : first;
            }
            const Float4 lower = Vector8::low (lowest) < Vector8::high (lowest) ? Vector8::low (lowest) : Vector8::high (lowest);
            const Float4 upper = Vector8::low (highest) < Vector8::high (highest) ? Vector8::high (highest) : Vector8::low (highest);
            const float least = std::min (std::min (lower[0], lower[1]), std::min (lower[2], lower[3]));
            const float most = std::max (std::max (upper[0], upper[1]), std::max (upper[2], upper[3]));
            const float reach = 2.0f * std::abs (swing) + 1.0f;
            surelyInside = least - reach >= (float) n && most + reach < longest;
            if (! roomGlides && ! predelayGlides)
            {
                // Kept for the stretches that follow, the reach asked for the longest of them.
                store8 (held.lengths, heldLengths);
                held.room = room;
                held.predelay = predelay;
                held.swing = swing;
                held.inside = least - reach >= (float) stretch && most + reach < longest && predelay >= 0.0f
                              && predelay < (float) (r.predelayLength - stretch - 2);
            }
        }
    }
    // Each form decided once for the stretch: whether the delays need the test, whether the room
    // glides.
    const auto delays = [&] (auto tests, auto glides)
    {
        for (int j = 0; j < n; j += 4)
        {
            Float4 sines, cosines;
            sineCosine (Vector4::load (angles + j), sines, cosines);
            const auto one = [&] (int k) __attribute__ ((always_inline))
            {
                const Float8 delay = lineDelays (decltype (glides)::value ? roomLengths (r, scales[j + k]) : heldLengths, modSin, modCos, swing, sines[k],
                                                 cosines[k]);
                if (decltype (tests)::value)
                    inside &= (delay >= (float) n) & (delay < longest);
                store8 (lines[j + k], delay);
            };
            // A whole four (the usual case) without a test per sample.
            if (j + 4 <= n)
            {
                one (0);
                one (1);
                one (2);
                one (3);
            }
            else
                for (int k = 0; j + k < n; ++k)
                    one (k);
        }
    };
    if (surelyInside && roomGlides)
        delays (std::false_type {}, std::true_type {});
    else if (surelyInside)
        delays (std::false_type {}, std::false_type {});
    else if (! roomGlides)
        delays (std::true_type {}, std::false_type {});
    else
        delays (std::true_type {}, std::true_type {});
    const Int4 insideHalves = __builtin_shufflevector (inside, inside, 0, 1, 2, 3) & __builtin_shufflevector (inside, inside, 4, 5, 6, 7);
    reachable &= (insideHalves[0] & insideHalves[1] & insideHalves[2] & insideHalves[3]) != 0;
    if (! reachable)
        return false;
    r.phase = phase;
    r.roomSmoothed = room;
    r.predelaySmoothed = predelayMs;
    r.predelaySamples = predelay;

    // Predelay, one sample at a time: its pair written, then its tap read. A tap never reaches a
    // pair a later sample of the stretch writes (see `farthest`), so each reads what it would
    // with the whole stretch written first. The input is read here, before the outputs (which
    // may be the same arrays) are written; whether it held anything is kept for the rest count.
    alignas (32) float xL[stretch], xR[stretch];
    alignas (32) int32_t chain[stretch], heard[stretch];
    {
        float* const pairs = r.predelayPairs.data();
        const int length = r.predelayLength;
        int index = r.predelayIndex;
        // Each sample's two sides folded into one word, eight samples a step: the input's into
        // `heard` before the pairs are written, the predelay's into `chain` after it is read.
        const auto fold = [n] (const float* a, const float* b, int32_t* to)
        {
            int j = 0;
            for (; j + 8 <= n; j += 8)
            {
                const Int8 bits = (Int8) load8 (a + j) | (Int8) load8 (b + j);
                std::memcpy (to + j, &bits, sizeof (bits));
            }
            for (; j < n; ++j)
            {
                int32_t x, y;
                std::memcpy (&x, a + j, sizeof (x));
                std::memcpy (&y, b + j, sizeof (y));
                to[j] = x | y;
            }
        };
        fold (left, right, heard);
        const auto take = [&] (int j, Float4 delayed)
        {
            xL[j] = delayed[0];
            xR[j] = delayed[1];
        };
        const auto write = [&] (int j)
        {
            pairs[2 * index] = left[j];
            pairs[2 * index + 1] = right[j];
        };
        if (predelayGlides)
            for (int j = 0; j < n; ++j)
            {
                write (j);
                take (j, predelayAt (r, index, predelays[j]));
                index = index + 1 == length ? 0 : index + 1;
            }
        else
        {
            // One tap for the stretch, its two positions stepping with the write index. Every
            // pair is written first (no tap reaches a later sample's pair), then read; in runs
            // that stay short of the line's end, four samples a step.
            const DelayLine::Tap t = DelayLine::tapAt (index, length, (float) (length - 1), predelay);
            for (int j = 0; j < n;)
            {
                const int run = std::min (n - j, length - index);
                int k = 0;
                for (; k + 4 <= run; k += 4)
                {
                    const Float4 l = Vector4::load (left + j + k), rr = Vector4::load (right + j + k);
                    Vector4::store (pairs + 2 * (index + k), __builtin_shufflevector (l, rr, 0, 4, 1, 5));
                    Vector4::store (pairs + 2 * (index + k) + 4, __builtin_shufflevector (l, rr, 2, 6, 3, 7));
                }
                for (; k < run; ++k)
                {
                    pairs[2 * (index + k)] = left[j + k];
                    pairs[2 * (index + k) + 1] = right[j + k];
                }
                j += run;
                index = index + run == length ? 0 : index + run;
            }
            // The older tap is the pair before the newer unless the newer is the line's first.
            for (int j = 0, newer = t.newer; j < n;)
            {
                if (newer == 0)
                {
                    const Float4 b = Vector4::loadPair (pairs);
                    const Float4 o = Vector4::loadPair (pairs + 2 * (length - 1));
                    take (j, b + (o - b) * t.fraction);
                    ++j;
                    newer = 1;
                    continue;
                }
                const int run = std::min (n - j, length - newer);
                int k = 0;
                for (; k + 4 <= run; k += 4)
                {
                    const Float8 b = load8 (pairs + 2 * (newer + k)), o = load8 (pairs + 2 * (newer + k) - 2);
                    const Float8 x = b + (o - b) * t.fraction;
                    Vector4::store (xL + j + k, __builtin_shufflevector (x, x, 0, 2, 4, 6));
                    Vector4::store (xR + j + k, __builtin_shufflevector (x, x, 1, 3, 5, 7));
                }
                for (; k < run; ++k)
                {
                    const Float4 b = Vector4::loadPair (pairs + 2 * (newer + k));
                    const Float4 o = Vector4::loadPair (pairs + 2 * (newer + k) - 2);
                    take (j + k, b + (o - b) * t.fraction);
                }
                j += run;
                newer = newer + run == length ? 0 : newer + run;
            }
        }
        r.predelayIndex = index;
        fold (xL, xR, chain);
    }

    // Diffusion: each all-pass over the stretch, the left chain in xL, the right in xR.
    {
        const int written = r.diffusionIndex, size = r.diffusionSize, mask = r.diffusionMask;
        // One all-pass over `count` samples from j of chain d, reading `from` and writing `next`.
        const auto pass = [&chain] (float* d, const float* from, float* next, int j, int count)
        {
            for (; j + 8 <= count; j += 8)
            {
                const Float8 x = load8 (d + j);
                const Float8 v = load8 (from + j) - 0.6f * x;
                store8 (next + j, Vector8::flush (0.6f * v + x));
                store8 (d + j, v);
                Int8 c;
                std::memcpy (&c, chain + j, sizeof (c));
                c |= (Int8) v;
                std::memcpy (chain + j, &c, sizeof (c));
            }
            for (; j < count; ++j)
            {
                const Float4 x { d[j], 0.0f, 0.0f, 0.0f };
                const Float4 v = Float4 { from[j], 0.0f, 0.0f, 0.0f } - 0.6f * x;
                next[j] = Vector4::flush (0.6f * v + x)[0];
                d[j] = v[0];
                chain[j] |= ((Int4) v)[0];
            }
        };
        const bool writesStraight = written + n <= size;
        // Where no ring wraps within the stretch (the usual case), eight samples of both chains
        // go through all four stages at once, held in registers between the stages: each
        // all-pass reads only what was stored before the stretch, so the order of the stages'
        // samples does not show.
        // Every ring's read and write offsets into `diffusion` at once, one ring a lane (ring k
        // holds left stage k / 2 for even k, right stage k / 2 for odd).
        Int4 leftLengths, rightLengths;
        std::memcpy (&leftLengths, r.diffusionLengths, sizeof (leftLengths));
        std::memcpy (&rightLengths, r.diffusionLengths + 4, sizeof (rightLengths));
        const Int8 readsAt = (written - __builtin_shufflevector (leftLengths, rightLengths, 0, 4, 1, 5, 2, 6, 3, 7)) & mask;
        const Int8 wraps = (readsAt + n) > size;
        const Int4 wrapHalves = __builtin_shufflevector (wraps, wraps, 0, 1, 2, 3) | __builtin_shufflevector (wraps, wraps, 4, 5, 6, 7);
        const bool unwrapped = writesStraight && (wrapHalves[0] | wrapHalves[1] | wrapHalves[2] | wrapHalves[3]) == 0;
        if (unwrapped)
        {
            // The rings' pointers, four a vector: the buffer's address plus each offset in bytes.
            const Int8 ringStarts = Int8 { 0, 1, 2, 3, 4, 5, 6, 7 } * size;
            const Long4 base = Long4 {} + (int64_t) (intptr_t) r.diffusion.data();
            const auto pointers = [base] (Int8 offsets, void* to)
            {
                const Long4 low = base + __builtin_convertvector (__builtin_shufflevector (offsets, offsets, 0, 1, 2, 3), Long4) * (int64_t) sizeof (float);
                const Long4 high = base + __builtin_convertvector (__builtin_shufflevector (offsets, offsets, 4, 5, 6, 7), Long4) * (int64_t) sizeof (float);
                std::memcpy (to, &low, sizeof (low));
                std::memcpy (static_cast<char*> (to) + sizeof (low), &high, sizeof (high));
            };
            const float* readPointers[8];
            float* writePointers[8];
            static_assert (sizeof (readPointers) == 2 * sizeof (Long4) && sizeof (intptr_t) == sizeof (int64_t));
            pointers (ringStarts + readsAt, readPointers);
            pointers (ringStarts + written, writePointers);
            const auto reads = [&readPointers] (int ring) { return readPointers[ring]; };
            const auto writes = [&writePointers] (int ring) { return writePointers[ring]; };
            int j = 0;
            for (; j + 8 <= n; j += 8)
            {
                Float8 d[2] = { load8 (xL + j), load8 (xR + j) };
                Int8 c;
                std::memcpy (&c, chain + j, sizeof (c));
                for (int ring = 0; ring < 8; ++ring)
                {
                    Float8& x = d[ring & 1];
                    const Float8 v = load8 (reads (ring) + j) - 0.6f * x;
                    store8 (writes (ring) + j, Vector8::flush (0.6f * v + x));
                    x = v;
                    c |= (Int8) v;
                }
                store8 (xL + j, d[0]);
                store8 (xR + j, d[1]);
                std::memcpy (chain + j, &c, sizeof (c));
            }
            for (; j < n; ++j)
            {
                float d[2] = { xL[j], xR[j] };
                for (int ring = 0; ring < 8; ++ring)
                {
                    const Float4 x { d[ring & 1], 0.0f, 0.0f, 0.0f };
                    const Float4 v = Float4 { reads (ring)[j], 0.0f, 0.0f, 0.0f } - 0.6f * x;
                    writes (ring)[j] = Vector4::flush (0.6f * v + x)[0];
                    d[ring & 1] = v[0];
                    chain[j] |= ((Int4) v)[0];
                }
                xL[j] = d[0];
                xR[j] = d[1];
            }
        }
        else
            for (int stage = 0; stage < 4; ++stage)
            {
                // Stage i of the left chain is ring 2i, of the right ring 2i + 1: apart from each other,
                // so where neither wraps both go through in one loop, each chunk's left then right.
                float* const ringLeft = r.diffusion.data() + (size_t) (2 * stage) * (size_t) size;
                float* const ringRight = ringLeft + size;
                const int readLeft = (written - r.diffusionLengths[stage]) & mask;
                const int readRight = (written - r.diffusionLengths[stage + 4]) & mask;
                if (writesStraight && readLeft + n <= size && readRight + n <= size)
                {
                    const float* const fromLeft = ringLeft + readLeft;
                    const float* const fromRight = ringRight + readRight;
                    float* const nextLeft = ringLeft + written;
                    float* const nextRight = ringRight + written;
                    int j = 0;
                    for (; j + 8 <= n; j += 8)
                    {
                        pass (xL, fromLeft, nextLeft, j, j + 8);
                        pass (xR, fromRight, nextRight, j, j + 8);
                    }
                    pass (xL, fromLeft, nextLeft, j, n);
                    pass (xR, fromRight, nextRight, j, n);
                    continue;
                }
                for (int side = 0; side < 2; ++side)
                {
                    float* const ring = side == 0 ? ringLeft : ringRight;
                    float* const d = side == 0 ? xL : xR;
                    const int readAt = side == 0 ? readLeft : readRight;
                    // Straight through the ring where neither the reads nor the writes wrap (each chunk
                    // loads before it stores, and a read is never of a later write than its own
                    // chunk's), through copies where they do.
                    alignas (32) float fromCopy[stretch], nextCopy[stretch];
                    const bool straight = readAt + n <= size && writesStraight;
                    const float* from = ring + readAt;
                    float* next = ring + written;
                    if (! straight)
                    {
                        const int firstRead = std::min (n, size - readAt);
                        std::copy (ring + readAt, ring + readAt + firstRead, fromCopy);
                        std::copy (ring, ring + (n - firstRead), fromCopy + firstRead);
                        from = fromCopy;
                        next = nextCopy;
                    }
                    pass (d, from, next, 0, n);
                    if (! straight)
                    {
                        const int firstWrite = std::min (n, size - written);
                        std::copy (nextCopy, nextCopy + firstWrite, ring + written);
                        std::copy (nextCopy + firstWrite, nextCopy + n, ring);
                    }
                }
            }
        r.diffusionIndex = (written + n) & mask;
    }

    // The lines: each sample's taps (all written before the stretch) and the damping.
    Float8 damp = load8 (r.dampState);
#if SPACE_REVERB_GATHERS
    if (r.gathers)
        damp = dampedTapsGathered (r, lines, n, damp);
    else
#endif
        damp = dampedTapsLoaded (r, lines, n, damp);
    store8 (r.dampState, damp);

    // The sums of each sample, eight samples at once: the lines of eight samples turned so that
    // each vector holds one line across them, then the same chain of additions lane by lane.
    // Each sample's feedback row and wet output follow from its sums.
    float* const network = r.network.data();
    const int networkLength = r.networkLength;
    int row = r.networkIndex;
    float amount = r.amountSmoothed;
    const float amountTarget = r.settings.amount;
    const auto feed = [&] (int k, float sum)
    {
        store8 (network + (size_t) row * numLines, feedOf (r, load8 (lines[k]), sum, xL[k], xR[k]));
        row = row + 1 == networkLength ? 0 : row + 1;
    };
    const auto wet = [&] (int k, float outL, float outR)
    {
        if (amount != amountTarget)
            FxMath::follow (amount, amountTarget, r.c30);
        wetLeft[k] = outL * amount;
        wetRight[k] = outR * amount;
    };
    int j = 0;
    for (; j + 8 <= n; j += 8)
    {
        Float8 rows[8];
        for (int k = 0; k < 8; ++k)
            rows[k] = load8 (lines[j + k]);
        // Turned: c[i] holds line i of the eight samples.
        Vector8::transpose (rows);
        const Float8 (&c)[8] = rows;
        Float8 l = c[0] + -0.0f, rr = -c[0] + -0.0f, s = c[0] + 0.0f;
        l += -c[1];
        rr += c[1];
        s += c[1];
        l += c[2];
        rr += c[2];
        s += c[2];
        l += -c[3];
        rr += -c[3];
        s += c[3];
        l += c[4];
        rr += c[4];
        s += c[4];
        l += -c[5];
        rr += c[5];
        s += c[5];
        l += c[6];
        rr += -c[6];
        s += c[6];
        l += -c[7];
        rr += c[7];
        s += c[7];
        const Float8 outL = 0.35f * l, outR = 0.35f * rr;
        // feedOf for each of the eight samples, with what it works out from the sums and the
        // inputs (each lane's own operation) taken for all eight at once: the mix-downs, and the
        // scaled inputs as right-left pairs, each sample's pair then loaded into every lane pair.
        alignas (32) float mixDowns[8], inputPairs[16];
        store8 (mixDowns, 0.25f * s);
        {
            const Float8 inL = 0.23f * load8 (xL + j), inR = 0.23f * load8 (xR + j);
            store8 (inputPairs, __builtin_shufflevector (inR, inL, 0, 8, 1, 9, 2, 10, 3, 11));
            store8 (inputPairs + 8, __builtin_shufflevector (inR, inL, 4, 12, 5, 13, 6, 14, 7, 15));
        }
        const Float8 gains = load8 (r.cappedGains);
        const auto feedRow = [&] (int k) __attribute__ ((always_inline))
        {
            double pair;
            std::memcpy (&pair, inputPairs + 2 * k, sizeof (pair));
            const Double4 pairs { pair, pair, pair, pair };
            Float8 input;
            std::memcpy (&input, &pairs, sizeof (input));
            const float m = mixDowns[k];
            const Float8 mixDown { m, m, m, m, m, m, m, m };
            return Vector8::flush (Vector8::tanh (input + gains * (load8 (lines[j + k]) - mixDown)));
        };
        // Eight rows in a row unless the index wraps among them.
        if (row + 8 < networkLength)
        {
            float* const written = network + (size_t) row * numLines;
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k)
                store8 (written + k * numLines, feedRow (k));
            row += 8;
        }
        else
            for (int k = 0; k < 8; ++k)
            {
                store8 (network + (size_t) row * numLines, feedRow (k));
                row = row + 1 == networkLength ? 0 : row + 1;
            }
        if (amount == amountTarget)
        {
            store8 (wetLeft + j, outL * amount);
            store8 (wetRight + j, outR * amount);
        }
        else
            for (int k = 0; k < 8; ++k)
                wet (j + k, outL[k], outR[k]);
    }
    for (; j < n; ++j)
    {
        const Float4 sums = sumsOf (load8 (lines[j]));
        feed (j, sums[2]);
        wet (j, 0.35f * sums[0], 0.35f * sums[1]);
    }
    r.amountSmoothed = amount;

    // The last sample that held anything but zeros (input, all-passes or feedback) restarts
    // the count of quiet ticks; the stretch is taken only while that count stays short of rest.
    // `row` has stepped past the stretch's last row: it is the next write index.
    int quiet = 0;
    for (int k = n - 1, at = row; k >= 0; --k, ++quiet)
    {
        at = at == 0 ? networkLength - 1 : at - 1;
        const uint32_t loud = (uint32_t) ((heard[k] | chain[k]) & 0x7fffffff) | anyNonzero8 (load8 (network + (size_t) at * numLines));
        if (loud != 0)
            break;
    }
    r.quietTicks = quiet == n ? r.quietTicks + n : quiet;
    r.networkIndex = row;

    r.wetOut = { wetLeft[n - 1], wetRight[n - 1] };
    return true;
}

// What tick does sample by sample: stretches at once where nothing in them reads what they
// write, and each stretch of silence a resting reverb is fed taken at once (exactly as that
// many ticks).
ORVEL_WIDE_VECTORS void SpaceReverb::wetBlock (const float* left, const float* right, float* wetLeft, float* wetRight,
                                               int numSamples) noexcept
{
    const auto rested = [this, wetLeft, wetRight] (int i, int count)
    {
        std::fill (wetLeft + i, wetLeft + i + count, wetOut.left);
        std::fill (wetRight + i, wetRight + i + count, wetOut.right);
    };
    if (network.empty())
    {
        rested (0, numSamples);  // a reverb never prepared leaves its wet output where it is
        return;
    }
    const int longest = std::min (BlockKernel::stretch, shortestDiffusion);
    for (int i = 0; i < numSamples;)
    {
        if (resting)
        {
            int count = 0;
            while (i + count < numSamples && isExactlyZero ({ left[i + count], right[i + count] }))
                ++count;
            restThroughSilence (count);
            rested (i, count);
            i += count;
            if (i == numSamples)
                break;
            resting = false;
        }
        const int n = std::min (longest, numSamples - i);
        // Near rest the count of quiet ticks decides sample by sample.
        if (quietTicks + n < networkLength && BlockKernel::takeStretch (*this, left + i, right + i, wetLeft + i, wetRight + i, n))
        {
            i += n;
            continue;
        }
        for (const int end = i + n; i < end && ! resting; ++i)
        {
            float l = left[i], r = right[i];
            process (l, r);
            wetLeft[i] = wetOut.left;
            wetRight[i] = wetOut.right;
        }
    }
}
