// Lo-fi drum machine: kick and three toms on a swung sixteenth grid of the musical clock,
// hits from step masks or from seeded per-step rules, then wear, tone, width and drive.
#pragma once

#include <cstdint>

class LoFiDrums
{
public:
    static constexpr int numVoices = 4;   // kick, low tom, mid tom, high tom
    static constexpr int numSteps = 16;

    // Filled once per block by the callback.
    struct Settings
    {
        bool enabled = false;                 // the step clock runs
        float levels[numVoices] { 1.0f, 1.0f, 1.0f, 1.0f };
        int kit = 0;                          // 0..2, clamped when applied
        float density = 0.45f;                // scales the generative chances
        float variation = 0.4f;               // chances and velocity spread
        float swing = 0.35f;
        float tone = 0.45f;
        float wear = 0.35f;
        float decay = 0.45f;
        float tunes[numVoices] {};            // semitones
        float rings[numVoices] { 1.0f, 1.0f, 1.0f, 1.0f }; // decay multipliers, 0.25..2 when applied
        float drive = 0.0f;
        float width = 1.0f;
        bool sequencer = false;               // stepMasks instead of the generative rules
        uint16_t stepMasks[numVoices] {};     // bit s = step s is on
        bool rangeOn = false;
        int rangeLow = 0, rangeHigh = 127;    // MIDI notes, either order
    };

    struct Output
    {
        int step = -1;       // 0..15, -1 while not enabled
        int hits = 0;        // bit v = voice v hit on the current step
        float left = 0.0f, right = 0.0f;
    };

    // Decay times in seconds per kit ("DUST", "FELT", "TAPE"), columns in voice order.
    static constexpr float kitDecays[3][numVoices] = {
        { 0.25f, 0.26f, 0.21f, 0.18f },
        { 0.22f, 0.35f, 0.28f, 0.22f },
        { 0.31f, 0.29f, 0.24f, 0.18f },
    };
    static constexpr int voiceOffsets[numVoices] = { 0, 12, 19, 24 };  // semitones above the tuning note
    static constexpr float voiceRatios[numVoices] = { 1.0f, 2.0f, 2.9966139f, 4.0f };
    static constexpr float sideCoefficients[numVoices] = { 0.0f, -0.14f, 0.17f, 0.06f };

    // Below this every voice counts as silent.
    static constexpr float silence = 0.00001f;

    LoFiDrums() noexcept { prepare (48000.0); }

    // Rate, then every member back to its starting value (seed 1739). Allocates nothing.
    void prepare (double sampleRate) noexcept;

    // New pattern seed; every sounding voice stops at once.
    void reseed (uint32_t seed) noexcept;

    // Stores the record and derives the decay factors, tone coefficient and attack step.
    void setSettings (const Settings& newSettings) noexcept;
    const Settings& getSettings() const noexcept { return settings; }

    // One sample. `beats` is the musical clock after this sample's advance (not negative),
    // `degree` the drum layer's chord degree, `tuningNote` that chord's root in MIDI 24..35.
    Output tick (double beats, int degree, int tuningNote) noexcept;

    // The same sample as tick gives, with the voices worked out ahead in runs: a run holds the
    // samples up to the step a clock moving `beatsPerSample` a sample reaches next, at most
    // `samplesLeft` (this one included). `beats` may be negative here (the steps count from 0).
    // A clock that reaches a step sooner still gets tick's bits: the run is worked again up to
    // that sample first. Between a run's samples the voices stand at the run's end.
    Output tickAhead (double beats, int degree, int tuningNote, double beatsPerSample, int samplesLeft) noexcept;

    // Every sample of the last run was handed out: the voices stand where the samples left them.
    bool runHandedOut() const noexcept { return run.position == run.count; }

    // `count` samples of the voices and the wear stage with no step among them, into `left` and
    // `right`: what as many ticks give, bit for bit.
    void render (float* left, float* right, int count) noexcept;

    // Decides and starts the hits of one step.
    void trigger (long long step, int degree, int tuningNote) noexcept;

    // True when no voice sounds: a tick then only follows the step clock.
    bool isSilent() const noexcept;
    // Stopped and silent: a tick would change nothing and return a silent, stepless output.
    bool isIdle() const noexcept { return ! settings.enabled && lastStep < 0 && hits == 0 && isSilent(); }

    // State, in this order after the settings record; public for the interface's tests.
    Settings settings;
    uint32_t random = 1739;            // pattern seed; never advanced
    int64_t lastStep = -1;             // -1 = none
    int lastDegree = -1;
    int holdCounter = 0;               // wear stage count-down
    int hits = 0;
    float envelopes[numVoices] {};
    float decays[numVoices] {};
    float phases[numVoices] {};        // radians
    float overtonePhases[numVoices] {};
    float frequencies[numVoices] { 55.0f, 55.0f, 55.0f, 55.0f };
    float ramps[numVoices] {};
    float sampleRate = 48000.0f;
    float toneCoefficient = 0.0f;
    float rampStep = 0.0f;
    float toneState = 0.0f, heldSample = 0.0f;

    // The longest run tickAhead works out at once.
    static constexpr int runLength = 128;

private:
    void hit (int voice, float chance, float base, uint32_t& hash, int tuningNote) noexcept;
    void clearVoices() noexcept;
    int64_t stepOf (double beats) const noexcept;
    void stepClock (Output& out, double beats, int degree, int tuningNote) noexcept;
    // A run not yet handed out to its end: the voices are put back to where its next sample
    // starts, and the run ends there.
    void settle() noexcept;

    // The samples of the run tickAhead hands out, and the state the voices had at its start.
    struct Run
    {
        int position = 0, count = 0;
        float left[runLength] {}, right[runLength] {};
        float envelopes[numVoices] {}, phases[numVoices] {}, overtonePhases[numVoices] {}, ramps[numVoices] {};
        int holdCounter = 0;
        float heldSample = 0.0f, toneState = 0.0f;
    };
    Run run;

    // Derived once per block from the settings, so the sample loop only multiplies.
    double swingPoint = 0.5;            // fraction of an eighth where its second sixteenth starts
    float increments[numVoices] {};     // 2 pi f / rate, set when a voice is hit
    float kickHarmonic = 0.0f, tomHarmonic = 0.0f;
    float quantiseSteps = 127.0f;
    int holdSamples = 0;
    float toneMix = 0.38f;
    float driveGain = 1.0f, driveNormal = 1.0f;
};
