#include "engine/BedEngine.h"

#include "engine/FxMath.h"
#include "engine/Music.h"
#include "engine/SilenceShortcuts.h"
#include "engine/Vector8.h"
#include "engine/Xorshift.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <tuple>
#include <type_traits>

using Float4 = Lanes::Float4;

const char* const BedEngine::textureNames[numTextures] = {
    "RAIN", "WIND", "OCEAN", "VINYL", "RADIO", "FIRE", "CAVE", "INSECTS", "ENGINE", "SAND", "STEAM", "STATIC",
    "ICE", "CITY", "ELECTRIC", "DUST", "ROOM TONE", "FOREST CANOPY", "DISTANT STORM", "RIVER STONES", "GLACIER WIND",
    "FREIGHT YARD", "ROTOR", "TAPE MECHANISM", "SIGNAL RELAY", "CLOCKWORK", "SONAR", "BOWED AIR", "GLASS HALO",
    "HUM FIELD", "CHOIR SHADOW", "ORBITAL DRONE", "RESONANT MIST", "SPECTRAL VEIL", "LOW AETHER", "SYNTH DESIGNER",
};

namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float cyclesPerRadian = 1.0f / twoPi;
constexpr float rightOffset = 0.23f * cyclesPerRadian;     // the right channel's phase offset, 0.23 rad

// Per-sample coefficient of a one-pole smoother with a time constant in milliseconds.
float smoothing (float milliseconds, float rate)
{
    return 1.0f - std::exp (-1.0f / (milliseconds * 0.001f * rate));
}

float noteFrequency (float note)
{
    return 440.0f * std::exp2 ((note - 69.0f) / 12.0f);
}

// A draw u = k x 2^-24 (k the top 24 bits) is below `probability` exactly when k is below this.
// A draw u = k x 2^-24 is below `probability` exactly when k is below ceil(probability x 2^24),
// and so when the whole 32-bit state is below that shifted up by 8 bits (the low bits of the
// state never reach the next multiple of 256). Probabilities near 1 are not needed here.
// Three-operand shifts (BMI2) take their counts from registers: counts the compiler cannot
// fold into the instruction put them there and save a third of the generator's instructions.
// Where the processor lacks them the constant counts are cheaper.
bool processorHasThreeOperandShifts()
{
#if defined(__GNUC__) && defined(__x86_64__)
    return __builtin_cpu_supports ("bmi2");
#else
    return false;
#endif
}

uint32_t drawThreshold (float probability)
{
    const double scaled = std::ceil ((double) probability * 16777216.0);
    return (uint32_t) std::clamp (scaled, 0.0, 16777215.0) << 8;
}

// Decaying event envelopes stop at exact zeros instead of running into denormals.
Float4 flushSmall (Float4 x)
{
    const auto magnitude = (Lanes::Mask4) x & 0x7fffffff;
    return (Float4) ((Lanes::Mask4) x & (magnitude >= 0x1e3ce508));   // 1e-20 as bits
}

void setLanes (Float4& lanes, int channel, float value)
{
    lanes[channel] = value;
    lanes[channel + 2] = value;
}

// The sample's draws in their fixed order, channel by channel, each the generator's next state
// (`draw`, on the engine's own state, a run's copy of it or a run's draws made ahead). A draw
// u = k x 2^-24 (k its top 24 bits) is below a probability exactly when the whole state is below
// the threshold shifted up. Events replace the envelopes, which have already decayed for this
// sample.
LANES_INLINE float whiteOf (uint32_t x) noexcept { return (float) (x >> 8) * (1.0f / 8388608.0f) - 1.0f; }   // 2u - 1
LANES_INLINE float uniformOf (uint32_t x) noexcept { return (float) (x >> 8) * (1.0f / 16777216.0f); }   // Xorshift::uniform

template <typename Draw>
LANES_INLINE void drawNoise (float (&white)[2], Float4& crackle, Float4& impulse, Float4& burst, uint32_t crackleThreshold,
                             uint32_t impulseThreshold, uint32_t burstThreshold, bool extended, Draw draw) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        white[ch] = whiteOf (draw());
        if (draw() < crackleThreshold)
            setLanes (crackle, ch, uniformOf (draw()));
        if (draw() < impulseThreshold)
            setLanes (impulse, ch, 2.0f * uniformOf (draw()) - 1.0f);
        if (extended && draw() < burstThreshold)
            setLanes (burst, ch, 0.35f + 0.65f * uniformOf (draw()));
    }
}

// A run's draws are made ahead, eight lanes at a time. The generator is linear in the bits of
// its state: the state k draws on is the XOR of what k draws make of each of its nibbles. Per
// span (6 or 8 draws a sample, for 1 to 8 samples) a table holds, for each nibble value, that
// state j spans on in lane j, so eight lanes start a span apart from eight lookups and then
// step side by side: lane j draws for samples j L .. j L + L - 1 (L samples a lane).
using Draws8 = uint32_t __attribute__ ((vector_size (32)));
using Signed8 = int32_t __attribute__ ((vector_size (32)));

struct DrawSpans
{
    static constexpr int maxPerLane = 8;
    static int index (int perSample, int perLane) noexcept { return (perSample == 8 ? maxPerLane : 0) + perLane - 1; }
    alignas (32) uint32_t lanes[2 * maxPerLane][8][16][8];

    DrawSpans() noexcept
    {
        for (const int perSample : { 6, 8 })
            for (int perLane = 1; perLane <= maxPerLane; ++perLane)
            {
                uint32_t basis[32][8];
                for (int bit = 0; bit < 32; ++bit)
                {
                    uint32_t x = 1u << bit;
                    for (int j = 0; j < 8; ++j)
                    {
                        basis[bit][j] = x;
                        for (int k = 0; k < perSample * perLane; ++k)
                            Xorshift::next (x);
                    }
                }
                auto& table = lanes[index (perSample, perLane)];
                for (int nibble = 0; nibble < 8; ++nibble)
                    for (int value = 0; value < 16; ++value)
                        for (int j = 0; j < 8; ++j)
                        {
                            uint32_t x = 0;
                            for (int b = 0; b < 4; ++b)
                                if ((value & (1 << b)) != 0)
                                    x ^= basis[4 * nibble + b][j];
                            table[nibble][value][j] = x;
                        }
            }
    }
};

const DrawSpans drawSpans;

// Eight lanes' draw `draw` from `x` (drawAhead's order): below a threshold (signs turned), and
// as white noise (whiteOf).
LANES_INLINE Signed8 drawsBelow (const uint32_t* x, int draw, Signed8 limit) noexcept
{
    Draws8 v;
    std::memcpy (&v, x + 8 * draw, sizeof (v));
    return (Signed8) (v ^ 0x80000000u) < limit;
}
LANES_INLINE Lanes::Float8 whitesOf (const uint32_t* x, int draw) noexcept
{
    Draws8 v;
    std::memcpy (&v, x + 8 * draw, sizeof (v));
    return __builtin_convertvector ((Signed8) (v >> 8), Lanes::Float8) * (1.0f / 8388608.0f) - 1.0f;
}

// The generator's next 8 x `span` states from `state` (span = perSample x perLane), lane by
// lane: draws[8 m + j] is the state j span + m + 1 draws on. Draw m of every lane is one place
// of a sample (m % perSample) in eight samples a lane apart.
LANES_INLINE void drawAhead (uint32_t state, int perSample, int perLane, uint32_t* draws) noexcept
{
    const auto& table = drawSpans.lanes[DrawSpans::index (perSample, perLane)];
    Draws8 x {};
    for (int nibble = 0; nibble < 8; ++nibble)
    {
        Draws8 t;
        std::memcpy (&t, table[nibble][(state >> (4 * nibble)) & 15u], sizeof (t));
        x ^= t;
    }
    const int span = perSample * perLane;   // a multiple of 2
#pragma GCC unroll 2
    for (int m = 0; m < span; ++m)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        std::memcpy (draws + 8 * m, &x, sizeof (x));
    }
}
}

//==============================================================================
void BedEngine::prepare (double rate) noexcept
{
    sampleRate = (float) rate;
    const float r = sampleRate;
    runAt = runLength = 0;   // everything a run moved starts afresh
    padRunAt = padRunLength = aheadTaken = 0;

    envelopeCoefficient = smoothing (25.0f, r);
    envelopeLevels[0] = Float4 { 1.0f, 1.0f, 1.0f, 1.0f };
    envelopeLevels[1] = Float4 { 1.0f, 1.0f, 0.0f, 0.0f };
    phases[0] = phases[1] = frequencies[0] = frequencies[1] = Float4 {};
    padDerived = textureDerived = false;
    envelopeTargets[0] = envelopeLevels[0];
    envelopeTargets[1] = envelopeLevels[1];
    padMoving = true;
    padNotesLanded = false;
    padGate = textureGate = 0.0f;
    motionPhase = texturePhase = 0.0f;
    motionSamples = fastBudget = fastSamples = 0;
    registerShifts = processorHasThreeOperandShifts();
    weights = Float4 {};
    weightCoefficient = smoothing (60.0f, r);
    updatePadSteps();
    std::fill (std::begin (noteMemory), std::end (noteMemory), -1);

    textureGateCoefficients[0] = 1.0f - std::exp (-1.0f / (0.1f * r));
    textureGateCoefficients[1] = 1.0f - std::exp (-1.0f / (0.7f * r));
    burstDecay = std::exp (-7.0f / r);
    swellPhase = pitchPhase = pitchFrequency = 0.0f;
    crossfade = 1.0f;
    crossfadeStep = 1.0f / (0.35f * r);
    textureNote = -1;
    level = 1.0f;
    levelCoefficient = smoothing (620.0f, r);
    burst = smoothNoise = noiseFast = noiseSlow = toneState = crackle = impulse = Float4 {};
    random = 4882852;

    smoothCoefficient = 1200.0f / r;
    pitchGlide = 576.0f / r;
    // The stored record's rate-dependent steps follow the new rate.
    motionIncrement = (0.025f + 0.15f * settings.textureMotion) / r;
    swellIncrement = (0.18f + 2.4f * settings.textureMotion) / r;
    textureIncrement = (17.0f + 39.0f * settings.textureMotion) / r;
    burstThreshold = drawThreshold ((9.0f * settings.textureDensity + 0.8f) / r);
    textureGateStep = textureGateCoefficients[settings.textureOn ? 0 : 1];
    textureAsleep = ! textureHeard || ! settings.textureOn;
    textureSettled = false;
    leaveFastPath();
    syncSway();
}

void BedEngine::reseed (uint32_t randomState) noexcept
{
    catchUpRun();
    catchUpPad();
    random = randomState == 0 ? 1 : randomState;
    std::fill (std::begin (noteMemory), std::end (noteMemory), -1);
    motionPhase = texturePhase = swellPhase = 0.0f;
    motionSamples = fastBudget = fastSamples = 0;
    pitchPhase = pitchFrequency = 0.0f;
    burst = smoothNoise = Float4 {};
    textureNote = -1;
    level = 1.0f;
    crossfade = 1.0f;
    textureSettled = false;
    leaveFastPath();
    textureDerived = false;   // the next record chooses the note afresh
    syncSway();
}

void BedEngine::setHeard (bool pad, bool texture) noexcept
{
    // Told again what it was told last, the engine stays as it is: an unheard part was settled
    // then and has not moved since, and the texture's sleep follows its gate and switch alone.
    if (SilenceShortcuts::enabled && pad == padHeard && texture == textureHeard)
        return;
    catchUpRun();
    catchUpPad();
    padHeard = pad;
    textureHeard = texture;
    if (! padHeard)
        settlePad();
    if (! textureHeard)
        settleTexture();
    const bool wasAsleep = textureAsleep;
    textureAsleep = ! textureHeard || (! settings.textureOn && textureGate == 0.0f);
    textureSettled = false;
    leaveFastPath();
    if (wasAsleep && ! textureAsleep)
        syncSway();
}

//==============================================================================
void BedEngine::setSettings (const Settings& s) noexcept
{
    // The record arrives every block: only what changed is derived again.
    catchUpRun();
    catchUpPad();
    // A listener that knows its record unchanged hands the engine its own: nothing to compare.
    if (padDerived && s.padType < 6 && ! s.voiceLead && (&s == &settings || std::memcmp (&s, &settings, sizeof (Settings)) == 0))
    {
        // The very record again, for a timbre that stands and notes that follow from the record
        // alone: coefficients, weights, notes, pitches and steps come out as they are. Only
        // what the moment decides runs: the texture's part, and settling a pad nobody hears.
        if (textureDerived)
            repeatTextureRecord (s);
        else
            setTextureSettings (s);
        // A pad that stands still has nothing left to settle: its weights, notes and envelopes
        // are at their targets (and the record, so the targets, as they were).
        if ((! padHeard || (! s.padOn && padGate == 0.0f)) && padMoving)
            settlePad();
        return;
    }
    const Settings& previous = settings;
    const float r = sampleRate;
    if (! padDerived || s.padAttack != previous.padAttack || s.padRelease != previous.padRelease)
    {
        padGateCoefficients[0] = 1.0f - std::exp (-1.0f / (std::max (s.padAttack, 0.01f) * r));
        padGateCoefficients[1] = 1.0f - std::exp (-1.0f / (std::max (s.padRelease, 0.05f) * r));
    }
    if (! padDerived || s.glide != previous.glide)
        glideCoefficient = s.glide > 0.0f ? 1.0f - std::exp (-1.0f / (s.glide * r * 0.001f)) : 1.0f;
    const bool newTimbre = ! padDerived || s.padType >= 6 || s.padType != previous.padType
                           || s.padBrightness != previous.padBrightness;
    const bool newDetune = ! padDerived || s.padDetune != previous.padDetune;
    padDerived = true;

    setTextureSettings (s);

    if (newTimbre)
    {
        // The type's weights under the brightness change with those two alone.
        const int type = std::clamp (s.padType, 0, 8);
        if (type != timbreBaseType || ! (s.padBrightness == timbreBaseBrightness))
        {
            const auto& w = padTypeWeights[type];
            const float b = 0.75f * s.padBrightness + 0.25f;
            timbreBase = Float4 { w[0], w[1] * std::pow (b, 0.4f), w[2] * std::pow (b, 0.8f), w[3] * std::pow (b, 1.2f) };
            timbreBaseType = type;
            timbreBaseBrightness = s.padBrightness;
        }
        float w2 = timbreBase[1], w3 = timbreBase[2], w4 = timbreBase[3];
        if (s.padType >= 6)
        {
            // The moving types take the motion phase at this moment: their timbre shifts from one
            // delivery to the next.
            const float u = twoPi * currentMotionPhase();
            w2 *= 0.72f + 0.28f * std::sin (1.7f + u);
            w3 *= 0.72f + 0.28f * std::sin (3.4f + u);
            w4 *= 0.72f + 0.28f * std::sin (5.1f + u);
        }
        weightTargets = Float4 { timbreBase[0], w2, w3, w4 };
        padMoving = true;
    }

    const auto& steps = voicings[std::clamp (s.voicing, 0, 4)];
    for (int k = 0; k < numVoices; ++k)
    {
        int n = 48 + s.root + Music::chordStep (s.chordDegree, steps[k], s.scale) + 12 * s.padOctave
                + (k < s.inversion ? 12 : 0);

        if (s.voiceLead && noteMemory[k] >= 0)
        {
            // Ties keep the unshifted note.
            const int m = noteMemory[k];
            int best = n;
            if (std::abs (n - 12 - m) < std::abs (best - m))
                best = n - 12;
            if (std::abs (n + 12 - m) < std::abs (best - m))
                best = n + 12;
            n = best;
        }

        int shift = 0;
        if (s.padRangeOn && ! Music::rangeShift (n, s.padRangeLow, s.padRangeHigh, shift))
            n = -1;
        else
            n += shift;
        noteMemory[k] = n;
    }

    if (newDetune || ! std::equal (std::begin (noteMemory), std::end (noteMemory), std::begin (previousNotes)))
    {
        std::copy (std::begin (noteMemory), std::end (noteMemory), std::begin (previousNotes));
        const float detune = 0.12f * s.padDetune;
        for (int i = 0; i < numOscillators; ++i)
        {
            const int n = noteMemory[i / 2];
            const float d = (i % 2 == 0) ? -detune : detune;
            targetFrequencies[i >> 2][i & 3] = n < 0 ? 0.0f : noteFrequency ((float) n + d);
        }

        for (int v = 0; v < 2; ++v)
        {
            const auto sounding = targetFrequencies[v] > 0.0f;
            // A new note starts at its pitch; without glide every note jumps.
            Float4 f = Lanes::select (frequencies[v] == 0.0f, targetFrequencies[v], frequencies[v]);
            if (glideCoefficient == 1.0f)
                f = Lanes::select (sounding, targetFrequencies[v], f);
            frequencies[v] = f;
            envelopeTargets[v] = Lanes::select (sounding, Lanes::splat (1.0f), Float4 {});
        }
        padMoving = true;
        padNotesLanded = false;
    }

    padGateTarget = s.padOn ? 1.0f : 0.0f;
    padGateStep = padGateCoefficients[s.padOn ? 0 : 1];
    if (! padHeard || (! s.padOn && padGate == 0.0f))
        settlePad();
    updatePadSteps();
}

// What the oscillators read every sample: the phase steps (the weights they spread themselves).
void BedEngine::updatePadSteps() noexcept
{
    const float inverseRate = 1.0f / sampleRate;
    phaseSteps[0] = frequencies[0] * inverseRate;
    phaseSteps[1] = frequencies[1] * inverseRate;
}

void BedEngine::setTextureSettings (const Settings& s) noexcept
{
    catchUpRun();
    if (textureDerived && (&s == &settings || std::memcmp (&s, &settings, sizeof (Settings)) == 0))
    {
        repeatTextureRecord (s);
        return;
    }
    const float r = sampleRate;
    if (! textureDerived || s.textureTone != settings.textureTone)
        toneCoefficient = 1.0f - std::exp (-twoPi * (14000.0f * s.textureTone * s.textureTone + 120.0f) / r);
    foldMotion();   // the motion so far, at the old speed
    const float previousMotion = motionIncrement;
    const bool wasAsleep = textureAsleep;

    const Settings& previous = settings;
    const bool sameNote = textureDerived && s.textureType == previous.textureType && s.textureDegree == previous.textureDegree
                          && s.chordDegree == previous.chordDegree && s.textureChordTone == previous.textureChordTone
                          && s.root == previous.root && s.scale == previous.scale && s.textureRangeOn == previous.textureRangeOn
                          && s.textureRangeLow == previous.textureRangeLow && s.textureRangeHigh == previous.textureRangeHigh;
    if (s.textureType < firstPitchedTexture)
    {
        textureNote = -1;
        crossfade = 1.0f;
    }
    else if (! sameNote)
    {
        const int degree = s.textureDegree >= 0 ? s.textureDegree : s.chordDegree;
        const int pitchClass = (s.root + Music::chordStep (degree, s.textureChordTone, s.scale)) % 12;
        int n = (pitchClass + 12) % 12 + 36;
        int shift = 0;
        if (s.textureRangeOn && ! Music::rangeShift (n, s.textureRangeLow, s.textureRangeHigh, shift))
            n = -1;
        else
            n += shift;

        if (n != textureNote)
        {
            const float f = n < 0 ? 0.0f : noteFrequency ((float) n);
            if (textureNote < 0)
            {
                // Without evolution the pitch glides from wherever it was.
                if (s.textureEvolve)
                    pitchFrequency = f;
            }
            else if (s.textureEvolve || settings.textureEvolve)
            {
                // A change during the first half of a cross-fade keeps the older outgoing note.
                if (crossfade >= 0.5f)
                {
                    previousPhase = pitchPhase;
                    previousFrequency = pitchFrequency;
                }
                crossfade = 0.0f;
                pitchFrequency = f;
            }
            pitchTarget = f;
            textureNote = n;
        }
    }

    if (! textureDerived || s.textureMotion != previous.textureMotion)
    {
        motionIncrement = (0.025f + 0.15f * s.textureMotion) / r;
        swellIncrement = (0.18f + 2.4f * s.textureMotion) / r;
        textureIncrement = (17.0f + 39.0f * s.textureMotion) / r;
    }
    if (! textureDerived || s.textureDensity != previous.textureDensity)
    {
        crackleThreshold = drawThreshold (0.0007f * s.textureDensity + 0.00002f);
        impulseThreshold = drawThreshold (0.00015f * s.textureDensity);
        burstThreshold = drawThreshold ((9.0f * s.textureDensity + 0.8f) / r);
    }

    settings = s;
    renderType = std::clamp (s.textureType, 0, numTextures - 1);
    const float bend = 2.0f * (s.noiseColor - 0.5f);
    noiseHiss = bend >= 0.0f;
    noiseBend = std::abs (bend);
    noiseAmount = s.noise;
    noiseOn = noiseAmount != 0.0f;
    noiseWidth = s.noiseWidth;
    noisePulse = s.noisePulse;
    textureGateTarget = s.textureOn ? 1.0f : 0.0f;
    textureGateStep = textureGateCoefficients[s.textureOn ? 0 : 1];

    if (! textureHeard || (! s.textureOn && textureGate == 0.0f))
        settleTexture();
    textureAsleep = ! textureHeard || (! s.textureOn && textureGate == 0.0f);
    textureSettled = false;
    leaveFastPath();
    if (! textureDerived || motionIncrement != previousMotion || (wasAsleep && ! textureAsleep))
        syncSway();
    textureDerived = true;
}

// The record of every block, unchanged: only what the moment decides runs, as for a new one.
LANES_INLINE void BedEngine::repeatTextureRecord (const Settings& s) noexcept
{
    foldMotion();
    const bool wasAsleep = textureAsleep;
    if (s.textureType < firstPitchedTexture)
    {
        textureNote = -1;
        crossfade = 1.0f;
    }
    if (! textureHeard || (! s.textureOn && textureGate == 0.0f))
        settleTexture();
    textureAsleep = ! textureHeard || (! s.textureOn && textureGate == 0.0f);
    textureSettled = false;
    leaveFastPath();
    if (wasAsleep && ! textureAsleep)
        syncSway();
}

// One sample of the gate, the level, the pitch glide and a cross-fade, each landing exactly on
// its target; once all have, the texture is settled and only its phases move. What has landed
// is skipped: with evolution on the level glides for seconds while the rest stands.
LANES_INLINE void BedEngine::moveTexture() noexcept
{
    if (textureGate != textureGateTarget)
    {
        if (textureGateTarget == 0.0f)
        {
            textureGate += (textureGateTarget - textureGate) * textureGateStep;
            if (textureGate < textureSilence)
            {
                // Closed for good: nothing runs until the texture opens again.
                textureGate = 0.0f;
                textureAsleep = true;
            }
        }
        else
        {
            FxMath::follow (textureGate, textureGateTarget, textureGateStep);
        }
    }
    const float levelTarget = settings.textureEvolveValue;
    if (level != levelTarget)
        FxMath::follow (level, levelTarget, levelCoefficient);
    if (pitchFrequency != pitchTarget)
        FxMath::follow (pitchFrequency, pitchTarget, pitchGlide);

    if (crossfade < 1.0f)
    {
        previousPhase += previousFrequency / sampleRate;
        if (previousPhase >= 1.0f)
            previousPhase -= 1.0f;
        crossfade = std::min (1.0f, crossfade + crossfadeStep);
    }

    textureSettled = textureGate == textureGateTarget && level == levelTarget
                     && pitchFrequency == pitchTarget && crossfade == 1.0f;
}

// The sway phasor from the motion phase itself, and its turn per sample.
float BedEngine::currentMotionPhase() const noexcept
{
    const float phase = motionPhase + (float) (motionSamples + fastBudget - fastSamples) * motionIncrement;
    // std::floor exactly (a phase is far inside int's range), without the library's general
    // case: this runs at every record, which arrives every block.
    const float whole = (float) (int) phase;
    return phase - (whole > phase ? whole - 1.0f : whole);
}

void BedEngine::foldMotion() noexcept
{
    motionPhase = currentMotionPhase();
    motionSamples = 0;
    fastBudget = fastSamples;
}

// Back to the slow path at the next sample, keeping the count of samples the motion has moved.
void BedEngine::leaveFastPath() noexcept
{
    motionSamples += fastBudget - fastSamples;
    fastBudget = fastSamples = 0;
}

void BedEngine::syncSway() noexcept
{
    foldMotion();
    const float sideways = motionPhase + 0.7f * cyclesPerRadian;
    swayPhasor = Lanes::sine (Float4 { motionPhase, sideways, motionPhase + 0.25f, sideways + 0.25f });
    const double step = 2.0 * 3.14159265358979323846 * (double) motionIncrement;
    const auto c = (float) std::cos (step), s = (float) std::sin (step);
    swayTurn[0] = Float4 { c, c, c, c };
    swayTurn[1] = Float4 { s, s, -s, -s };
}

// While nothing renders, what would have glided by the time it renders again is put in place.
void BedEngine::settlePad() noexcept
{
    weights = weightTargets;
    for (int v = 0; v < 2; ++v)
    {
        frequencies[v] = Lanes::select (targetFrequencies[v] > 0.0f, targetFrequencies[v], frequencies[v]);
        envelopeLevels[v] = envelopeTargets[v];
    }
    padMoving = false;
    padNotesLanded = true;
    updatePadSteps();
}

namespace
{
// Whether the note envelopes and the pitches of the sounding oscillators stand at their targets
// (a lost note keeps its pitch).
LANES_INLINE bool notesArrived (const Float4 (&envelopes)[2], const Float4 (&envelopeTargets)[2], const Float4 (&frequencies)[2],
                                const Float4 (&targets)[2]) noexcept
{
    bool arrived = true;
    for (int v = 0; v < 2; ++v)
        arrived = arrived && Lanes::equal (envelopes[v], envelopeTargets[v])
                  && Lanes::equal (frequencies[v], Lanes::select (targets[v] > 0.0f, targets[v], frequencies[v]));
    return arrived;
}
}

// One sample of the glides, note envelopes and weights, each landing exactly on its target;
// once all have, the pad stands still but for its phases.
LANES_INLINE void BedEngine::movePad() noexcept
{
    // The moving pad types glide their weights for good while pitches and envelopes stand: what
    // has landed is left (a step from a landed value gives it back).
    weights = Lanes::follow (weights, weightTargets, weightCoefficient);
    if (! padNotesLanded)
    {
        for (int v = 0; v < 2; ++v)
        {
            const Float4 target = targetFrequencies[v];
            // A lost note keeps its pitch while it fades.
            const auto sounding = target > 0.0f;
            if (! Lanes::equal (frequencies[v], Lanes::select (sounding, target, frequencies[v])))
                frequencies[v] = Lanes::select (sounding, Lanes::follow (frequencies[v], target, glideCoefficient), frequencies[v]);
            if (! Lanes::equal (envelopeLevels[v], envelopeTargets[v]))
                envelopeLevels[v] = Lanes::follow (envelopeLevels[v], envelopeTargets[v], envelopeCoefficient);
        }
        updatePadSteps();
    }

    if (++padMoveCount % 16 != 0)
        return;
    const bool arrived = notesArrived (envelopeLevels, envelopeTargets, frequencies, targetFrequencies);
    padNotesLanded = arrived;
    padMoving = ! (arrived && Lanes::equal (weights, weightTargets));
}

LANES_INLINE void BedEngine::settleTexture() noexcept
{
    // Unheard, the gate is where the listener expects it when the texture is heard again.
    if (! textureHeard)
        textureGate = textureGateTarget;
    level = settings.textureEvolveValue;
    pitchFrequency = pitchTarget;
    crossfade = 1.0f;
}

//==============================================================================
namespace
{
using Float8 = Lanes::Float8;

struct SinePair { Float4 first, second; };
struct SineTriple { Float4 first, second, third; };

LANES_INLINE Float4 low (Float8 x) noexcept { return Float4 { x[0], x[1], x[2], x[3] }; }
LANES_INLINE Float4 high (Float8 x) noexcept { return Float4 { x[4], x[5], x[6], x[7] }; }
LANES_INLINE Float4 pairAt (Float8 x, int i) noexcept { return Float4 { x[i], x[i + 1], x[i], x[i + 1] }; }

// Sines of arguments that differ only by channel in lanes 0 and 1 (and by note in 2 and 3):
// evaluated side by side, and with lanes 2 and 3 left out while no cross-fade needs them.
LANES_INLINE SinePair sines (Float4 x, Float4 y, bool fourLanes) noexcept
{
    if (fourLanes)
    {
        const Float8 s = Lanes::roughSine (Float8 { x[0], x[1], x[2], x[3], y[0], y[1], y[2], y[3] });
        return { low (s), high (s) };
    }
    const Float4 s = Lanes::roughSine (Float4 { x[0], x[1], y[0], y[1] });
    return { Float4 { s[0], s[1], s[0], s[1] }, Float4 { s[2], s[3], s[2], s[3] } };
}

LANES_INLINE SineTriple sines (Float4 x, Float4 y, Float4 z, bool fourLanes) noexcept
{
    if (fourLanes)
    {
        const auto [first, second] = sines (x, y, true);
        return { first, second, Lanes::roughSine (z) };
    }
    const Float8 s = Lanes::roughSine (Float8 { x[0], x[1], y[0], y[1], z[0], z[1], z[0], z[1] });
    return { pairAt (s, 0), pairAt (s, 2), pairAt (s, 4) };
}

// Eight lanes are four samples of both channels: every lane is needed.
struct SinePair8 { Float8 first, second; };
struct SineTriple8 { Float8 first, second, third; };
LANES_INLINE SinePair8 sines (Float8 x, Float8 y, bool) noexcept { return { Lanes::roughSine (x), Lanes::roughSine (y) }; }
LANES_INLINE SineTriple8 sines (Float8 x, Float8 y, Float8 z, bool) noexcept
{
    return { Lanes::roughSine (x), Lanes::roughSine (y), Lanes::roughSine (z) };
}

template <typename V> LANES_INLINE V alternate (float left, float right) noexcept;
template <> LANES_INLINE Float4 alternate<Float4> (float left, float right) noexcept { return Float4 { left, right, left, right }; }
template <> LANES_INLINE Float8 alternate<Float8> (float left, float right) noexcept
{
    return Float8 { left, right, left, right, left, right, left, right };
}

// max (x, 0) lane by lane.
template <typename V>
LANES_INLINE V positivePart (V x) noexcept
{
    using Mask = decltype (x > 0.0f);
    return (V) ((Mask) x & (x > 0.0f));
}

// What a type signal reads: the sample's white noise and sway, the noise and event state, the
// texture and swell phases, the pitched phase and the motion phase.
template <typename V>
struct TextureInputs
{
    V a, m, Z, X, C, I, g, Sn, p, q, h, motion;
};


// Every argument is in cycles: a phase P of the formulas is 2 pi x texturePhase, and a term
// such as 2.2 sin 5P inside a sine becomes 2.2 / 2 pi x sine (5 texturePhase). The phases stand
// in every lane; lanes alternate left and right. Lane by lane each formula performs what the
// scalar one would, so four lanes of one sample and eight of four samples give the same bits.
template <typename V>
LANES_INLINE V textureSignal (int type, const TextureInputs<V>& in, bool four) noexcept
{
    using L = Lanes;
    const V a = in.a, m = in.m;
    const V Z = in.Z, X = in.X, C = in.C, I = in.I, g = in.g, Sn = in.Sn;
    const V e = alternate<V> (0.0f, rightOffset);
    const V p = in.p, q = in.q;
    const float k = cyclesPerRadian;
    const V A = a - Z;
    const V D = Z - Sn;

    switch (type)
    {
        case 0:  return 0.28f * Z + 0.2f * C * a;                                                       // RAIN
        case 1:  return (1.3f * X + 0.06f * Z) * (0.75f * m + 0.25f);                                   // WIND
        case 2:  return m * m * (1.1f * X + 0.15f * Z);                                                 // OCEAN
        case 3:  return 0.015f * Z + 0.3f * I;                                                          // VINYL
        case 4:  return 0.12f * Z + 0.03f * a * L::roughSine (197.0f * in.motion) + 0.12f * I;          // RADIO
        case 5:  return 0.075f * C * a + 0.22f * I + 0.72f * X + 0.12f * Z;                             // FIRE
        case 6:  return 0.34f * X + C * (0.16f * L::roughSine (17.0f * p) + 0.09f * L::roughSine (29.0f * p));   // CAVE
        case 7:  return 0.05f * Z + 0.12f * C * L::roughSine (73.0f * p) * (0.5f + 0.5f * L::roughSine (3.0f * p)); // INSECTS
        case 8:  return (1.1f * X + 0.075f * L::roughSine (3.0f * p) + 0.032f * L::roughSine (6.0f * p)) * (0.55f * m + 0.45f); // ENGINE
        case 9:  return (0.29f * Z + 0.19f * C * A) * (0.84f * m + 0.16f);                              // SAND
        case 10: return (0.9f * m * m * m + 0.1f) * (0.24f * a + 0.22f * Z);                            // STEAM
        case 11: return 0.09f * I + 0.24f * (0.72f * C + 0.28f) * A;                                    // STATIC
        case 12: return 0.07f * Z + 0.11f * I + 0.14f * C * L::roughSine (53.0f * p);                        // ICE
        case 13: return 0.025f * C * L::roughSine (7.0f * p) + (0.65f * m + 0.35f) * (0.78f * X + 0.15f * Z); // CITY
        case 14: return 0.14f * Z + 0.12f * L::roughSine (4.0f * p) + 0.055f * L::roughSine (8.0f * p) + 0.12f * I; // ELECTRIC
        case 15: return 0.055f * X + 0.16f * I + 0.21f * C * A;                                         // DUST

        case 16: return 0.47f * X + 0.095f * D + 0.015f * L::roughSine (2.0f * p + e);                       // ROOM TONE
        case 17:                                                                                        // FOREST CANOPY
            return (0.77f * m + 0.23f) * (0.26f * D + 0.09f * A)
                 + 0.09f * g * g * L::roughSine (2.2f * k * L::roughSine (5.0f * p) + 59.0f * p);
        case 18: return 0.13f * m * D + (0.88f * g * g + 0.12f) * (1.48f * X + 0.12f * Sn);      // DISTANT STORM
        case 19:                                                                                        // RIVER STONES
            return (0.6f * m + 0.4f) * (0.15f * D + 0.08f * A)
                 + 0.12f * C * L::roughSine (2.0f * k * L::roughSine (3.0f * p + e) + 33.0f * p);
        case 20:                                                                                        // GLACIER WIND
            return (0.85f * m * m + 0.15f) * (0.4f * X + 0.34f * D)
                 + 0.042f * g * L::roughSine (13.0f * p + 3.0f * k * m + e);
        case 21:                                                                                        // FREIGHT YARD
        {
            const V swell = L::roughSine (q);
            return (0.55f * swell * swell + 0.45f) * (0.87f * X + 0.12f * D)
                 + 0.09f * g * L::roughSine (1.4f * k * L::roughSine (7.0f * p) + 11.0f * p);
        }
        case 22:                                                                                        // ROTOR
        {
            const auto [twice, once] = sines (2.0f * p + e, p, false);
            return (0.048f * twice + 0.84f * X + 0.13f * D) * (0.48f * once + 0.52f);
        }
        case 23:                                                                                        // TAPE MECHANISM
        {
            const auto [twice, fifth] = sines (2.0f * p + e, 5.0f * p, false);
            return (0.25f * twice + 0.72f) * (0.12f * D + 0.09f * A) + 0.16f * I + 0.016f * fifth;
        }
        case 24:                                                                                        // SIGNAL RELAY
        {
            const auto [ring, swell] = sines (alternate<V> (23.0f, 29.0f) * p, 3.0f * q, false);
            return 0.095f * g * ring * (0.85f * positivePart (swell) + 0.15f) + 0.11f * D;
        }
        case 25:                                                                                        // CLOCKWORK
        {
            // cos x = sin (x + a quarter cycle); the 45th power by squaring.
            const auto [tick, cosine] = sines (35.0f * p, 4.0f * q + e + 0.25f, false);
            const V c = positivePart (cosine);
            const V c2 = c * c, c4 = c2 * c2, c8 = c4 * c4, c16 = c8 * c8, c32 = c16 * c16;
            return (0.085f * tick + 0.17f * A) * (c32 * c8 * c4 * c) + 0.045f * D;
        }
        case 26: return 0.115f * g * g * g * g * L::roughSine (1.5f * k * L::roughSine (q + e) + 37.0f * p) + 0.19f * X; // SONAR

        case 27:                                                                                        // BOWED AIR
        {
            const V h = in.h;
            const auto [bow, third] = sines (0.34f * k * L::roughSine (q + e) + h, 3.0f * h + e, four);
            return (0.68f * m + 0.32f) * (0.075f * bow + 0.047f * third + 0.024f * D);
        }
        case 28:                                                                                        // GLASS HALO
        {
            const V h = in.h;
            const auto [seventh, fourth] = sines (k * L::roughSine (q) + 7.0f * h, 4.0f * h + e, four);
            return g * (0.034f * seventh + 0.075f * fourth) + 0.024f * D;
        }
        case 29:                                                                                        // HUM FIELD
        {
            const V h = in.h;
            const auto [second, first] = sines (2.0f * h, h + e, four);
            return 0.025f * second + 0.08f * first * (0.29f * L::roughSine (q) + 0.71f) + 0.19f * X;
        }
        case 30:                                                                                        // CHOIR SHADOW
        {
            const V h = in.h;
            const auto [sixth, second, ninth] = sines (6.0f * h + e, 2.0f * h, 9.0f * h, four);
            return (0.07f * m * sixth + 0.055f * second + 0.05f * (1.0f - m) * ninth) * (0.36f * g + 0.64f) + 0.036f * D;
        }
        case 31:                                                                                        // ORBITAL DRONE
        {
            const V h = in.h;
            const auto [wobble, orbit] = sines (p, q + e, false);
            const auto [fifth, first] = sines (0.6f * k * wobble + 5.0f * h, 1.3f * k * orbit + h, four);
            return 0.035f * fifth + 0.074f * first + 0.17f * X * m;
        }
        case 32:                                                                                        // RESONANT MIST
        {
            const V h = in.h;
            const auto [third, first, fifth] = sines (3.0f * h + q, h + e, 5.0f * h - q, four);
            return (0.028f * third + 0.085f * first + 0.012f * fifth) * (0.35f * m + 0.65f) + 0.025f * D;
        }
        case 33:                                                                                        // SPECTRAL VEIL
        {
            const V h = in.h;
            const auto [second, first, fourth] = sines (2.0f * h, h + e, 4.0f * h + e, four);
            return 0.045f * m * second + 0.065f * first + 0.03f * (1.0f - m) * fourth + 0.05f * X;
        }
        case 34:                                                                                        // LOW AETHER
        {
            const V h = in.h;
            const auto [third, first] = sines (0.3f * k * L::roughSine (q) + 3.0f * h, h + e, four);
            return 0.016f * third + 0.09f * first * (0.2f * m + 0.8f) + 0.04f * X;
        }
        default: return 0.09f * L::roughSine (in.h + e);                                                        // SYNTH DESIGNER
    }
}

}

LANES_INLINE Float4 BedEngine::typeSignal (int type, Float4 a, Float4 m, bool four) const noexcept
{
    // The pitched phase: the current note in lanes 0 and 1, the outgoing one in 2 and 3.
    const TextureInputs<Float4> in { a, m, noiseFast, noiseSlow, crackle, impulse, burst, smoothNoise,
                                     Lanes::splat (texturePhase), Lanes::splat (swellPhase),
                                     Float4 { pitchPhase, pitchPhase, previousPhase, previousPhase },
                                     Lanes::splat (type == 4 ? currentMotionPhase() : 0.0f) };
    return textureSignal (type, in, four);
}

namespace
{
LANES_INLINE Float8 spread (float x) noexcept { return Float8 { x, x, x, x, x, x, x, x }; }
LANES_INLINE Float8 eightOf (const Float4 (&pair)[2]) noexcept
{
    Float8 x;
    std::memcpy (&x, pair, sizeof (x));
    return x;
}

// Lanes::sineCosineReduced on eight lanes, operation for operation.
LANES_INLINE void sineCosineReduced (Float8 r, Float8& s, Float8& c) noexcept
{
    const Float8 r2 = r * r;
    s = r * (0.25f - r2) * (25.1327304f + r2 * (-64.8346812f + r2 * (67.0438998f + r2 * (-38.1232093f + r2 * 12.2333298f))));
    c = (0.0625f - r2)
      * (15.9999998f + r2 * (-59.827274f + r2 * (81.7896385f + r2 * (-58.5718441f + r2 * (25.5670434f + r2 * -6.53993351f)))));
}

// One step of the six oscillators' phases (two vectors of four, end to end), kept in
// [-1/2, 1/2] cycles where the sine and cosine take them directly.
LANES_INLINE Float8 stepPhases (Float4 (&phases)[2], const Float4 (&steps)[2]) noexcept
{
    Float8 phase = eightOf (phases) + eightOf (steps);
    phase -= Lanes::nearestInteger (phase);
    std::memcpy (phases, &phase, sizeof (phase));
    return phase;
}

// The pad's sample from its oscillators at `phase` under their weights, envelopes and the gate.
LANES_INLINE void padVoices (Float8 phase, Float4 weights, const Float4 (&envelopes)[2], float gate, float& left, float& right) noexcept
{
    const Float8 w1 = spread (weights[0]), w2 = spread (weights[1]), w3 = spread (weights[2]), w4 = spread (weights[3]);
    // Harmonics 2..4 from the one sine and cosine: sin 2p = 2sc, sin 3p = s(3 - 4s^2),
    // sin 4p = 2 sin 2p (1 - 2s^2).
    Float8 s, c;
    sineCosineReduced (phase, s, c);
    const Float8 s2 = s * s;
    const Float8 odd = s * (w1 + w3 * (3.0f - 4.0f * s2));
    const Float8 even = 2.0f * s * c * (w2 + 2.0f * w4 * (1.0f - 2.0f * s2));
    const Float8 voices = (odd + even) * eightOf (envelopes);
    Float4 sum = Float4 {} + low (voices);
    sum += high (voices);

    const float gain = 0.075f * gate;
    left = (sum[0] + sum[2]) * gain;
    right = (sum[1] + sum[3]) * gain;
}
}

//==============================================================================
template <typename State>
auto BedEngine::padMotion (State& x) noexcept
{
    return std::tie (x.phases[0], x.phases[1], x.weights, x.padGate, x.padMoveCount, x.padMoving);
}

LANES_INLINE void BedEngine::renderPad (float& left, float& right) noexcept
{
    if (padRunAt < padRunLength)
    {
        // The run's sample, and the gate as the sample leaves it (listeners read the gate).
        left = padRunOutput[0][padRunAt];
        right = padRunOutput[1][padRunAt];
        padGate = padRunGates[padRunAt];
        ++padRunAt;
        return;
    }
    renderPadAnew (left, right);
}

LANES_INLINE void BedEngine::renderPadAnew (float& left, float& right) noexcept
{
    if (padGate == 0.0f && padGateTarget == 0.0f)
    {
        left = right = 0.0f;
        return;
    }
    padGate += (padGateTarget - padGate) * padGateStep;
    if (padGateTarget == 0.0f && padGate <= padSilence)
        padGate = 0.0f;   // closed for good: nothing runs until the pad opens again
    if (! padRenders())
    {
        left = right = 0.0f;
        return;
    }
    if (padMoving)
        movePad();

    const Float8 phase = stepPhases (phases, phaseSteps);
    if (padReplaced)
    {
        left = right = 0.0f;
        return;
    }
    padVoices (phase, weights, envelopeLevels, padGate, left, right);
}

LANES_WIDE_CLONES int BedEngine::padAhead (int numSamples) noexcept
{
    if (padRunAt < padRunLength)
        return std::min (padRunLength - padRunAt, numSamples);
    padRunAt = padRunLength = 0;
    // Through a run only the gate, the weights and the phases may move.
    if (! padRuns || numSamples <= 0 || ! (padNotesLanded || ! padMoving))
        return 0;
    const int length = std::min (numSamples, (int) maxRun);
    // Field by field: the tuple's assignment would not be inlined.
    padRunStart = { { phases[0], phases[1] }, weights, padGate, padMoveCount, padMoving };
    if (! padHeard)
    {
        // Unheard, the pad sounds nothing and only its gate moves, as renderPadAnew steps it
        // (toward an open target it never snaps shut).
        std::fill_n (padRunOutput[0], length, 0.0f);
        std::fill_n (padRunOutput[1], length, 0.0f);
        float gate = padGate;
        const float target = padGateTarget, step = padGateStep;
        if (target != 0.0f)
        {
            for (int n = 0; n < length; ++n)
            {
                gate += (target - gate) * step;
                padRunGates[n] = gate;
            }
        }
        else
        {
            for (int n = 0; n < length; ++n)
            {
                if (gate != 0.0f)
                {
                    gate += (target - gate) * step;
                    if (gate <= padSilence)
                        gate = 0.0f;
                }
                padRunGates[n] = gate;
            }
        }
        padRunLength = length;
        return length;
    }

    // renderPadAnew's steps, operation for operation, on copies that stay in registers (the
    // run's samples are the engine's own floats, which a store could otherwise reach). With
    // the notes landed (or standing) movePad only glides the weights and counts.
    float gate = padGate;
    const float gateTarget = padGateTarget, gateStep = padGateStep, weightStep = weightCoefficient;
    Float4 w = weights, phase[2] { phases[0], phases[1] };
    const Float4 wTargets = weightTargets, steps[2] { phaseSteps[0], phaseSteps[1] };
    const Float4 envelopes[2] { envelopeLevels[0], envelopeLevels[1] };
    uint32_t moveCount = padMoveCount;
    bool moving = padMoving;
    // A sample the pad sounds: movePad's weight glide and count, the phases' step and the voices.
    const auto sound = [&] (auto replaced, float& left, float& right) __attribute__ ((always_inline))
    {
        if (moving)
        {
            w = Lanes::follow (w, wTargets, weightStep);
            if (++moveCount % 16 == 0)
            {
                const bool arrived = notesArrived (envelopes, envelopeTargets, frequencies, targetFrequencies);
                padNotesLanded = arrived;
                moving = ! (arrived && Lanes::equal (w, wTargets));
            }
        }
        const Float8 at = stepPhases (phase, steps);
        if constexpr (! decltype (replaced)::value)
            padVoices (at, w, envelopes, gate, left, right);
    };
    // Whether the pad is heard and replaced holds through the run: a loop for each answer
    // keeps the rest in registers.
    const auto render = [&] (auto heard, auto replaced) __attribute__ ((always_inline))
    {
        for (int n = 0; n < length; ++n)
        {
            float left = 0.0f, right = 0.0f;
            if (! (gate == 0.0f && gateTarget == 0.0f))
            {
                gate += (gateTarget - gate) * gateStep;
                if (gateTarget == 0.0f && gate <= padSilence)
                    gate = 0.0f;
                if (decltype (heard)::value && gate > padSilence)
                    sound (replaced, left, right);
            }
            padRunOutput[0][n] = left;
            padRunOutput[1][n] = right;
            padRunGates[n] = gate;
        }
    };
    // A gate that stands: shut, or where its step gives it back (at its target, or as near as
    // the step can bring it) and it does not snap shut. Each sample's step and checks then come
    // out the same, so only what each sample computes remains.
    const auto steady = [&] (auto heard, auto replaced) __attribute__ ((always_inline))
    {
        const bool sounds = ! (gate == 0.0f && gateTarget == 0.0f) && gate > padSilence;
        for (int n = 0; n < length; ++n)
        {
            float left = 0.0f, right = 0.0f;
            if (decltype (heard)::value && sounds)
                sound (replaced, left, right);
            padRunOutput[0][n] = left;
            padRunOutput[1][n] = right;
            padRunGates[n] = gate;
        }
    };
    // A heard gate opening from above the silence point: each step takes it toward its target
    // and never below where it was, so every sample sounds and only the step remains.
    const auto opening = [&] (auto replaced) __attribute__ ((always_inline))
    {
        for (int n = 0; n < length; ++n)
        {
            float left = 0.0f, right = 0.0f;
            gate += (gateTarget - gate) * gateStep;
            sound (replaced, left, right);
            padRunOutput[0][n] = left;
            padRunOutput[1][n] = right;
            padRunGates[n] = gate;
        }
    };
    const float stepped = gate + (gateTarget - gate) * gateStep;
    if (padHeard && gateTarget != 0.0f && gateTarget >= gate && gate > padSilence && gateStep >= 0.0f && gateStep <= 1.0f
        && ! (stepped == gate))
    {
        if (padReplaced)
            opening (std::true_type {});
        else
            opening (std::false_type {});
    }
    else if ((gate == 0.0f && gateTarget == 0.0f) || (stepped == gate && ! (gateTarget == 0.0f && stepped <= padSilence)))
    {
        if (! padHeard)
            steady (std::false_type {}, std::true_type {});
        else if (padReplaced)
            steady (std::true_type {}, std::true_type {});
        else
            steady (std::true_type {}, std::false_type {});
    }
    else if (! padHeard)
        render (std::false_type {}, std::true_type {});
    else if (padReplaced)
        render (std::true_type {}, std::true_type {});
    else
        render (std::true_type {}, std::false_type {});
    weights = w;
    phases[0] = phase[0];
    phases[1] = phase[1];
    padMoveCount = moveCount;
    padMoving = moving;
    // The gate stays where the listener has reached: each tick takes its step from the run.
    padRunLength = length;
    return length;
}

// The ticks counted by takeAhead, all at once: the pad's run and a settled texture run move on
// by their count, a sleeping texture counts its motion as its single ticks would.
void BedEngine::stepPastAhead() noexcept
{
    const int count = aheadTaken;
    aheadTaken = 0;
    if (padRunAt < padRunLength)
    {
        padRunAt += count;
        padGate = padRunGates[padRunAt - 1];
    }
    if (runAt < runLength)
    {
        runAt += count;
        blockSamplesLeft = std::max (blockSamplesLeft - count, 0);
        if (! runStart.textureSettled)
        {
            textureGate = runGates[runAt - 1];
            level = runLevels[runAt - 1];
            pitchFrequency = runPitches[runAt - 1];
        }
        return;
    }
    if (textureAsleep && fastSamples <= 0 && count > 0 && SilenceShortcuts::enabled)
    {
        // A sleeping texture's ticks (tick's sleeping sample) only count the motion: the first
        // takes what is left of a fast stretch, the rest one sample each, as a rest would.
        blockSamplesLeft = std::max (blockSamplesLeft - count, 0);
        motionSamples += fastBudget + 1;
        fastBudget = fastSamples = 0;
        if (motionSamples >= housekeepingPeriod)
            foldMotion();
        restBlock (count - 1);
        return;
    }
    for (int n = 0; n < count; ++n)
    {
        float left, right;
        tickTexture (left, right);
    }
}



// The sample's draws into the engine's own noise and event state. The generator's state goes
// through a copy: drawn through the member itself it is stored and loaded again at every draw.
template <typename Next>
LANES_INLINE void BedEngine::drawTexture (float (&white)[2], bool extended, Next next) noexcept
{
    uint32_t state = random;
    drawNoise (white, crackle, impulse, burst, crackleThreshold, impulseThreshold, burstThreshold, extended, [&] { return next (state); });
    random = state;
}

namespace
{
// FxMath::follow lane by lane, each lane with its own coefficient.
LANES_INLINE Float4 followEach (Float4 value, Float4 target, Float4 c) noexcept
{
    const Float4 next = value + (target - value) * c;
    const Float4 gap = target - next;
    return Lanes::select ((next == value) | ((gap < 1.0e-9f) & (gap > -1.0e-9f)), target, next);
}

// Whether every lane of a equals b's (Lanes::equal, in fewer steps).
LANES_INLINE bool allEqual (Float4 a, Float4 b) noexcept
{
#if defined(__SSE__)
    return __builtin_ia32_movmskps ((Float4) (a == b)) == 15;
#else
    return Lanes::equal (a, b);
#endif
}
}

// A run: the fast path's samples in three passes. The first steps the phases, the events, the
// noise and the sway sample by sample and keeps what each sample's signal reads; the second
// evaluates the type signal and the noise bed four samples at a time, both channels in eight
// lanes; the third runs the tone filter. Each sample's values are those the single tick
// computes, in the same order, so the bits are the same. A gliding run also takes the slow
// path's per-sample steps of an opening gate, the level and the pitch, and keeps each sample's
// gain; once they land it goes on as the fast path would.
struct BedEngine::Run
{
    static constexpr int minimum = 8;   // shorter stretches tick one by one

    // What a run moves, from the engine to the copy it starts from or back (RunStart names them
    // alike); field by field, inlined, where a tuple of them would cost a call each way.
    template <typename To, typename From>
    static LANES_INLINE void copyFields (To& to, const From& x) noexcept
    {
        to.burst = x.burst, to.smoothNoise = x.smoothNoise, to.noiseFast = x.noiseFast, to.noiseSlow = x.noiseSlow;
        to.toneState = x.toneState, to.crackle = x.crackle, to.impulse = x.impulse, to.swayPhasor = x.swayPhasor;
        to.swellPhase = x.swellPhase, to.pitchPhase = x.pitchPhase, to.texturePhase = x.texturePhase, to.random = x.random;
        to.fastSamples = x.fastSamples, to.textureGate = x.textureGate, to.level = x.level, to.pitchFrequency = x.pitchFrequency;
        to.motionSamples = x.motionSamples, to.fastBudget = x.fastBudget, to.textureSettled = x.textureSettled;
    }

    // Per sample, both channels side by side; the phases both share, once.
    struct Samples
    {
        alignas (32) float a[2 * maxRun], m[2 * maxRun], Z[2 * maxRun], X[2 * maxRun], C[2 * maxRun], I[2 * maxRun];
        alignas (32) float g[2 * maxRun], Sn[2 * maxRun], p[maxRun], q[maxRun], h[maxRun], motion[maxRun];
        alignas (32) float v[2 * maxRun];
        float gain[maxRun];   // a gliding run's gate x level
        // The run's draws made ahead (8 or 6 a sample), and room for the events' draws past them.
        static constexpr int maxDraws = 16 * maxRun;
        alignas (32) uint32_t draws[maxDraws];
    };

    // The draws made ahead, place by place of the lanes' samples: each sample's white noise,
    // kept as its pair in `a`, and the first sample whose draws, taken in the fixed order,
    // would start an event (the samples before it take their noise from `a` as it stands).
    template <bool extended>
    static LANES_INLINE int whitesAhead (Samples& k, int length, int perLane, uint32_t crackleThreshold, uint32_t impulseThreshold,
                                         uint32_t burstThreshold) noexcept
    {
        // Compared with their signs turned, as signed numbers.
        constexpr uint32_t sign = 0x80000000u;
        constexpr int perSample = extended ? 8 : 6, half = perSample / 2;
        const Signed8 crackle = (Signed8) (Draws8 {} + (crackleThreshold ^ sign)), impulse = (Signed8) (Draws8 {} + (impulseThreshold ^ sign));
        const Signed8 burst = (Signed8) (Draws8 {} + (burstThreshold ^ sign));
        const Signed8 none = Signed8 {} + perLane;
        Signed8 first = none;   // per lane, the first place with an event
        for (int place = 0; place < perLane; ++place)
        {
            const uint32_t* x = k.draws + 8 * perSample * place;
            Signed8 events = drawsBelow (x, 1, crackle) | drawsBelow (x, 2, impulse) | drawsBelow (x, half + 1, crackle)
                             | drawsBelow (x, half + 2, impulse);
            if constexpr (extended)
                events |= drawsBelow (x, 3, burst) | drawsBelow (x, half + 3, burst);
            first = (events != 0) & (first == none) ? Signed8 {} + place : first;

            // Lane j's pair goes to sample j perLane + place.
            const Lanes::Float8 left = whitesOf (x, 0), right = whitesOf (x, half);
            const Lanes::Float8 low = __builtin_shufflevector (left, right, 0, 8, 1, 9, 4, 12, 5, 13);
            const Lanes::Float8 high = __builtin_shufflevector (left, right, 2, 10, 3, 11, 6, 14, 7, 15);
            const Float4 pairs[4] { Vector8::low (low), Vector8::low (high), Vector8::high (low), Vector8::high (high) };
            for (int q = 0; q < 4; ++q)
            {
                keepPair (k.a, 2 * q * perLane + place, pairs[q]);
                keepHighPair (k.a, (2 * q + 1) * perLane + place, pairs[q]);
            }
        }
        int plain = length;
        for (int j = 0; j < 8; ++j)
            if (first[j] < perLane)
                plain = std::min (plain, j * perLane + first[j]);
        return plain;
    }

    static LANES_INLINE void keepPair (float* to, int n, Float4 x) noexcept { std::memcpy (to + 2 * n, &x, 2 * sizeof (float)); }
    static LANES_INLINE void keepHighPair (float* to, int n, Float4 x) noexcept
    {
        float lanes[4];
        std::memcpy (lanes, &x, sizeof (lanes));
        std::memcpy (to + 2 * n, lanes + 2, 2 * sizeof (float));
    }
    // A sample's pair, twice, in one load.
    static LANES_INLINE Float4 pairAt (const float* from, int n) noexcept
    {
        using Double2 = double __attribute__ ((vector_size (16)));
        double pair;
        std::memcpy (&pair, from + 2 * n, sizeof (pair));
        return (Float4) Double2 { pair, pair };
    }
    // Lanes i and i + 1, twice.
    static LANES_INLINE Float4 pairOf (Float4 x, int i) noexcept { return Float4 { x[i], x[i + 1], x[i], x[i + 1] }; }
    // A phase both channels share, kept once per sample and doubled four samples at a time.
    static LANES_INLINE void keepOnce (float* to, int n, float x) noexcept { to[n] = x; }
    static LANES_INLINE Float8 twice (const float* from, int n) noexcept
    {
        Float4 x;
        std::memcpy (&x, from + n, sizeof (x));
        return __builtin_shufflevector (x, x, 0, 0, 1, 1, 2, 2, 3, 3);
    }
    static LANES_INLINE Float8 eight (const float* from, int n) noexcept
    {
        Float8 x;
        std::memcpy (&x, from + 2 * n, sizeof (x));
        return x;
    }

    template <bool extended, bool pitched, bool textured, bool gliding>
    static LANES_INLINE void step (BedEngine& t, Samples& k, int length, int type) noexcept
    {
        // Lanes 2 and 3 of the noise and event state repeat lanes 0 and 1 (both channels' values
        // are written to both pairs): two of them share a vector here, lanes 0 and 1 the first's,
        // 2 and 3 the second's, each lane stepped by its own coefficient as before.
        Float4 events { t.crackle[0], t.crackle[1], t.impulse[0], t.impulse[1] };
        Float4 noise { t.noiseFast[0], t.noiseFast[1], t.noiseSlow[0], t.noiseSlow[1] };
        const Float4 eventDecays { 0.9975f, 0.9975f, 0.98f, 0.98f }, noiseSteps { 0.1f, 0.1f, 0.003f, 0.003f };
        Float4 burst = t.burst, smoothNoise = t.smoothNoise, swayPhasor = t.swayPhasor;   // smoothNoise: lanes 0 and 1 kept
        // The swell, texture and pitched phases in lanes 0..2 (the pitch's lane of the glides).
        Float4 phases { t.swellPhase, t.texturePhase, t.pitchPhase, 0.0f };
        const float swellIncrement = t.swellIncrement, textureIncrement = t.textureIncrement;
        uint32_t random = t.random;
        int fastSamples = t.fastSamples, motionSamples = t.motionSamples, fastBudget = t.fastBudget;
        bool settled = t.textureSettled;
        const float rate = t.sampleRate;
        // A gliding run's gate, level and pitch, and their targets and steps, in lanes 0..2.
        Float4 glide { t.textureGate, t.level, t.pitchFrequency, 0.0f };
        const Float4 glideTarget { t.textureGateTarget, t.settings.textureEvolveValue, t.pitchTarget, 0.0f };
        const Float4 glideSteps { t.textureGateStep, t.levelCoefficient, t.pitchGlide, 0.0f };
        // The phases' steps: the pitched one follows the pitch wherever it moves.
        const Float4 steadySteps { swellIncrement, textureIncrement, 0.0f, 0.0f };
        const auto phaseSteps = [&] (Float4 g) noexcept { return __builtin_shufflevector (steadySteps, g / rate, 0, 1, 6, 3); };
        Float4 increments = phaseSteps (glide);
        const Float4 turn0 = t.swayTurn[0], turn1 = t.swayTurn[1];
        const uint32_t crackleThreshold = t.crackleThreshold, impulseThreshold = t.impulseThreshold, burstThreshold = t.burstThreshold;
        const float burstDecay = t.burstDecay, smoothCoefficient = t.smoothCoefficient;

        // The draws of drawTexture, made ahead; from the first event on they are taken one by one.
        constexpr int perSample = extended ? 8 : 6;
        const int perLane = (length + 7) / 8, span = perSample * perLane, ahead = 8 * span;
        drawAhead (random, perSample, perLane, k.draws);
        const int plain = whitesAhead<extended> (k, length, perLane, crackleThreshold, impulseThreshold, burstThreshold);
        // Draw d in turn: from the lanes, then past them (the generator's next state from the last).
        uint32_t* const beyond = k.draws + ahead;
        int taken = 0, past = 0;
        const auto stateAt = [&k, span, ahead, beyond] (int d) noexcept
        {
            return d < ahead ? k.draws[8 * (d % span) + d / span] : beyond[d - ahead];
        };
        const auto draw = [&] () noexcept
        {
            if (taken == ahead + past)
            {
                uint32_t x = stateAt (taken - 1);
                beyond[past++] = Xorshift::next (x);
            }
            return stateAt (taken++);
        };

        for (int n = 0; n < length; ++n)
        {
            if (! gliding || settled)
            {
                --fastSamples;
            }
            else
            {
                // The slow path's sample (no fast budget, no housekeeping within a run, a gate
                // that does not close): moveTexture's steps, then the fast path once all land.
                // The three glides side by side: a step from a landed value gives it back.
                ++motionSamples;
                glide = followEach (glide, glideTarget, glideSteps);
                settled = allEqual (glide, glideTarget);
                increments = phaseSteps (glide);
                if (settled)
                    fastBudget = fastSamples = housekeepingPeriod - motionSamples;
            }
            if constexpr (gliding)
            {
                k.gain[n] = glide[0] * glide[1];
                t.runGates[n] = glide[0];
                t.runLevels[n] = glide[1];
                t.runPitches[n] = glide[2];
            }
            // The swell, pitched and texture phases side by side, each stepped and wrapped as
            // it would be alone; a type keeps those it moves.
            phases += increments;
            phases = Lanes::select (phases >= 1.0f, phases - 1.0f, phases);

            events *= eventDecays;
            if constexpr (extended)
                burst *= burstDecay;

            Float4 a;
            if (n < plain)
            {
                a = pairAt (k.a, n);
            }
            else
            {
                if (n == plain)
                    taken = perSample * n;
                float white[2];
                Float4 crackle = pairOf (events, 0), impulse = pairOf (events, 2);
                drawNoise (white, crackle, impulse, burst, crackleThreshold, impulseThreshold, burstThreshold, extended, draw);
                events = Float4 { crackle[0], crackle[1], impulse[0], impulse[1] };
                a = Float4 { white[0], white[1], white[0], white[1] };
                keepPair (k.a, n, a);
            }
            noise += noiseSteps * (a - noise);
            if constexpr (extended)
                smoothNoise += smoothCoefficient * (noise - smoothNoise);   // lanes 2 and 3 unused

            const Float4 turned { swayPhasor[2], swayPhasor[3], swayPhasor[0], swayPhasor[1] };
            swayPhasor = swayPhasor * turn0 + turned * turn1;

            // What the type's signal reads (the rest it never does).
            keepPair (k.m, n, 0.5f + 0.5f * swayPhasor);
            keepPair (k.Z, n, noise);
            keepHighPair (k.X, n, noise);
            keepPair (k.C, n, events);
            keepHighPair (k.I, n, events);
            if constexpr (extended)
            {
                keepPair (k.g, n, burst);
                keepPair (k.Sn, n, smoothNoise);
                keepOnce (k.q, n, phases[0]);
            }
            if constexpr (textured)
                keepOnce (k.p, n, phases[1]);
            if constexpr (pitched)
                keepOnce (k.h, n, phases[2]);
            if (type == 4)
            {
                // The motion phase as currentMotionPhase works it out at this sample.
                const float phase = t.motionPhase + (float) (motionSamples + fastBudget - fastSamples) * t.motionIncrement;
                keepOnce (k.motion, n, phase - std::floor (phase));
            }
        }

        t.crackle = pairOf (events, 0);
        t.impulse = pairOf (events, 2);
        t.burst = burst;
        t.noiseFast = pairOf (noise, 0);
        t.noiseSlow = pairOf (noise, 2);
        t.smoothNoise = pairOf (smoothNoise, 0);
        t.swayPhasor = swayPhasor;
        if constexpr (extended)
            t.swellPhase = phases[0];
        if constexpr (pitched)
            t.pitchPhase = phases[2];
        if constexpr (textured)
            t.texturePhase = phases[1];
        t.random = stateAt ((plain < length ? taken : perSample * length) - 1);
        t.fastSamples = fastSamples;
        // The gate, level and pitch that listeners read stand at the run's start: each sample
        // handed out steps them (handOut).
        if constexpr (gliding)
        {
            t.motionSamples = motionSamples;
            t.fastBudget = fastBudget;
            t.textureSettled = settled;
        }
    }

    template <bool gliding>
    static LANES_INLINE void stepAll (BedEngine& t, Samples& k, int length, int type) noexcept
    {
        const bool pitched = type >= firstPitchedTexture, extended = type >= firstExtendedTexture, textured = type >= 5;
        if (pitched)
            step<true, true, true, gliding> (t, k, length, type);
        else if (extended)
            step<true, false, true, gliding> (t, k, length, type);
        else if (textured)
            step<false, false, true, gliding> (t, k, length, type);
        else
            step<false, false, false, gliding> (t, k, length, type);
    }

    // A run through a glide: the texture open, heard, not settled, with no cross-fade and a gate
    // that is not closing.
    static LANES_INLINE bool glides (const BedEngine& t) noexcept
    {
        return ! t.textureAsleep && ! t.textureSettled && t.crossfade == 1.0f && t.fastSamples == 0 && t.fastBudget == 0
               && (t.textureGateTarget != 0.0f || t.textureGate == t.textureGateTarget);
    }

    // A glide with nothing left to move, short of the housekeeping sample: its next slow sample
    // would only settle it.
    static LANES_INLINE bool landsAtOnce (const BedEngine& t) noexcept
    {
        return glides (t) && t.textureGate == t.textureGateTarget && t.level == t.settings.textureEvolveValue
               && t.pitchFrequency == t.pitchTarget && t.motionSamples + 1 < housekeepingPeriod;
    }

    // The fast path's run and a glide's, each its own function: the glide's steps stay out of
    // the fast run's loop.
    template <bool gliding>
    static LANES_INLINE void renderRun (BedEngine& t, int length) noexcept;
    static void render (BedEngine& t, int length) noexcept;
    static void renderGliding (BedEngine& t, int length) noexcept;

    // What catchUpRun and catchUpPad do where a run is left over (see there).
    static void replay (BedEngine& t) noexcept;
    static void replayPad (BedEngine& t) noexcept;

    // Sample `runAt` of the run: a gliding run (one that did not start settled) also leaves the
    // gate, level and pitch where that sample's slow path did (the run kept them).
    static LANES_INLINE void handOut (BedEngine& t, float& left, float& right) noexcept
    {
        const int at = t.runAt;
        left = t.runOutput[0][at];
        right = t.runOutput[1][at];
        ++t.runAt;
        if (t.runStart.textureSettled)
            return;
        t.textureGate = t.runGates[at];
        t.level = t.runLevels[at];
        t.pitchFrequency = t.runPitches[at];
    }
};

// `length` fast-path (or gliding) samples, a multiple of four, into runOutput.
template <bool gliding>
LANES_INLINE void BedEngine::Run::renderRun (BedEngine& t, int length) noexcept
{
    copyFields (t.runStart, t);
    Samples k;
    const int type = t.renderType;
    stepAll<gliding> (t, k, length, type);

    using Mask8 = int __attribute__ ((vector_size (32)));
    const Mask8 leftOfPair { 0, 0, 2, 2, 4, 4, 6, 6 };
    const bool noiseOn = t.noiseOn, hiss = t.noiseHiss;
    const float bend = t.noiseBend, width = t.noiseWidth, pulse = t.noisePulse, amount = t.noiseAmount;
    const bool pitched = type >= firstPitchedTexture, extended = type >= firstExtendedTexture, textured = type >= 5;
    for (int n = 0; n < length; n += 4)
    {
        const TextureInputs<Float8> in { eight (k.a, n), eight (k.m, n), eight (k.Z, n), eight (k.X, n), eight (k.C, n), eight (k.I, n),
                                         extended ? eight (k.g, n) : Float8 {}, extended ? eight (k.Sn, n) : Float8 {},
                                         textured ? twice (k.p, n) : Float8 {}, extended ? twice (k.q, n) : Float8 {},
                                         pitched ? twice (k.h, n) : Float8 {}, type == 4 ? twice (k.motion, n) : Float8 {} };
        Float8 v = textureSignal (type, in, false);
        if (noiseOn)
        {
            const Float8 base = 0.35f * in.a + 0.65f * in.Z;
            const Float8 alternative = hiss ? in.a - in.Z : 3.0f * in.X;
            Float8 noise = base + (alternative - base) * bend;
            const Float8 noiseLeft = __builtin_shuffle (noise, leftOfPair);
            noise = noiseLeft + (noise - noiseLeft) * width;
            const Float8 swayLeft = __builtin_shuffle (in.m, leftOfPair);
            v += noise * ((1.0f - swayLeft * pulse) * amount);
        }
        std::memcpy (k.v + 2 * n, &v, sizeof (v));
    }

    // Lanes 2 and 3 of the tone filter are never heard outside a cross-fade, and a run holds
    // none: they follow lanes 0 and 1 here (the sample's pair loaded twice in one go).
    Float4 tone = t.toneState;
    const float coefficient = t.toneCoefficient, gain = t.textureGate * t.level;
    for (int n = 0; n < length; ++n)
    {
        const Float4 v = pairAt (k.v, n);
        tone += (v - tone) * coefficient;
        float g = gain;
        if constexpr (gliding)
            g = k.gain[n];
        const Float4 out = tone * g;
        t.runOutput[0][n] = out[0];
        t.runOutput[1][n] = out[1];
    }
    t.toneState = tone;
    t.runAt = 0;
    t.runLength = length;
}

LANES_WIDE_CLONES void BedEngine::Run::render (BedEngine& t, int length) noexcept
{
    renderRun<false> (t, length);
}

LANES_WIDE_CLONES void BedEngine::Run::renderGliding (BedEngine& t, int length) noexcept
{
    renderRun<true> (t, length);
}

// Every record and block starts with these: where no run is left over they cost a comparison,
// inlined; the replays stay out of line.
LANES_INLINE void BedEngine::catchUpRun() noexcept
{
    settleAhead();
    if (runAt < runLength)
        Run::replay (*this);
    runAt = runLength = 0;
}

LANES_INLINE void BedEngine::catchUpPad() noexcept
{
    settleAhead();
    if (padRunAt < padRunLength)
        Run::replayPad (*this);
    padRunAt = padRunLength = 0;
}

// Back to the run's start, then the samples handed out again one by one.
[[gnu::noinline]] void BedEngine::Run::replay (BedEngine& t) noexcept
{
    const int handedOut = t.runAt;
    copyFields (t, t.runStart);
    t.runAt = t.runLength = 0;

    const bool runs = t.rendersInRuns;
    const int ticksLeft = t.blockSamplesLeft;
    t.rendersInRuns = false;
    for (int n = 0; n < handedOut; ++n)
    {
        float left, right;
        t.tickTexture (left, right);
    }
    t.rendersInRuns = runs;
    t.blockSamplesLeft = ticksLeft;
}

// Back to the pad run's start, then the handed-out samples again.
[[gnu::noinline]] void BedEngine::Run::replayPad (BedEngine& t) noexcept
{
    const int handedOut = t.padRunAt;
    t.padRunAt = t.padRunLength = 0;
    padMotion (t) = padMotion (t.padRunStart);
    for (int n = 0; n < handedOut; ++n)
    {
        float left, right;
        t.renderPadAnew (left, right);
    }
}

int BedEngine::textureAhead() noexcept
{
    if (runAt < runLength)
        return runLength - runAt;
    if (! rendersInRuns)
        return 0;
    // The run the next tick would start (tickTextureAnew), settled or through a glide.
    const bool lands = Run::landsAtOnce (*this);
    const bool gliding = ! lands && Run::glides (*this);
    if (! lands && ! textureSettled && ! gliding)
        return 0;
    const int stretch = lands ? housekeepingPeriod - motionSamples : gliding ? housekeepingPeriod - 1 - motionSamples : fastSamples;
    const int length = std::min (std::min (stretch, blockSamplesLeft), (int) maxRun) & ~3;
    if (length < Run::minimum || textureAsleep)
        return 0;
    if (lands)
    {
        textureSettled = true;
        fastBudget = fastSamples = housekeepingPeriod - motionSamples;
    }
    if (gliding)
        Run::renderGliding (*this, length);
    else
        Run::render (*this, length);
    return length;
}

LANES_WIDE_CLONES void BedEngine::tickTextureAnew (float& left, float& right) noexcept
{
    const int ticksLeft = blockSamplesLeft;
    blockSamplesLeft = ticksLeft > 0 ? ticksLeft - 1 : 0;
    if (runAt < runLength)
    {
        Run::handOut (*this, left, right);
        return;
    }
    // A stretch of the fast path inside the block renders as a run; so does a glide's, short of
    // the housekeeping sample.
    if (rendersInRuns)
    {
        if (Run::landsAtOnce (*this))
        {
            // This sample's slow path would find nothing moving and start a fast stretch of
            // 1024 - (motionSamples + 1) samples after it: the fast path takes the sample
            // itself, with the count one sample back and the stretch one sample longer.
            textureSettled = true;
            fastBudget = fastSamples = housekeepingPeriod - motionSamples;
        }
        const bool gliding = Run::glides (*this);
        const int stretch = gliding ? housekeepingPeriod - 1 - motionSamples : fastSamples;
        const int length = std::min (std::min (stretch, ticksLeft), (int) maxRun) & ~3;
        if (length >= Run::minimum)
        {
            if (gliding)
                Run::renderGliding (*this, length);
            else
                Run::render (*this, length);
            Run::handOut (*this, left, right);
            return;
        }
    }

    // A settled, open texture takes the fast path for up to 1024 samples; the slow path runs
    // while it sleeps, moves or is due for housekeeping. The motion phase moves every sample:
    // the samples are counted and the phase worked out when read.
    if (--fastSamples < 0)
    {
        motionSamples += fastBudget + 1;
        fastBudget = fastSamples = 0;
        if (textureAsleep)
        {
            if (motionSamples >= housekeepingPeriod)
                foldMotion();
            left = right = 0.0f;
            return;
        }
        if (! textureSettled)
            moveTexture();

        // Event envelopes below 1e-20 become exact zeros (none of them can fall from there
        // into denormals in 1024 samples) and the sway phasor is taken afresh.
        if (motionSamples >= housekeepingPeriod)
        {
            crackle = flushSmall (crackle);
            impulse = flushSmall (impulse);
            burst = flushSmall (burst);
            syncSway();
        }
        if (textureSettled && ! textureAsleep)
            fastBudget = fastSamples = housekeepingPeriod - motionSamples;
    }

    const int type = renderType;
    const bool pitched = type >= firstPitchedTexture, extended = type >= firstExtendedTexture;
    if (extended)
    {
        swellPhase += swellIncrement;
        if (swellPhase >= 1.0f)
            swellPhase -= 1.0f;
    }
    if (pitched)
    {
        pitchPhase += pitchFrequency / sampleRate;   // frequencies are at most a few kHz: one wrap at most
        if (pitchPhase >= 1.0f)
            pitchPhase -= 1.0f;
    }
    if (type >= 5)
    {
        texturePhase += textureIncrement;
        if (texturePhase >= 1.0f)
            texturePhase -= 1.0f;
    }

    // The event envelopes decay first, so that an event drawn below replaces the decayed value.
    crackle *= 0.9975f;
    impulse *= 0.98f;
    if (extended)
        burst *= burstDecay;

    float white[2];
    if (registerShifts)
        drawTexture (white, extended, [a = shiftCounts[0], b = shiftCounts[1], c = shiftCounts[2]] (uint32_t& x)
        {
            x ^= x << a;
            x ^= x >> b;
            x ^= x << c;
            return x;
        });
    else
        drawTexture (white, extended, [] (uint32_t& x) { return Xorshift::next (x); });

    const Float4 a { white[0], white[1], white[0], white[1] };
    noiseFast += 0.1f * (a - noiseFast);
    noiseSlow += 0.003f * (a - noiseSlow);
    if (extended)
        smoothNoise += smoothCoefficient * (noiseFast - smoothNoise);

    // The sway sines turn by the motion step each sample: {sin, sin', cos, cos'} rotated.
    const Float4 turned { swayPhasor[2], swayPhasor[3], swayPhasor[0], swayPhasor[1] };
    swayPhasor = swayPhasor * swayTurn[0] + turned * swayTurn[1];
    const Float4 sway = 0.5f + 0.5f * Float4 { swayPhasor[0], swayPhasor[1], swayPhasor[0], swayPhasor[1] };

    const bool fading = pitched && crossfade < 1.0f;
    Float4 d = typeSignal (type, a, sway, fading);
    if (fading)
    {
        // Lanes 2 and 3 hold the outgoing note; fade from it with a smoothstep.
        const float x = crossfade;
        const Float4 outgoing { d[2], d[3], d[2], d[3] };
        d = outgoing + (d - outgoing) * ((3.0f - 2.0f * x) * x * x);
    }

    Float4 v = d;
    if (noiseOn)
    {
        const Float4 base = 0.35f * a + 0.65f * noiseFast;
        const Float4 alternative = noiseHiss ? a - noiseFast : 3.0f * noiseSlow;
        Float4 n = base + (alternative - base) * noiseBend;
        const Float4 nLeft = Lanes::broadcastFirst (n);
        n = nLeft + (n - nLeft) * noiseWidth;   // lane 0 stays, lane 1 moves toward the left
        // The pulse follows the left channel's sway: both are sin(2 pi motionPhase).
        v += n * ((1.0f - sway[0] * noisePulse) * noiseAmount);
    }

    toneState += (v - toneState) * toneCoefficient;
    const float gain = textureGate * level;
    left = toneState[0] * gain;
    right = toneState[1] * gain;
}

LANES_WIDE_CLONES void BedEngine::tick (float& padLeft, float& padRight, float& textureLeft, float& textureRight) noexcept
{
    renderPad (padLeft, padRight);
    if (textureAsleep && fastSamples <= 0 && runAt >= runLength)
    {
        // tickTexture's sleeping sample, without the call: only the motion's samples count.
        blockSamplesLeft = blockSamplesLeft > 0 ? blockSamplesLeft - 1 : 0;
        motionSamples += fastBudget + 1;
        fastBudget = fastSamples = 0;
        if (motionSamples >= housekeepingPeriod)
            foldMotion();
        textureLeft = textureRight = 0.0f;
        return;
    }
    if (runAt < runLength)
    {
        // The run's next sample, settled or gliding, without the call.
        blockSamplesLeft = blockSamplesLeft > 0 ? blockSamplesLeft - 1 : 0;
        Run::handOut (*this, textureLeft, textureRight);
        return;
    }
    tickTextureAnew (textureLeft, textureRight);
}

float BedEngine::expandedTexture (int type, int channel, float white, float sway, float phase) const noexcept
{
    if (type < firstExtendedTexture || type >= numTextures)
        return 0.0f;
    // The channel's state in every lane of a copy; lane 0 is the left channel's formula.
    BedEngine copy (*this);
    for (auto* lanes : { &copy.noiseFast, &copy.noiseSlow, &copy.crackle, &copy.impulse, &copy.burst, &copy.smoothNoise })
        *lanes = Lanes::splat ((*lanes)[channel]);
    copy.pitchPhase = copy.previousPhase = phase;
    return copy.typeSignal (type, Lanes::splat (white), Lanes::splat (sway), false)[channel == 1 ? 1 : 0];
}


void BedEngine::beginBlock (int numSamples) noexcept
{
    catchUpRun();
    catchUpPad();
    blockSamplesLeft = numSamples;
}
