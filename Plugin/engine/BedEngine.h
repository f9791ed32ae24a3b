// The sustained bed: a three-voice chord pad on six harmonic oscillators and the atmosphere
// texture generator (noise beds, crackle, impulse and burst events, pitched tones).
#pragma once

#include <cstdint>

#include "engine/Lanes.h"

class BedEngine
{
public:
    static constexpr int numVoices = 3;
    static constexpr int numOscillators = 6;   // voice k sounds on oscillators 2k (left) and 2k + 1 (right)
    static constexpr int numTextures = 36;
    static constexpr int firstExtendedTexture = 16;
    static constexpr int firstPitchedTexture = 27;

    // The choice items of "textureType" and "textureTypeB", in type order.
    static const char* const textureNames[numTextures];

    // Weights of harmonics 1..4 per pad type; the designer type (9) sounds row 8 underneath.
    static constexpr float padTypeWeights[9][4] = {
        { 1.0f, 0.22f, 0.09f, 0.03f },   // WARM
        { 0.8f, 0.05f, 0.2f, 0.1f },     // CHOIR
        { 0.65f, 0.4f, 0.25f, 0.16f },   // STRINGS
        { 0.8f, 0.0f, 0.27f, 0.0f },     // HOLLOW
        { 1.0f, 0.0f, 0.0f, 0.0f },      // SUB
        { 0.65f, 0.16f, 0.12f, 0.25f },  // SHIMMER
        { 0.85f, 0.025f, 0.24f, 0.07f }, // RESONANT VEIL
        { 0.7f, 0.21f, 0.07f, 0.2f },    // SPECTRAL PAD
        { 0.78f, 0.16f, 0.13f, 0.07f },  // HARMONIC CLOUD
    };

    // Scale steps of chord voices 0, 1, 2 above the chord root, per voicing.
    static constexpr int voicings[5][3] = { { 0, 2, 4 }, { 0, 1, 4 }, { 0, 3, 4 }, { 0, 2, 6 }, { 0, 6, 8 } };

    // One record per instance per block.
    struct Settings
    {
        bool padRangeOn = false;
        int padRangeLow = 0, padRangeHigh = 127;          // MIDI notes, either order
        bool textureRangeOn = false;
        int textureRangeLow = 0, textureRangeHigh = 127;
        bool padOn = false;                               // gate targets
        bool textureOn = false;
        bool textureEvolve = false;                       // the atmosphere's evolution clock is set
        float noise = 0.0f, noiseColor = 0.5f, noisePulse = 0.0f, noiseWidth = 1.0f;
        int voicing = 0;                                  // 0..4, clamped
        int inversion = 0;                                // chord voices raised an octave, from the lowest
        int root = 0;                                     // key root, semitones above C
        int scale = 0;
        int chordDegree = 0;
        int padOctave = -1;
        int padType = 0;                                  // 0..9
        int textureType = 0;                              // 0..35
        int textureChordTone = 0;                         // chord step of a pitched texture
        float padAttack = 1.2f, padRelease = 4.0f;        // seconds
        float padBrightness = 0.5f;
        float padDetune = 0.2f;                           // oscillators sit 0.12 x detune semitones either side
        float textureTone = 0.5f, textureDensity = 0.4f, textureMotion = 0.3f;
        float textureEvolveValue = 1.0f;                  // texture level target
        bool voiceLead = false;                           // each voice takes the octave nearest its last note
        float glide = 0.0f;                               // ms; 0 = jump
        int textureDegree = -1;                           // degree of a pitched texture; -1 = chordDegree
    };

    //==============================================================================
    // Pad state. Per-oscillator values sit in two vectors of four lanes: oscillator i is lane
    // i % 4 of vector i / 4; lanes 6 and 7 never sound.
    Lanes::Float4 envelopeLevels[2] {};            // per-oscillator note envelope, 25 ms
    float envelopeCoefficient = 0.0f;
    Settings settings;                             // the settings last applied
    float sampleRate = 48000.0f;
    float padGate = 0.0f;
    float textureGate = 0.0f;
    float motionPhase = 0.0f, texturePhase = 0.0f; // cycles; the motion phase (as of motionSamples
                                                   // ago) also moves pad types 6..9
    float padGateCoefficients[2] {};               // attack, release
    float toneCoefficient = 0.0f;
    float textureGateCoefficients[2] {};           // attack, release
    Lanes::Float4 phases[2] {};                    // cycles, -1/2..1/2
    Lanes::Float4 frequencies[2] {};               // Hz
    Lanes::Float4 targetFrequencies[2] {};         // Hz; 0 = the oscillator has no note
    int noteMemory[numVoices] { -1, -1, -1 };      // last note of each chord voice, -1 = none
    float glideCoefficient = 1.0f;
    Lanes::Float4 weightTargets {};                // harmonics 1..4
    Lanes::Float4 weights {};
    float weightCoefficient = 0.0f;

    // Texture state. Per-channel values sit in lanes {left, right, left, right}: the last two
    // lanes render the outgoing note of a pitched cross-fade.
    float burstDecay = 0.0f;
    float swellPhase = 0.0f;                       // cycles
    float pitchPhase = 0.0f, pitchFrequency = 0.0f, pitchTarget = 0.0f;
    float previousPhase = 0.0f, previousFrequency = 0.0f;
    float crossfade = 1.0f;                        // 1 = no cross-fade running
    float crossfadeStep = 0.0f;
    int textureNote = -1;                          // MIDI note of a pitched texture, -1 = none
    float level = 1.0f;                            // follows textureEvolveValue
    float levelCoefficient = 0.0f;
    Lanes::Float4 burst {}, smoothNoise {}, noiseFast {}, noiseSlow {}, toneState {}, crackle {}, impulse {};
    uint32_t random = 4882852;

    //==============================================================================
    // Allocates nothing: sets every rate-dependent constant and the starting state.
    void prepare (double sampleRate) noexcept;

    // Restarts voice leading, the texture's phases, events, note, level and cross-fade and its
    // random sequence (0 acts as 1); the oscillators, envelopes, gates and filters keep running.
    void reseed (uint32_t randomState) noexcept;

    // The pad part, then the texture part of the record.
    void setSettings (const Settings&) noexcept;
    void setTextureSettings (const Settings&) noexcept;

    // Whether the pad's and the texture's outputs reach anything this block. While one does
    // not, it outputs 0 and computes nothing but its gate; it resumes where a listener expects
    // it (gate, level, notes in place). Both are heard until told otherwise.
    void setHeard (bool pad, bool texture) noexcept;

    // One sample: the pad pair (overwritten), then the texture pair (overwritten).
    void tick (float& padLeft, float& padRight, float& textureLeft, float& textureRight) noexcept;
    void tickTexture (float& left, float& right) noexcept
    {
        // A run's next sample is taken here, in the caller, without the call (a gliding run's
        // with the gate, level and pitch it leaves).
        if (runAt < runLength)
        {
            blockSamplesLeft = blockSamplesLeft > 0 ? blockSamplesLeft - 1 : 0;
            const int at = runAt++;
            left = runOutput[0][at];
            right = runOutput[1][at];
            if (! runStart.textureSettled)
            {
                textureGate = runGates[at];
                level = runLevels[at];
                pitchFrequency = runPitches[at];
            }
            return;
        }
        tickTextureAnew (left, right);
    }

    // The pad's own sound is replaced whole (its listener blends it out entirely): its gate,
    // glides and phases move as ever, but its samples are not worked out and give 0.
    bool padReplaced = false;

    // The pad closed and the texture asleep with no fast stretch running: a tick gives silence
    // and only counts the motion phase's samples, as restTick does.
    bool rests() const noexcept
    {
        return padGate == 0.0f && padGateTarget == 0.0f && textureAsleep && fastSamples == 0 && fastBudget == 0;
    }
    void restTick() noexcept
    {
        if (++motionSamples >= housekeepingPeriod)
            foldMotion();
    }
    // `numSamples` rest ticks at once, folding the motion at the same samples they would.
    void restBlock (int numSamples) noexcept
    {
        while (numSamples > 0)
        {
            const int untilFold = motionSamples < housekeepingPeriod ? housekeepingPeriod - motionSamples : 1;
            const int take = numSamples < untilFold ? numSamples : untilFold;
            motionSamples += take;
            numSamples -= take;
            if (motionSamples >= housekeepingPeriod)
                foldMotion();
        }
    }
    // The pad closing unheard over a sleeping texture: a tick gives silence, steps the pad's
    // gate toward 0 and counts the motion phase's samples. `numSamples` such ticks at once (a
    // resting engine's too: its shut gate stays shut).
    bool closesUnheard() const noexcept
    {
        return ! padHeard && padGateTarget == 0.0f && textureAsleep && fastSamples == 0 && fastBudget == 0;
    }
    void closeUnheardBlock (int numSamples) noexcept
    {
        settleAhead();
        for (int n = 0; n < numSamples && padGate != 0.0f; ++n)
        {
            padGate += (padGateTarget - padGate) * padGateStep;
            if (padGate <= padSilence)
                padGate = 0.0f;
        }
        restBlock (numSamples);
    }
    // An unheard pad over a sleeping texture, with nothing rendered ahead: a tick gives silence,
    // steps the pad's gate and counts the motion phase's samples. This is that tick without its
    // zeros; false, with nothing moved, where the engine is not in that state.
    bool unheardTick() noexcept
    {
        if (padHeard || ! textureAsleep || fastSamples > 0 || runAt < runLength || padRunAt < padRunLength)
            return false;
        if (! (padGate == 0.0f && padGateTarget == 0.0f))
        {
            padGate += (padGateTarget - padGate) * padGateStep;
            if (padGateTarget == 0.0f && padGate <= padSilence)
                padGate = 0.0f;
        }
        blockSamplesLeft = blockSamplesLeft > 0 ? blockSamplesLeft - 1 : 0;
        motionSamples += fastBudget + 1;
        fastBudget = fastSamples = 0;
        if (motionSamples >= housekeepingPeriod)
            foldMotion();
        return true;
    }

    // Runs: while the texture is settled and open it renders its samples ahead, up to the end
    // of the block, and hands them out one tick at a time with the same bits. Anything that
    // changes the engine first brings it back to the sample its listener has reached. Off
    // until the owner turns it on; beginBlock tells each block's length.
    bool rendersInRuns = false;
    void beginBlock (int numSamples) noexcept;

    // Pad runs: while the pad's notes stand (only its gate, weights and phases move) its next
    // samples render ahead on request and each tick hands the next one out with the same bits;
    // anything that changes the engine first brings the pad back to the sample its listener
    // has reached. Returns how many of the pad's next samples stand rendered (at most
    // `numSamples`, and none where its notes move or pad runs are off).
    int padAhead (int numSamples) noexcept;
    static inline bool padRuns = true;   // tests turn them off to compare with the plain ticks
    // The texture's next samples from a run, settled or gliding (one is rendered if it is due at
    // the next tick): how many stand rendered, none where the next tick does not take them from one.
    int textureAhead() noexcept;
    const float* padAheadSamples (int channel) const noexcept { return padRunOutput[channel] + padRunAt; }
    const float* padAheadGates() const noexcept { return padRunGates + padRunAt; }   // the gate at each
    const float* textureAheadSamples (int channel) const noexcept { return runOutput[channel] + runAt; }
    // A gliding run's texture gate and level as each sample ahead leaves them; null gates where
    // the run stands settled (both stay as they are).
    const float* textureAheadGates() const noexcept { return runStart.textureSettled ? nullptr : runGates + runAt; }
    const float* textureAheadLevels() const noexcept { return runLevels + runAt; }
    // A tick whose pad (and settled texture) samples its listener read ahead, counted only: the
    // engine moves past every counted sample at once when it is next asked for anything
    // (settleAhead, or any call that changes it), exactly as single ticks would have moved it,
    // the gate where each sample leaves it. A texture that sleeps through them counts its motion.
    void takeAhead() noexcept { ++aheadTaken; }
    void settleAhead() noexcept
    {
        if (aheadTaken != 0)
            stepPastAhead();
    }

    // Type signal of types 16..35 (0 for others) for one channel, from the current noise and
    // event state; `phase` is a pitched phase in cycles.
    float expandedTexture (int type, int channel, float white, float sway, float phase) const noexcept;

    // Oscillator i's values.
    static float lane (const Lanes::Float4 (&vectors)[2], int i) noexcept { return vectors[i >> 2][i & 3]; }

    // What a listener handing the engine's samples out on a straight path asks of it (BedAhead.h).
    struct Ahead;

private:
    struct Run;   // the texture's run renderer
    static constexpr int maxRun = 64;
    // The texture state a run starts from, kept until the run is handed out.
    struct RunStart
    {
        Lanes::Float4 burst, smoothNoise, noiseFast, noiseSlow, toneState, crackle, impulse, swayPhasor;
        float swellPhase, pitchPhase, texturePhase;
        uint32_t random;
        int fastSamples;
        // What a run through a glide also moves.
        float textureGate, level, pitchFrequency;
        int motionSamples, fastBudget;
        bool textureSettled;
    };
    RunStart runStart {};
    alignas (32) float runOutput[2][maxRun] {};
    // A gliding run's gate, level and pitch as each of its samples leaves them.
    alignas (32) float runGates[maxRun] {}, runLevels[maxRun] {};
    float runPitches[maxRun] {};
    int runAt = 0, runLength = 0;   // samples handed out, rendered
    // The pad's run: its samples and gates, and what it moves as it was at its start.
    alignas (32) float padRunOutput[2][maxRun] {};
    float padRunGates[maxRun] {};
    // What a pad run moves, kept as it stood at the run's start (the pad's own fields by name).
    struct PadMotion
    {
        Lanes::Float4 phases[2], weights;
        float padGate;
        uint32_t padMoveCount;
        bool padMoving;
    };
    PadMotion padRunStart {};
    template <typename State>
    static auto padMotion (State&) noexcept;   // the fields above, in the pad or in a copy
    int padRunAt = 0, padRunLength = 0;
    int aheadTaken = 0;             // ticks counted by takeAhead that the engine has not yet moved past
    void stepPastAhead() noexcept;
    void catchUpPad() noexcept;     // back to the handed-out sample, the rest of the pad's run dropped
    int blockSamplesLeft = 0;       // ticks left in the block, this one included
    void catchUpRun() noexcept;     // back to the handed-out sample, the rest of the run dropped
    Lanes::Float4 timbreBase {};    // the pad's harmonic weights before a moving type shapes them
    int timbreBaseType = -1;
    float timbreBaseBrightness = -1.0f;

    // The type signal of type 0..35, lane by lane, from the noise and event state and the
    // sample's white noise and sway and the pitched phases (in cycles); `fourLanes` while a pitched
    // cross-fade needs lanes 2 and 3 for the outgoing note.
    inline Lanes::Float4 typeSignal (int type, Lanes::Float4 white, Lanes::Float4 sway, bool fourLanes) const noexcept;

    void tickTextureAnew (float& left, float& right) noexcept;
    void renderPad (float& left, float& right) noexcept;
    void renderPadAnew (float& left, float& right) noexcept;   // renderPad with no run in hand
    void repeatTextureRecord (const Settings&) noexcept;       // the record of the last block again
    void settlePad() noexcept;
    void movePad() noexcept;
    void updatePadSteps() noexcept;
    void settleTexture() noexcept;
    void syncSway() noexcept;
    void foldMotion() noexcept;
    void leaveFastPath() noexcept;
    float currentMotionPhase() const noexcept;
    template <typename Next>
    void drawTexture (float (&white)[2], bool extended, Next next) noexcept;
    void moveTexture() noexcept;
    bool padRenders() const noexcept { return padHeard && padGate > padSilence; }

    static constexpr float padSilence = 0.00001f;
    // The texture gate closes for good below this: its output is then 100 dB down.
    static constexpr float textureSilence = 0.000001f;

    bool padHeard = true, textureHeard = true;
    bool textureAsleep = true;   // closed or unheard: only the motion phase moves
    bool textureSettled = false; // gate, level, pitch and cross-fade at their targets
    // The sway sines of both channels and their cosines, turned each sample and taken from the
    // motion phase again whenever settings arrive or 1024 samples have passed.
    Lanes::Float4 swayPhasor {}, swayTurn[2] {};
    static constexpr int housekeepingPeriod = 1024;
    int motionSamples = 0;           // samples since motionPhase was last brought up to date,
    int fastBudget = 0, fastSamples = 0; // less those of the fast path: fastBudget - fastSamples so far
    bool registerShifts = false;     // the generator's shifts run faster with counts in registers
    int shiftCounts[3] { 13, 17, 5 };

    // Derived from the settings when they are applied. While nothing glides or fades the
    // pad stands still: only its phases move.
    Lanes::Float4 envelopeTargets[2] {}, phaseSteps[2] {};
    bool padMoving = true, padDerived = false, textureDerived = false;
    bool padNotesLanded = false;   // pitches and note envelopes at their targets: only weights move
    uint32_t padMoveCount = 0;
    int previousNotes[numVoices] { -2, -2, -2 };   // the notes the oscillators were last tuned to
    float padGateTarget = 0.0f, padGateStep = 0.0f;
    float textureGateTarget = 0.0f, textureGateStep = 0.0f;
    int renderType = 0;
    float motionIncrement = 0.0f, swellIncrement = 0.0f, textureIncrement = 0.0f, pitchGlide = 0.0f;
    float smoothCoefficient = 0.0f;
    uint32_t crackleThreshold = 0, impulseThreshold = 0, burstThreshold = 0;   // on the 24-bit draw
    float noiseAmount = 0.0f, noiseBend = 0.0f, noiseWidth = 1.0f, noisePulse = 0.0f;
    bool noiseHiss = true, noiseOn = false;
};
