#include "engine/GrainEngine.h"

#include "engine/Music.h"
#include "engine/Xorshift.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Keeps the decaying paths (declick, smoothing filters, silent gain) out of denormal range.
inline float flushTiny (float v) noexcept
{
    return std::abs (v) < 1.0e-20f ? 0.0f : v;
}

// Four floats in one register (GCC and Clang vector extension): the four Catmull-Rom taps of a
// channel are read with one load and weighted with one multiply, and a grain's left and right
// run through its filter and gains together.
typedef float Float4 __attribute__ ((vector_size (16)));
typedef int32_t Int4 __attribute__ ((vector_size (16)));

[[gnu::always_inline]] inline Float4 flushTiny (Float4 v) noexcept
{
    const Int4 keep = (v > 1.0e-20f) | (v < -1.0e-20f);
    return (Float4) ((Int4) v & keep);
}

[[gnu::always_inline]] inline Float4 load4 (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

// Catmull-Rom taps of one fractional frame: the frames i - 1 .. i + 2 around it, wrapped into
// [start, end) by whole lengths, and their weights. Shared by both channels.
struct Taps
{
    Float4 weight;
    int64_t frame[4];
    bool contiguous;

    [[gnu::always_inline]] Taps (double position, int start, int end) noexcept
    {
        const auto i = (int64_t) position;
        const auto t = (float) (position - (double) i);
        frame[0] = i - 1;
        frame[1] = i;
        frame[2] = i + 1;
        frame[3] = i + 2;
        contiguous = frame[0] >= start && frame[3] < end;
        if (! contiguous)
        {
            const int64_t length = (int64_t) end - start;
            for (auto& k : frame)
                if (k < start || k >= end)
                    k = start + ((k - start) % length + length) % length;
        }
        // Weights of y0..y3 as cubics in t, evaluated for all four at once.
        const Float4 c0 = { 0.0f, 1.0f, 0.0f, 0.0f };
        const Float4 c1 = { -0.5f, 0.0f, 0.5f, 0.0f };
        const Float4 c2 = { 1.0f, -2.5f, 2.0f, -0.5f };
        const Float4 c3 = { -0.5f, 1.5f, -1.5f, 0.5f };
        weight = c0 + t * (c1 + t * (c2 + t * c3));
    }

    [[gnu::always_inline]] Float4 frames (const float* x) const noexcept
    {
        if (contiguous)
            return load4 (x + frame[0]);
        return Float4 { x[frame[0]], x[frame[1]], x[frame[2]], x[frame[3]] };
    }

    // Both channels at once, as { left, right, left, right }.
    [[gnu::always_inline]] Float4 read (const float* left, const float* right) const noexcept
    {
        const Float4 l = frames (left) * weight;
        const Float4 r = frames (right) * weight;
        const Float4 pairs = __builtin_shufflevector (l, r, 0, 4, 1, 5) + __builtin_shufflevector (l, r, 2, 6, 3, 7);
        return pairs + __builtin_shufflevector (pairs, pairs, 2, 3, 0, 1);
    }
};

double envelopeShape (int e, double x)
{
    switch (e)
    {
        case 0: return 0.5 - 0.5 * std::cos (2.0 * pi * x);
        // Shifted and rescaled so it is exactly 0 at both ends.
        case 1: return std::max (0.0, (std::exp (-18.0 * (x - 0.5) * (x - 0.5)) - 0.011108996) / 0.988891);
        case 2: return 1.0 - std::abs (2.0 * x - 1.0);
        default:  // Tukey window with 20% tapers
            if (x < 0.2)
                return 0.5 - 0.5 * std::cos (pi * x / 0.2);
            if (x > 0.8)
                return 0.5 - 0.5 * std::cos (pi * (1.0 - x) / 0.2);
            return 1.0;
    }
}
}

void GrainEngine::prepare (double rate)
{
    outputRate = rate;
    const auto frames = (size_t) (liveSeconds * rate);
    liveLeft.assign (frames, 0.0f);
    liveRight.assign (frames, 0.0f);
    gainSmoothing = (float) (1.0 - std::exp (-1.0 / (rate * 0.04)));
    gain = 1.0f;
    for (auto& g : grains)
        g.active = false;
    activeEnd = 0;
    spawnCountdown = 0.0;
    liveWrite = 0;
    liveFilled = 0;
    declick[0] = declick[1] = 0.0f;
    lastOutput[0] = lastOutput[1] = 0.0f;

    for (int e = 0; e < 4; ++e)
    {
        for (int i = 0; i < envelopeSize; ++i)
            envelopes[e][i] = (float) envelopeShape (e, (double) i / envelopeSize);
        envelopes[e][envelopeSize] = 0.0f;
    }
}

void GrainEngine::exchangeSample (std::vector<float>& left, std::vector<float>& right, double rate) noexcept
{
    sampleLeft.swap (left);
    sampleRight.swap (right);
    sampleRate = rate;
    declick[0] = lastOutput[0];
    declick[1] = lastOutput[1];
    for (auto& g : grains)
        g.active = false;
    activeEnd = 0;
    spawnCountdown = 0.0;
}

void GrainEngine::reseed (uint32_t seed) noexcept
{
    random = seed == 0 ? 1u : seed;
    spawnCountdown = 0.0;
}

void GrainEngine::tick (float inLeft, float inRight, float& outLeft, float& outRight, const Settings& s) noexcept
{
    if (liveLeft.empty())
    {
        outLeft = outRight = 0.0f;
        return;
    }

    // The ring records whether or not grains use it; a non-finite input would poison every
    // grain that reads it, so it is recorded as silence.
    if (! s.freeze)
    {
        liveLeft[liveWrite] = std::isfinite (inLeft) ? inLeft : 0.0f;
        liveRight[liveWrite] = std::isfinite (inRight) ? inRight : 0.0f;
        const auto ringLength = (uint64_t) liveLeft.size();
        liveWrite = (liveWrite + 1) % ringLength;
        liveFilled = std::min (ringLength, liveFilled + 1);
    }

    // A closed gate holds the countdown; the fraction is not carried over.
    if (s.gate)
    {
        spawnCountdown -= 1.0;
        if (spawnCountdown <= 0.0)
        {
            spawn (s);
            spawnCountdown = std::max (1.0, outputRate / std::max (s.density, 1.0f));
        }
    }

    // Mismatched channel lengths would read past the right channel: play the left on both.
    const auto& sampleRightChannel = sampleRight.size() == sampleLeft.size() ? sampleRight : sampleLeft;

    Float4 sum = {};
    for (int slot = 0; slot < activeEnd; ++slot)
    {
        auto& g = grains[slot];
        if (! g.active)
            continue;

        const auto& left = g.live ? liveLeft : sampleLeft;
        const auto& right = g.live ? liveRight : sampleRightChannel;
        const int a = g.regionStart;
        const int b = g.regionEnd;
        if (b - a < 2 || left.empty())
        {
            g.active = false;
            continue;
        }

        double position = g.position;
        if (position < a || position >= b)
        {
            const auto regionLength = (double) (b - a);
            double offset = std::fmod (position - a, regionLength);
            if (offset < 0.0)
                offset += regionLength;
            position = a + offset;
            if (position >= b)  // rounding at the seam
                position = a;
        }

        const float x = (float) g.age * g.envelopeStep;
        const int i = std::min ((int) x, envelopeSize - 1);
        const float* table = envelopes[g.envelope];
        const float env = table[i] + (table[i + 1] - table[i]) * (x - (float) i);

        const float* l = left.data();
        const float* r = right.data();
        Float4 v = Taps (position, a, b).read (l, r);

        // Over the last 10% of the region (at most 128 frames) fade into the matching point after
        // the region start, so looping grains do not click.
        const double fade = std::min ((b - a) * 0.1, 128.0);
        const double fadeStart = b - fade;
        if (position > fadeStart)
        {
            const auto k = (float) ((position - fadeStart) / fade);
            const Float4 mirror = Taps (a + position - fadeStart, a, b).read (l, r);
            v = v * (1.0f - k) + mirror * k;
        }

        Float4 filtered = { g.filtered[0], g.filtered[1], 0.0f, 0.0f };
        filtered = flushTiny (filtered + g.smoothing * (v - filtered));
        g.filtered[0] = filtered[0];
        g.filtered[1] = filtered[1];
        const Float4 gains = { g.gainLeft, g.gainRight, 0.0f, 0.0f };
        sum += env * filtered * gains;

        g.position = position + s.speed * g.increment;
        if (++g.age >= g.length)
            g.active = false;
    }
    while (activeEnd > 0 && ! grains[activeEnd - 1].active)
        --activeEnd;

    // density x size in seconds is the mean number of overlapping grains.
    const float overlap = overlapFactors[std::clamp (s.envelope, 0, 3)];
    const float target = s.gain / std::sqrt (std::max (1.0f, s.density * s.size * 0.001f * overlap));
    gain = flushTiny (gain + (target - gain) * gainSmoothing);

    outLeft = sum[0] * gain + declick[0];
    outRight = sum[1] * gain + declick[1];
    declick[0] = flushTiny (declick[0] * 0.995f);
    declick[1] = flushTiny (declick[1] * 0.995f);
    lastOutput[0] = outLeft;
    lastOutput[1] = outRight;
}

void GrainEngine::spawn (const Settings& s) noexcept
{
    if (s.liveInput ? liveFilled < (uint64_t) minLiveFrames : sampleLeft.size() < 4)
        return;

    int slot = 0;
    while (slot < maxGrains && grains[slot].active)
        ++slot;
    if (slot == maxGrains)
        return;  // nothing is stolen

    Grain& g = grains[slot];
    g = Grain {};
    g.live = s.liveInput;
    g.envelope = std::clamp (s.envelope, 0, 3);
    g.length = std::max (16, (int) (std::clamp (s.size, 10.0f, 2000.0f) * outputRate * 0.001));

    // Draw order is fixed: pitch, reverse, position, pan.
    float note = s.pitch + (2.0f * Xorshift::uniform (random) - 1.0f) * s.pitchScatter;
    if (s.harmonic)
        note = Music::quantize (note + (float) s.sampleNote, s.root, s.scale) - (float) s.sampleNote;
    note += (float) s.sampleNote;

    if (s.rangeOn)
    {
        int shift = 0;
        if (! Music::rangeShift (note, s.rangeLow, s.rangeHigh, shift))
            return;
        note += (float) shift;
    }

    if (! (note >= -999.0f))  // also refuses a NaN note
        return;
    g.frequency = 440.0f * std::exp2 ((note - 69.0f) / 12.0f);

    g.increment = std::exp2 ((note - (float) s.sampleNote) / 12.0) * (g.live ? 1.0 : sampleRate / outputRate);
    if (s.reverse > Xorshift::uniform (random))
        g.increment = -g.increment;

    const double p = std::clamp ((double) s.position + (2.0 * Xorshift::uniform (random) - 1.0) * s.scatter, 0.0, 1.0);

    if (g.live)
    {
        const double span = (1.0 + std::abs (g.increment)) * g.length;  // frames the grain may cover
        if (minLiveFrames + span >= (double) liveFilled)
            return;

        // Signed arithmetic: right after the write head wraps the start lies below 0 and must
        // wrap back by the ring length. A forward grain starts far enough behind the write head
        // not to overtake it; p = 0 reads the most recent audio, p = 1 the oldest.
        const auto ringLength = (int64_t) liveLeft.size();
        int64_t start = (int64_t) liveWrite - 32 - (g.increment > 0.0 ? (int64_t) span : 0)
                        - (int64_t) (p * ((double) liveFilled - span - minLiveFrames));
        while (start < 0)
            start += ringLength;
        g.position = (double) start;
        g.loopStart = 0.0;
        g.loopEnd = (double) ringLength;
    }
    else
    {
        const auto frames = (double) sampleLeft.size();
        const double s0 = std::clamp (std::min ((double) s.trimStart, (double) s.trimEnd - 0.001), 0.0, 0.999);
        const double e0 = std::clamp ((double) s.trimEnd, s0 + 0.001, 1.0);
        g.loopStart = std::floor (s0 * frames);
        g.loopEnd = std::min (frames, std::max (std::floor (e0 * frames), g.loopStart + 2.0));
        if (g.loopEnd - g.loopStart < 2.0)
            return;
        g.position = g.loopStart + (g.loopEnd - g.loopStart - 1.0) * p;
    }
    g.envelopeStep = (float) envelopeSize / (float) g.length;
    g.regionStart = (int) g.loopStart;
    g.regionEnd = (int) g.loopEnd;

    // Equal-power pan; q is clamped so a spread above 1 cannot take a root of a negative.
    const float q = std::clamp ((2.0f * Xorshift::uniform (random) - 1.0f) * s.spread, -1.0f, 1.0f);
    g.gainLeft = s.velocity * std::sqrt ((1.0f - q) * 0.5f);
    g.gainRight = s.velocity * std::sqrt ((1.0f + q) * 0.5f);

    // Grains read faster than one frame per sample are smoothed in proportion.
    g.smoothing = (float) std::min (1.0, 1.0 / std::max (1.0, std::abs (g.increment)));
    g.active = true;
    activeEnd = std::max (activeEnd, slot + 1);
}

float GrainEngine::cubic (const std::vector<float>& channel, double position, int start, int end) noexcept
{
    if (end - start <= 0 || channel.empty())
        return 0.0f;
    return Taps (position, start, end).read (channel.data(), channel.data())[0];
}

int GrainEngine::grainPositions (float* positions, int count) const noexcept
{
    int active = 0;
    int taken = 0;
    for (const auto& g : grains)
    {
        if (! g.active)
            continue;
        ++active;
        if (taken < count)
        {
            const auto frames = g.live ? liveLeft.size() : sampleLeft.size();
            positions[taken++] = (float) (g.position / (double) std::max<size_t> (1, frames));
        }
    }
    for (; taken < count; ++taken)
        positions[taken] = -1.0f;
    return active;
}
