#include "engine/SpaceReverb.h"

#include "engine/FxMath.h"
#include "engine/PhaseRun.h"
#include "engine/WideLoads.h"

#include <algorithm>
#include <cmath>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
#endif

// The 8-lane helpers below are always inlined into the wide-vector kernel: no call passes such
// a vector, so the compiler's note on their calling convention (given at the end of the file,
// hence for the whole of it) does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
namespace
{
// The eight lines in one vector: one AVX register on the wide build, two halves on the baseline.
typedef float Float8 __attribute__ ((vector_size (32)));
typedef int32_t Int8 __attribute__ ((vector_size (32)));

[[gnu::always_inline]] inline Float8 join (Float4 low, Float4 high) noexcept
{
    return __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

[[gnu::always_inline]] inline Float8 select (const Int8& mask, const Float8& whenSet, const Float8& otherwise) noexcept
{
    return (Float8) (((Int8) whenSet & mask) | ((Int8) otherwise & ~mask));
}

// Vector4::flush and FxMath::tanh on eight lanes: the same operations in the same order.
[[gnu::always_inline]] inline Float8 flush8 (const Float8& v) noexcept
{
    const Int8 magnitude = (Int8) v & 0x7fffffff;
    const Int8 tiny = (Float8) magnitude < 1.0e-15f;
    return (Float8) ((Int8) v & ~tiny);
}

[[gnu::always_inline]] inline Float8 tanh8 (const Float8& in) noexcept
{
    Float8 x = in;
    const Float8 limit = Float8 {} + 7.6224f;
    x = select (x > limit, limit, x);
    x = select (x < -limit, -limit, x);
    const Float8 y = x * x;
    const Float8 p = 13749310575.0f + y * (1964187225.0f + y * (64324260.0f + y * (675675.0f + y * (2145.0f + y))));
    const Float8 q = 13749310575.0f + y * (6547290750.0f + y * (413513100.0f + y * (7567560.0f + y * (45045.0f + y * 66.0f))));
    Float8 t = x * p / q;
    const Float8 one = Float8 {} + 1.0f;
    t = select (t > one, one, t);
    return select (t < -one, -one, t);
}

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
        modSin[i / 4][i % 4] = std::sin (0.79f * (float) i);
        modCos[i / 4][i % 4] = std::cos (0.79f * (float) i);
        lineSeconds[i / 4][i % 4] = lineTimes[i];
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
    if (resting)
        resting = statesAtRest();
}

void SpaceReverb::deriveFromSettings() noexcept
{
    predelayTarget = std::clamp (settings.predelay, 0.0f, 200.0f);
    dampingCoefficient = (1.0f - std::clamp (settings.damping, 0.0f, 1.0f)) * 0.75f + 0.04f;  // 0.79 .. 0.04
    swing = settings.modulation * sampleRate * 0.0005f;
    for (int i = 0; i < numLines; ++i)
        cappedGains[i / 4][i % 4] = std::min (settings.gains[i], 0.998f);
}

void SpaceReverb::prepare (double newSampleRate)
{
    const float sr = (float) newSampleRate;
    sampleRate = sr;

    const int lineLength = std::max ((int) (0.25f * sr), 2);
    networkLength = lineLength;
    network.assign ((size_t) lineLength * numLines, 0.0f);
    networkIndex = 0;
    predelayLine.allocate (lineLength);
    const float allpassSeconds[8] = { 0.007f, 0.00873f, 0.01046f, 0.01219f, 0.01392f, 0.01565f, 0.01738f, 0.01911f };
    int ring = 2;
    for (int i = 0; i < 8; ++i)
    {
        diffusionLengths[i] = std::max ((int) (allpassSeconds[i] * sr), 2);
        while (ring < diffusionLengths[i])
            ring *= 2;
    }
    diffusion.assign ((size_t) ring * 8, 0.0f);
    diffusionMask = ring - 1;
    diffusionIndex = 0;

    dampState[0] = dampState[1] = Float4 {};
    phase = 0.0f;
    c30 = FxMath::smoothing (0.03, sr);
    c100 = 1.0 - std::exp (-1.0 / (0.1 * sr));
    c150 = 1.0 - std::exp (-1.0 / (0.15 * sr));
    amountSmoothed = 0.0f;
    roomSmoothed = 0.7;
    predelaySmoothed = 20.0;
    predelaySamples = (float) (predelaySmoothed * 0.001 * sr);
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
    return quietTicks >= networkLength && Vector4::anyNonzero (dampState[0]) == 0 && Vector4::anyNonzero (dampState[1]) == 0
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

[[gnu::always_inline]] inline void SpaceReverb::process (float& left, float& right) noexcept
{
    const float sr = sampleRate;
    const float dryL = left, dryR = right;
    uint32_t loud = Vector4::anyNonzero (Float4 { left, right, 0.0f, 0.0f });

    predelayLine.write (Float4 { left, right, 0.0f, 0.0f });
    if (predelaySmoothed != predelayTarget)
    {
        FxMath::follow (predelaySmoothed, predelayTarget, c100);
        predelaySamples = (float) (predelaySmoothed * 0.001 * sr);
    }
    const Float4 delayed = predelayLine.read (predelayLine.tap (predelaySamples));
    predelayLine.advance();

    // Each all-pass stores zero when its input and output are zero: while the input is silent,
    // the chain's values say whether anything but zeros went into the diffusion.
    // The left and right chains run side by side, stage i of each in one vector. A row of the
    // ring holds stage i's left in slot 2i and its right in slot 2i + 1; every stage reads a row
    // stored at least two samples ago, so all eight loads come first and the new row is one store.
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
        const Int8 at = ((written - lengths) & diffusionMask) * 8 + slot;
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
        const Float8 row = join (__builtin_shufflevector (s0, s1, 0, 1, 4, 5), __builtin_shufflevector (s2, s3, 0, 1, 4, 5));
        std::memcpy (ring + (size_t) written * 8, &row, sizeof (row));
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
    const float angle = 6.2831855f * phase;
    const float sinPhase = std::sin (angle);
    const float cosPhase = std::cos (angle);

    // The eight lines as one vector from here to the feedback write.
    const Float8 delay = join (lineSeconds[0], lineSeconds[1]) * scale * sr
                         + (join (modSin[0], modSin[1]) * cosPhase + join (modCos[0], modCos[1]) * sinPhase) * swing;
    Float8 y;

    const float longest = (float) (networkLength - 1);
    const Int8 outside = (delay < 0.0f) | ~(delay < longest);  // NaN too
    const Int4 outsideHalves = __builtin_shufflevector (outside, outside, 0, 1, 2, 3) | __builtin_shufflevector (outside, outside, 4, 5, 6, 7);
    if ((outsideHalves[0] | outsideHalves[1] | outsideHalves[2] | outsideHalves[3]) == 0)
    {
        const Int8 whole = __builtin_convertvector (delay, Int8);
        const Float8 fraction = delay - __builtin_convertvector (whole, Float8);
        const Int8 position = networkIndex - whole;
        const Int8 newer = position + (networkLength & (position < 0));
        const Int8 older = (position - 1) + (networkLength & ((position - 1) < 0));
        const Int8 line { 0, 1, 2, 3, 4, 5, 6, 7 };
        const Int8 newerAt = newer * numLines + line, olderAt = older * numLines + line;
        Float8 b, o;
#if SPACE_REVERB_GATHERS
        if (gathers)
            gatherTaps (network.data(), (const int32_t*) &newerAt, (const int32_t*) &olderAt, (float*) &b, (float*) &o);
        else
#endif
            for (int k = 0; k < numLines; ++k)
            {
                b[k] = network[(size_t) newerAt[k]];
                o[k] = network[(size_t) olderAt[k]];
            }
        y = b + (o - b) * fraction;
    }
    else
    {
        for (int i = 0; i < numLines; ++i)
            y[i] = readWrapped (i, delay[i]);
    }
    const Float8 damped = flush8 (join (dampState[0], dampState[1]) + (y - join (dampState[0], dampState[1])) * dampingCoefficient);
    dampState[0] = __builtin_shufflevector (damped, damped, 0, 1, 2, 3);
    dampState[1] = __builtin_shufflevector (damped, damped, 4, 5, 6, 7);
    y = damped;

    // The two output sums and the plain sum, each left to right as written out
    //   outL = 0.35 (y0 - y1 + y2 - y3 + y4 - y5 + y6 - y7)
    //   outR = 0.35 (-y0 + y1 + y2 - y3 + y4 + y5 - y6 + y7)
    //   sum = 0 + y0 + ... + y7
    // in lanes 0, 1 and 2: a - b is a + (-b) exactly, and x + -0 is x, so each lane adds what
    // the scalar chain did.
    Float4 sums = Float4 { 1.0f, -1.0f, 1.0f, 0.0f } * broadcast<0> (y) + Float4 { -0.0f, -0.0f, 0.0f, 0.0f };
    sums += Float4 { -1.0f, 1.0f, 1.0f, 0.0f } * broadcast<1> (y);
    sums += Float4 { 1.0f, 1.0f, 1.0f, 0.0f } * broadcast<2> (y);
    sums += Float4 { -1.0f, -1.0f, 1.0f, 0.0f } * broadcast<3> (y);
    sums += Float4 { 1.0f, 1.0f, 1.0f, 0.0f } * broadcast<4> (y);
    sums += Float4 { -1.0f, 1.0f, 1.0f, 0.0f } * broadcast<5> (y);
    sums += Float4 { 1.0f, -1.0f, 1.0f, 0.0f } * broadcast<6> (y);
    sums += Float4 { -1.0f, 1.0f, 1.0f, 0.0f } * broadcast<7> (y);
    const float outL = 0.35f * sums[0];
    const float outR = 0.35f * sums[1];
    const float sum = sums[2];

    // Householder feedback (I - 2/8 ones) is lossless; the gains below 1 set the decay and
    // tanh bounds the loop whatever the settings. Even lines take the right input.
    const float mixDown = 0.25f * sum;
    const Float8 input { xR, xL, xR, xL, xR, xL, xR, xL };
    const Float8 feed = flush8 (tanh8 (0.23f * input + join (cappedGains[0], cappedGains[1]) * (y - mixDown)));
    std::memcpy (network.data() + (size_t) networkIndex * numLines, &feed, sizeof (feed));
    if (loud == 0)
        loud = Vector4::anyNonzero (__builtin_shufflevector (feed, feed, 0, 1, 2, 3))
               | Vector4::anyNonzero (__builtin_shufflevector (feed, feed, 4, 5, 6, 7));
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

// What tick does sample by sample, with the sample's work inlined into one loop and each stretch
// of silence a resting reverb is fed taken at once (exactly as that many ticks).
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
        for (; i < numSamples && ! resting; ++i)
        {
            float l = left[i], r = right[i];
            process (l, r);
            wetLeft[i] = wetOut.left;
            wetRight[i] = wetOut.right;
        }
    }
}
