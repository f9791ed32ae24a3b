#include "engine/LoFiDrums.h"

#include "engine/FxMath.h"
#include "engine/Music.h"
#include "engine/PhaseSine.h"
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
    run.position = run.count = 0;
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
    settle();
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

int64_t LoFiDrums::stepOf (double beats) const noexcept
{
    // Each eighth holds two sixteenths; swing delays the second one up to 0.72 of the eighth.
    const double e = 2.0 * beats;
    const double whole = std::floor (e);
    return 2 * (int64_t) whole + (e - whole >= swingPoint ? 1 : 0);
}

void LoFiDrums::stepClock (Output& out, double beats, int degree, int tuningNote) noexcept
{
    if (settings.enabled)
    {
        const auto step = stepOf (beats);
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
}

LoFiDrums::Output LoFiDrums::tick (double beats, int degree, int tuningNote) noexcept
{
    settle();
    Output out;
    stepClock (out, beats, degree, tuningNote);
    render (&out.left, &out.right, 1);
    return out;
}

LoFiDrums::Output LoFiDrums::tickAhead (double beats, int degree, int tuningNote, double beatsPerSample, int samplesLeft) noexcept
{
    Output out;
    stepClock (out, std::max (beats, 0.0), degree, tuningNote);  // (a step's hits settle the run first)

    if (run.position == run.count)
    {
        // The run ends a sample short of the beat where the clock reaches the next step (a
        // clock that gets there sooner is caught by the step above).
        const int most = std::clamp (samplesLeft, 1, runLength);
        int count = most;
        if (settings.enabled)
        {
            const double e = 2.0 * std::max (beats, 0.0);
            const double whole = std::floor (e);
            const double next = 0.5 * (e - whole >= swingPoint ? whole + 1.0 : whole + swingPoint);
            const double samples = (next - beats) / beatsPerSample - 1.0;
            count = ! (samples >= 1.0) ? 1 : samples < (double) most ? (int) samples : most;
        }

        Vector4::store (run.envelopes, Vector4::load (envelopes));
        Vector4::store (run.phases, Vector4::load (phases));
        Vector4::store (run.overtonePhases, Vector4::load (overtonePhases));
        Vector4::store (run.ramps, Vector4::load (ramps));
        run.holdCounter = holdCounter;
        run.heldSample = heldSample;
        run.toneState = toneState;
        render (run.left, run.right, count);
        run.position = 0;
        run.count = count;
    }
    out.left = run.left[run.position];
    out.right = run.right[run.position];
    ++run.position;
    return out;
}

void LoFiDrums::settle() noexcept
{
    if (run.position >= run.count)
        return;
    Vector4::store (envelopes, Vector4::load (run.envelopes));
    Vector4::store (phases, Vector4::load (run.phases));
    Vector4::store (overtonePhases, Vector4::load (run.overtonePhases));
    Vector4::store (ramps, Vector4::load (run.ramps));
    holdCounter = run.holdCounter;
    heldSample = run.heldSample;
    toneState = run.toneState;
    // The samples handed out come again, bit for bit.
    render (run.left, run.right, run.position);
    run.count = run.position;
}

ORVEL_WIDE_VECTORS void LoFiDrums::render (float* left, float* right, int count) noexcept
{
    const auto& s = settings;
    // Per chunk: each sounding voice's steps one sample after another, then its sines all at
    // once, then the sum over the voices and the wear stage sample by sample. A voice silent at
    // the chunk's start stays so (no hit comes within a render).
    constexpr int chunk = 64;
    alignas (32) float first[numVoices][chunk];    // sine arguments: the phase
    alignas (32) float second[numVoices][chunk];   // the kick's doubled phase, a tom's overtone phase
    alignas (32) float envelopeAt[numVoices][chunk];
    alignas (32) float gainAt[numVoices][chunk];
    alignas (32) float monoAt[chunk];
    alignas (32) float sideAt[chunk];

    const float harmonics[numVoices] { kickHarmonic, tomHarmonic, tomHarmonic, tomHarmonic };
    const float voiceScales[numVoices] { 0.5f, 0.4f, 0.4f, 0.4f };
    const float pitchDrops[numVoices] { 1.25f, 0.22f, 0.22f, 0.22f };

    for (int done = 0; done < count;)
    {
        const int n = std::min (chunk, count - done);
        const int padded = (n + 3) & ~3;

        // Once every voice is silent nothing moves, not even the tone stage.
        int sounded = 0;
        int voices = 0;
        for (int v = 0; v < numVoices; ++v)
        {
            if (envelopes[v] < silence)
                continue;
            voices |= 1 << v;

            // The pitch drops as the envelope falls, the kick's most; its harmonic is the
            // octave, a tom's an overtone phase of its own.
            float e = envelopes[v], ramp = ramps[v], phase = phases[v], overtone = overtonePhases[v];
            const float increment = increments[v], decay = decays[v], drop = pitchDrops[v], level = s.levels[v];
            int i = 0;
            for (; i < n && ! (e < silence); ++i)
            {
                ramp = std::min (1.0f, ramp + rampStep);
                const float inc = (1.0f + drop * e * e) * increment;
                phase = wrapPhase (phase + inc);
                first[v][i] = phase;
                if (v == 0)
                {
                    second[v][i] = 2.0f * phase;
                }
                else
                {
                    overtone = wrapPhase (overtone + 1.58f * inc);
                    second[v][i] = overtone;
                }
                envelopeAt[v][i] = e;
                gainAt[v][i] = e * ramp * level;
                e *= decay;
            }
            envelopes[v] = e;
            ramps[v] = ramp;
            phases[v] = phase;
            overtonePhases[v] = overtone;
            sounded = std::max (sounded, i);
            // Fallen silent within the chunk: the rest of its samples add exact zeros.
            for (int k = i; k < padded; ++k)
            {
                first[v][k] = second[v][k] = envelopeAt[v][k] = gainAt[v][k] = 0.0f;
            }
        }

        for (int v = 0; v < numVoices; ++v)
            if ((voices >> v) & 1)
                for (int k = 0; k < padded; k += 4)
                {
                    Vector4::store (&first[v][k], PhaseSine::four (Vector4::load (&first[v][k])));
                    Vector4::store (&second[v][k], PhaseSine::four (Vector4::load (&second[v][k])));
                }

        // The voices' sum in voice order, as sample by sample; a silent voice adds nothing.
        for (int i = 0; i < padded; ++i)
            monoAt[i] = sideAt[i] = 0.0f;
        for (int v = 0; v < numVoices; ++v)
            if ((voices >> v) & 1)
            {
                const float harmonic = harmonics[v], scale = voiceScales[v], sideCoefficient = sideCoefficients[v];
                for (int i = 0; i < padded; ++i)
                {
                    const float sample = (second[v][i] * envelopeAt[v][i] * harmonic + first[v][i]) * scale * gainAt[v][i];
                    monoAt[i] += sample;
                    sideAt[i] += sample * sideCoefficient;
                }
            }

        int counter = holdCounter;
        float held = heldSample, tone = toneState;
        const float width = s.width;
        for (int i = 0; i < sounded; ++i)
        {
            const float mono = monoAt[i];
            // Wear: sample and hold with quantisation.
            if (counter > 0)
            {
                --counter;
            }
            else
            {
                held = WholeRound::nearest (mono * quantiseSteps) / quantiseSteps;
                counter = holdSamples;
            }

            tone += (held - tone) * toneCoefficient;
            const float m = mono + (tone - mono) * toneMix;
            left[done + i] = m + sideAt[i] * width;
            right[done + i] = m - sideAt[i] * width;
        }
        holdCounter = counter;
        heldSample = held;
        toneState = tone;

        if (s.drive > 0.0f)
            for (float* side : { left + done, right + done })
            {
                // Within 7e-7 of the library's tanh and a fraction of its cost.
                for (int i = 0; i < sounded; ++i)
                    side[i] *= driveGain;
                FxMath::tanh (side, sounded);
                for (int i = 0; i < sounded; ++i)
                    side[i] *= driveNormal;
            }

        if (sounded < n)
        {
            std::fill (left + done + sounded, left + count, 0.0f);
            std::fill (right + done + sounded, right + count, 0.0f);
            break;
        }
        done += n;
    }
}

void LoFiDrums::trigger (long long step, int degree, int tuningNote) noexcept
{
    settle();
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
