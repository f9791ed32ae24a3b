#include "engine/GrainEngine.h"

#include "engine/Music.h"
#include "engine/Xorshift.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Keeps the decaying paths (declick, smoothing filters, silent gain) out of denormal range.
inline float flushTiny (float v) noexcept
{
    return std::abs (v) < 1.0e-20f ? 0.0f : v;
}

// Catmull-Rom taps of one fractional frame: the four frames around it, wrapped into
// [start, end) by whole lengths, and their weights. Shared by both channels.
struct Taps
{
    int64_t frame[4];
    float weight[4];

    [[gnu::always_inline]] Taps (double position, int start, int end) noexcept
    {
        const auto i = (int64_t) position;
        const auto t = (float) (position - (double) i);
        frame[0] = i - 1;
        frame[1] = i;
        frame[2] = i + 1;
        frame[3] = i + 2;
        if (frame[0] < start || frame[3] >= end)
        {
            const int64_t length = (int64_t) end - start;
            for (auto& k : frame)
                if (k < start || k >= end)
                    k = start + ((k - start) % length + length) % length;
        }
        weight[0] = t * (-0.5f + t * (1.0f - 0.5f * t));
        weight[1] = 1.0f + t * t * (-2.5f + 1.5f * t);
        weight[2] = t * (0.5f + t * (2.0f - 1.5f * t));
        weight[3] = t * t * (-0.5f + 0.5f * t);
    }

    [[gnu::always_inline]] float read (const float* x) const noexcept
    {
        return weight[0] * x[frame[0]] + weight[1] * x[frame[1]] + weight[2] * x[frame[2]] + weight[3] * x[frame[3]];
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

    float sumLeft = 0.0f, sumRight = 0.0f;
    for (int slot = 0; slot < activeEnd; ++slot)
    {
        auto& g = grains[slot];
        if (! g.active)
            continue;

        const auto& left = g.live ? liveLeft : sampleLeft;
        const auto& right = g.live ? liveRight : sampleRightChannel;
        const double regionLength = g.loopEnd - g.loopStart;
        if (regionLength < 2.0 || left.empty())
        {
            g.active = false;
            continue;
        }

        double position = g.position;
        if (position < g.loopStart || position >= g.loopEnd)
        {
            double offset = std::fmod (position - g.loopStart, regionLength);
            if (offset < 0.0)
                offset += regionLength;
            position = g.loopStart + offset;
            if (position >= g.loopEnd)  // rounding at the seam
                position = g.loopStart;
        }

        const float x = (float) g.age * g.envelopeStep;
        const int i = std::min ((int) x, envelopeSize - 1);
        const float* table = envelopes[g.envelope];
        const float env = table[i] + (table[i + 1] - table[i]) * (x - (float) i);

        const float* l = left.data();
        const float* r = right.data();
        const Taps taps (position, g.regionStart, g.regionEnd);
        float vLeft = taps.read (l);
        float vRight = taps.read (r);

        // Over the last 10% of the region (at most 128 frames) fade into the matching point after
        // the region start, so looping grains do not click.
        if (position > g.fadeStart)
        {
            const auto k = (float) ((position - g.fadeStart) / g.fadeLength);
            const Taps mirror (g.regionStart + position - g.fadeStart, g.regionStart, g.regionEnd);
            vLeft = vLeft * (1.0f - k) + mirror.read (l) * k;
            vRight = vRight * (1.0f - k) + mirror.read (r) * k;
        }

        float filteredLeft = vLeft, filteredRight = vRight;
        if (g.smoothing < 1.0f)
        {
            filteredLeft = flushTiny (g.filtered[0] + g.smoothing * (vLeft - g.filtered[0]));
            filteredRight = flushTiny (g.filtered[1] + g.smoothing * (vRight - g.filtered[1]));
        }
        g.filtered[0] = filteredLeft;
        g.filtered[1] = filteredRight;

        sumLeft += env * filteredLeft * g.gainLeft;
        sumRight += env * filteredRight * g.gainRight;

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

    outLeft = sumLeft * gain + declick[0];
    outRight = sumRight * gain + declick[1];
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
    g.fadeLength = std::min ((g.regionEnd - g.regionStart) * 0.1, 128.0);
    g.fadeStart = g.regionEnd - g.fadeLength;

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
    return Taps (position, start, end).read (channel.data());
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
