#include "engine/Modulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
uint64_t bitsOf (double x) noexcept
{
    uint64_t b;
    std::memcpy (&b, &x, sizeof (b));
    return b;
}

// x - floor (x), to the bit. A phase plus a step below a turn lies in (0, 2), where the floor
// is 0 or 1; zeros (whose sign the floor keeps) and everything else take the floor.
double fractionOf (double x) noexcept
{
    if (x > 0.0 && x < 2.0)
        return x - (x >= 1.0 ? 1.0 : 0.0);
    return x - std::floor (x);
}

// A free LFO's phase step over a block.
double phaseStep (float rate, int numSamples, double sampleRate) noexcept
{
    return (double) ((float) numSamples * rate) / sampleRate;
}

// Every LFO a free sine that moves nothing and that only the interface reads: the phases step as
// the full loop steps them. A sum from +0 up to 2 (one bit compare: below the bits of 2.0 lie
// exactly those) takes the fraction as the sum less 0 or 1, each lane alike; anything else (a
// negative or a NaN) leaves the state as it was and goes the whole way.
bool stepFreeSines (Modulation& m) noexcept
{
    constexpr int n = Modulation::numLfos;
    constexpr uint64_t twoBits = 0x4000000000000000ull;
    // Two lanes at a time, without a branch: the sum less the bits of 1.0 or of +0.0 as its mask
    // takes them. Every sum lies below 2 when no sum's bits reach those of 2.0, which their OR
    // tells at once.
    static_assert (n % 2 == 0, "taken in pairs");
    using Pair = double __attribute__ ((vector_size (16)));
    using PairBits = uint64_t __attribute__ ((vector_size (16)));
    const Pair one { 1.0, 1.0 };
    const auto fraction = [&one] (Pair x) { return x - (Pair) ((PairBits) (x >= one) & (PairBits) one); };
    double next[n], read[n];
    PairBits sums {};
    for (int i = 0; i < n; i += 2)
    {
        const Pair q = Pair { m.phases[i], m.phases[i + 1] } + Pair { m.derived[i].increment, m.derived[i + 1].increment };
        const Pair stepped = fraction (q);
        const Pair r = stepped + Pair { m.derived[i].phaseOffset, m.derived[i + 1].phaseOffset };
        const Pair shown = fraction (r);
        sums |= (PairBits) q | (PairBits) r;
        std::memcpy (next + i, &stepped, sizeof (stepped));
        std::memcpy (read + i, &shown, sizeof (shown));
    }
    if ((sums[0] | sums[1]) >= twoBits)
        return false;
    // Each phase read lies in [0, 1): every sine is left to its reader.
    for (int i = 0; i < n; ++i)
    {
        m.phases[i] = next[i];
        m.readPhases[i] = read[i];
        m.deferred[i] = true;
        m.lfoValues[i] = 0.0f;
    }
    return true;
}
}

float Modulation::Readout::load (std::memory_order order) const noexcept
{
    const uint64_t w = word.load (order);
    if ((w & valueTag) == 0)
    {
        double phase;
        std::memcpy (&phase, &w, sizeof (phase));
        return shapeValue (sine, phase);
    }
    const auto b = (uint32_t) w;
    float value;
    std::memcpy (&value, &b, sizeof (value));
    return value;
}

void Modulation::prepare() noexcept
{
    *this = Modulation();
}

float Modulation::shapeValue (int shape, double p) noexcept
{
    switch (shape)
    {
        case triangle: return (float) (1.0 - 4.0 * std::abs (p - 0.5));
        case ramp:     return (float) (2.0 * p - 1.0);
        case square:   return p < 0.5 ? 1.0f : -1.0f;
        default:       return (float) std::sin ((double) 6.2831854820251465 * p); // 2 pi as a float
    }
}

void Modulation::runLfos (const Lfo (&lfos)[numLfos], bool playing, double position, int numSamples, double sampleRate,
                          uint32_t valuesRead, bool settingsHeld) noexcept
{
    // Only the destinations written last block hold offsets.
    for (int t = 0; t < numTouched; ++t)
        offsets[touched[t]] = 0.0f;
    numTouched = 0;

    // Held settings keep what follows from them alone: a new block length or rate moves only the
    // phase steps. (The caller need not work out `valuesRead` again for a held block, so the
    // deferrals are not decided afresh here.)
    const bool lengthMoved = numSamples != derivedSamples || ! (sampleRate == derivedRate);
    if (settingsHeld && lengthMoved && derivedSamples >= 0)
    {
        for (int i = 0; i < numLfos; ++i)
            derived[i].increment = phaseStep (lfos[i].rate, numSamples, sampleRate);
        derivedSamples = numSamples;
        derivedRate = sampleRate;
    }
    else if (! settingsHeld || lengthMoved)
    {
        lfosMoveOffsets = false;
        phasesAlone = true;
        for (int i = 0; i < numLfos; ++i)
        {
            const auto& lfo = lfos[i];
            auto& d = derived[i];
            d.target = std::clamp (lfo.target, 0, numTargets - 1);
            d.increment = phaseStep (lfo.rate, numSamples, sampleRate);
            d.phaseOffset = (double) lfo.phaseDegrees / 360.0;
            // A sine that moves no offset and that no route reads is left to its reader: a depth
            // of 0 adds a zero of a finite value (which leaves the offset's bits), and destination
            // "OFF" is never read.
            const bool isSine = lfo.shape != triangle && lfo.shape != ramp && lfo.shape != square;
            d.movesOffset = lfo.depth != 0.0f && d.target != 0;
            d.deferrable = isSine && ! d.movesOffset && (valuesRead & (1u << i)) == 0;
            lfosMoveOffsets = lfosMoveOffsets || d.movesOffset;
            phasesAlone = phasesAlone && d.deferrable && lfo.clock < 1 && ! lfo.restart;
        }
        derivedSamples = numSamples;
        derivedRate = sampleRate;
    }

    if (phasesAlone && stepFreeSines (*this))
    {
        wasPlaying = playing;
        return;
    }

    for (int i = 0; i < numLfos; ++i)
    {
        const auto& lfo = lfos[i];
        const auto& d = derived[i];

        if (lfo.restart && playing && ! wasPlaying)
        {
            phases[i] = 0.0;
            anchors[i] = position;
        }

        double q;
        if (lfo.clock >= 1)
        {
            const double anchor = lfo.restart ? anchors[i] : 0.0;
            q = std::max (position - anchor, 0.0) / syncedBeats[std::min (lfo.clock, 7) - 1];
        }
        else
        {
            q = phases[i] + d.increment;
        }
        phases[i] = fractionOf (q);
        const double p = fractionOf (phases[i] + d.phaseOffset);
        readPhases[i] = p;

        deferred[i] = d.deferrable && p >= 0.0 && p <= 1.0;
        if (deferred[i])
        {
            lfoValues[i] = 0.0f;
            continue;
        }
        float v;
        if (lfo.shape == triangle || lfo.shape == ramp || lfo.shape == square)
        {
            v = shapeValue (lfo.shape, p);
        }
        else
        {
            if (bitsOf (p) != sinePhaseBits[i])
            {
                sineValues[i] = shapeValue (sine, p);
                sinePhaseBits[i] = bitsOf (p);
            }
            v = sineValues[i];
        }
        lfoValues[i] = v;
        // With no LFO moving an offset every sum below adds a zero to a zero: nothing to note.
        if (lfosMoveOffsets)
        {
            touched[numTouched++] = d.target;
            offsets[d.target] += v * lfo.depth * 0.5f;
        }
    }
    wasPlaying = playing;
}

void Modulation::runRoutes (const Route (&routes)[numRoutes], bool settingsHeld) noexcept
{
    if (! settingsHeld)
    {
        routesMoveOffsets = false;
        for (const auto& route : routes)
            routesMoveOffsets = routesMoveOffsets || (route.on && route.depth != 0.0f && std::clamp (route.target, 0, numTargets - 1) != 0);
    }
    // No route moves an offset: each only shows its source.
    if (! routesMoveOffsets)
    {
        for (int i = 0; i < numRoutes; ++i)
        {
            const int source = std::clamp (routes[i].source, 0, firstLfoSource + numLfos - 1);
            routeValues[i] = routes[i].source >= firstLfoSource ? lfoValues[source - firstLfoSource] : followers[source];
        }
        if (! lfosMoveOffsets)
        {
            numActive = 0;
            return;
        }
    }
    else
    {
        for (int i = 0; i < numRoutes; ++i)
        {
            const auto& route = routes[i];
            const int source = std::clamp (route.source, 0, firstLfoSource + numLfos - 1);
            const int target = std::clamp (route.target, 0, numTargets - 1);

            // LFO sources give this block's value, followers the previous block's.
            const float w = route.source >= firstLfoSource ? lfoValues[source - firstLfoSource] : followers[source];
            routeValues[i] = w;
            if (route.on && numTouched < maxActive)
            {
                offsets[target] += w * route.depth * 0.5f;
                touched[numTouched++] = target;
            }
        }
    }

    // The written destinations with an offset, each once, sorted by insertion: at most twelve.
    numActive = 0;
    for (int t = 0; t < numTouched; ++t)
    {
        const int k = touched[t];
        if (k == 0 || offsets[k] == 0.0f)
            continue;
        int at = numActive;
        while (at > 0 && active[at - 1] > k)
            --at;
        if (at > 0 && active[at - 1] == k)
            continue;
        for (int i = numActive; i > at; --i)
            active[i] = active[i - 1];
        active[at] = k;
        ++numActive;
    }
}

namespace
{
// One block of the three followers under the decay `k`.
void followBlock (float (&followers)[Modulation::numFollowers], float k, float impact, uint64_t impacts, float inputPeak) noexcept
{
    followers[0] = std::max (followers[0] * k, impact);
    followers[1] = std::min (followers[1] * k + 0.09f * (float) impacts, 1.0f);
    followers[2] = std::max (followers[2] * k, std::min (2.0f * inputPeak, 1.0f));
}
}

void Modulation::updateFollowers (float impact, uint64_t impacts, float inputPeak, int numSamples, double sampleRate) noexcept
{
    // Followers at +0 with nothing to follow stay at +0: the decay need not be worked out.
    const auto atPositiveZero = [] (float x) { return x == 0.0f && ! std::signbit (x); };
    if (impact == 0.0f && impacts == 0 && inputPeak == 0.0f && atPositiveZero (followers[0]) && atPositiveZero (followers[1])
        && atPositiveZero (followers[2]))
        return;
    if (numSamples == decaySamples && sampleRate == decayRate)
    {
        followBlock (followers, followerDecay, impact, impacts, inputPeak);
        return;
    }
    // A new block length or rate: its decay first (apart, so that the common block needs no frame).
    [] (Modulation& m, float impactNow, uint64_t impactsNow, float peakNow, int samples, double rate) __attribute__ ((noinline))
    {
        const auto seconds = (float) (samples / rate);
        m.followerDecay = std::exp (-8.0f * seconds);
        m.decaySamples = samples;
        m.decayRate = rate;
        followBlock (m.followers, m.followerDecay, impactNow, impactsNow, peakNow);
    }(*this, impact, impacts, inputPeak, numSamples, sampleRate);
}
