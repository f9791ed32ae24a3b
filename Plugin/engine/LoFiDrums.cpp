#include "engine/LoFiDrums.h"

#include "engine/FxMath.h"
#include "engine/Music.h"
#include "engine/WholeRound.h"
#include "engine/Xorshift.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.283185307179586f;
constexpr uint32_t goldenRatio = 0x9E3779B9u;

float wrapPhase (float phase) noexcept
{
    if (phase >= twoPi)
        phase -= twoPi * std::floor (phase / twoPi);
    return phase;
}
}

void LoFiDrums::prepare (double newSampleRate) noexcept
{
    sampleRate = (float) newSampleRate;
    reseed (1739);
    setSettings (settings);
}

void LoFiDrums::reseed (uint32_t seed) noexcept
{
    random = seed;
    lastStep = -1;
    lastDegree = -1;
    holdCounter = 0;
    hits = 0;
    clearVoices();
    toneState = 0.0f;
    heldSample = 0.0f;
}

void LoFiDrums::clearVoices() noexcept
{
    for (int v = 0; v < numVoices; ++v)
    {
        envelopes[v] = 0.0f;
        phases[v] = 0.0f;
        overtonePhases[v] = 0.0f;
        ramps[v] = 0.0f;
        frequencies[v] = 55.0f;
        increments[v] = twoPi * 55.0f / sampleRate;
    }
}

void LoFiDrums::setSettings (const Settings& newSettings) noexcept
{
    settings = newSettings;
    auto& s = settings;
    s.kit = std::clamp (s.kit, 0, 2);

    const double r = sampleRate;
    for (int v = 0; v < numVoices; ++v)
    {
        // The envelope falls by e^-5 (about 43 dB) in kitDecay x (0.55 + 1.4 decay) x ring seconds.
        const double seconds = (double) kitDecays[s.kit][v] * (0.55 + 1.4 * (double) s.decay)
                               * (double) std::clamp (s.rings[v], 0.25f, 2.0f);
        decays[v] = (float) std::exp (-5.0 / (seconds * r));
    }
    toneCoefficient = (float) (1.0 - std::exp (-2.0 * 3.141592653589793 * (220.0 + 1950.0 * (double) s.tone) / r));
    rampStep = (float) (1.0 / (0.003 * r));  // 3 ms attack

    swingPoint = 0.5 + 0.22 * (double) s.swing;
    kickHarmonic = 0.3f * s.tone + 0.16f;
    tomHarmonic = 0.3f * s.tone + 0.1f;
    quantiseSteps = 127.0f - 105.0f * s.wear;
    holdSamples = (int) (sampleRate * s.wear / 12000.0f);
    toneMix = 0.38f + 0.5f * s.wear;
    driveGain = 1.0f + 5.0f * s.drive;
    driveNormal = 1.0f / std::sqrt (driveGain);
}

bool LoFiDrums::isSilent() const noexcept
{
    return std::max (std::max (envelopes[0], envelopes[1]), std::max (envelopes[2], envelopes[3])) < silence;
}

ORVEL_WIDE_VECTORS LoFiDrums::Output LoFiDrums::tick (double beats, int degree, int tuningNote) noexcept
{
    Output out;
    const auto& s = settings;

    if (s.enabled)
    {
        // Each eighth holds two sixteenths; swing delays the second one up to 0.72 of the eighth.
        const double e = 2.0 * beats;
        const double whole = std::floor (e);
        const auto step = 2 * (int64_t) whole + (e - whole >= swingPoint ? 1 : 0);
        if (step != lastStep)
        {
            trigger (step, degree, tuningNote);
            lastStep = step;
        }
        out.step = (int) (((step % numSteps) + numSteps) % numSteps);
    }
    else
    {
        lastStep = -1;
        lastDegree = -1;
        hits = 0;
    }
    out.hits = hits;

    if (isSilent())
        return out;

    // The voices still sounding, a bit each: only these are visited.
    int sounding = 0;
    for (int v = 0; v < numVoices; ++v)
        sounding |= envelopes[v] < silence ? 0 : 1 << v;

    float mono = 0.0f, side = 0.0f;
    for (int rest = sounding; rest != 0; rest &= rest - 1)
    {
        const int v = __builtin_ctz ((unsigned) rest);
        float& e = envelopes[v];

        ramps[v] = std::min (1.0f, ramps[v] + rampStep);
        float sample;
        if (v == 0)
        {
            // The pitch drops as the envelope falls.
            phases[0] = wrapPhase (phases[0] + (1.0f + 1.25f * e * e) * increments[0]);
            sample = (std::sin (2.0f * phases[0]) * e * kickHarmonic + std::sin (phases[0])) * 0.5f;
        }
        else
        {
            const float inc = (1.0f + 0.22f * e * e) * increments[v];
            phases[v] = wrapPhase (phases[v] + inc);
            overtonePhases[v] = wrapPhase (overtonePhases[v] + 1.58f * inc);
            sample = (std::sin (overtonePhases[v]) * e * tomHarmonic + std::sin (phases[v])) * 0.4f;
        }
        sample *= e * ramps[v] * s.levels[v];
        e *= decays[v];

        mono += sample;
        side += sample * sideCoefficients[v];
    }

    // Wear: sample and hold with quantisation.
    if (holdCounter > 0)
    {
        --holdCounter;
    }
    else
    {
        heldSample = WholeRound::nearest (mono * quantiseSteps) / quantiseSteps;
        holdCounter = holdSamples;
    }

    toneState += (heldSample - toneState) * toneCoefficient;
    const float m = mono + (toneState - mono) * toneMix;

    out.left = m + side * s.width;
    out.right = m - side * s.width;
    if (s.drive > 0.0f)
    {
        // Both sides in one vector tanh, within 7e-7 of the library's and a fraction of its cost.
        const Float4 driven = FxMath::tanh (Float4 { out.left, out.right, 0.0f, 0.0f } * driveGain);
        out.left = driven[0] * driveNormal;
        out.right = driven[1] * driveNormal;
    }
    return out;
}

void LoFiDrums::trigger (long long step, int degree, int tuningNote) noexcept
{
    const auto s = (int) (((step % numSteps) + numSteps) % numSteps);

    // Every draw of a step comes from a hash of the step and the seed, so a step number and a
    // seed always give the same hits.
    const auto wide = (uint64_t) step;
    uint32_t hash = (uint32_t) (wide * goldenRatio) ^ (uint32_t) (wide >> 32) ^ random;
    if (hash == 0)
        hash = 1;

    const bool chordChanged = degree != lastDegree;
    lastDegree = degree;
    hits = 0;

    const auto& set = settings;
    if (set.sequencer)
    {
        for (int v = 0; v < numVoices; ++v)
            if ((set.stepMasks[v] >> s) & 1u)
                hit (v, 1.0f, v == 0 ? 0.78f : 0.55f, hash, tuningNote);
        return;
    }

    const float d = set.density, vd = set.variation * set.density;
    if (s == 0 || (s % 4 == 0 && chordChanged))
        hit (0, 1.0f, 0.78f, hash, tuningNote);
    else if (s == 8)
        hit (0, 0.75f * d, 0.52f, hash, tuningNote);
    else if (s == 10)
        hit (0, 0.22f * vd, 0.52f, hash, tuningNote);

    switch (s)
    {
        case 5:  hit (1, 0.76f * d, 0.55f, hash, tuningNote); break;
        case 7:  hit (2, 0.37f * vd, 0.45f, hash, tuningNote); break;
        case 10: hit (1, 0.46f * d, 0.55f, hash, tuningNote); break;
        case 12: hit (2, 0.77f * d, 0.45f, hash, tuningNote); break;
        case 13: hit (3, 0.66f * vd, 0.38f, hash, tuningNote); break;
        case 14: hit (1, 0.77f * vd, 0.46f, hash, tuningNote); break;
        case 15: hit (3, 0.47f * vd, 0.38f, hash, tuningNote); break;
        default: break;
    }
}

void LoFiDrums::hit (int voice, float chance, float base, uint32_t& hash, int tuningNote) noexcept
{
    if (! (chance > Xorshift::uniform (hash)))
        return;

    const auto& s = settings;
    const int tuning = std::clamp (tuningNote, 24, 35);
    const double note = (double) tuning + voiceOffsets[voice] + (double) s.tunes[voice];
    int shift = 0;
    if (s.rangeOn && ! Music::rangeShift (note, s.rangeLow, s.rangeHigh, shift))
        return;  // no octave of the note fits the range

    const float u = Xorshift::uniform (hash);
    envelopes[voice] = std::clamp (base + (2.0f * u - 1.0f) * 0.22f * s.variation, 0.08f, 1.0f);
    ramps[voice] = 0.0f;
    phases[voice] = 0.0f;
    overtonePhases[voice] = 0.0f;

    // The same pitch either way, up to rounding.
    const double frequency = s.rangeOn
        ? 440.0 * std::exp2 ((note + shift - 69.0) / 12.0)
        : 440.0 * std::exp2 ((tuning - 69.0) / 12.0) * voiceRatios[voice] * std::exp2 ((double) s.tunes[voice] / 12.0);
    frequencies[voice] = (float) frequency;
    increments[voice] = twoPi * frequencies[voice] / sampleRate;
    hits |= 1 << voice;
}
