// Collision instrument: particles bouncing inside a rotating polygon of walls; impacts on the
// walls become notes of modal voices (six decaying sinusoidal resonators each).
#pragma once

#include <array>
#include <cstdint>

class AsterismEngine
{
public:
    static constexpr int maxOutlinePoints = 64;
    static constexpr int maxBalls = 8;
    static constexpr int maxWalls = 64;
    static constexpr int maxImpacts = 8;       // one physics step per sample, one impact per particle
    static constexpr int maxNoteEvents = 16;   // further notes of a sample sound but are not listed
    static constexpr int numVoices = 64;
    static constexpr int numModes = 6;
    static constexpr int numInstruments = 17;
    static constexpr int numShapes = 12;
    static constexpr int drawnShape = 5;
    static constexpr double physicsRate = 240.0;

    // Voices are rendered eight at a time: each of a group's arrays holds one value per voice, so
    // the six partials of eight voices run as six vector lanes of eight.
    static constexpr int groupSize = 8;
    static constexpr int numGroups = numVoices / groupSize;
    static constexpr int maxRun = 64;  // samples the voices are rendered ahead at most

    // A custom collision outline in field coordinates (centre at the origin); count 0 means none.
    // Only the first `count` corners are used.
    struct Outline
    {
        std::array<std::array<float, 2>, maxOutlinePoints> points {};
        int count = 0;

        // True when the outline can be used as walls: 3 to 64 finite corners within 1.25 of the
        // centre, no edge shorter than 0.008, no two non-adjacent edges touching or crossing and
        // an area of at least 0.02. On success the corners run counter-clockwise (reversed when
        // needed), so every edge's outward normal points to its right; on failure nothing changes.
        bool validate() noexcept;
    };

    struct Impact
    {
        int wall = 0;
        float strength = 0.0f;
    };

    struct NoteEvent
    {
        int note = 0;            // MIDI
        float velocity = 0.0f;   // 0.01..1
        int wall = 0;
    };

    struct Ball
    {
        float x = 0.0f, y = 0.0f, vx = 0.0f, vy = 0.0f;
    };

    // The per-sample input. The callback fills it once per block and changes only the rhythm
    // fields (step index, step tick, Euclidean hit) and the chord per sample.
    struct Settings
    {
        bool rangeOn = false;
        int rangeLow = 0, rangeHigh = 127;
        Outline outline;
        int wallRole[maxWalls] {};
        float wallRepeat[maxWalls] {};      // seconds a wall rests after it sounded
        int inversion = 0;
        float vertexRadius[8] {}, vertexAngle[8] {};
        float swarm = 0.0f, swarmOrbit = 0.0f, swarmPull = 0.0f, swarmDrag = 0.0f;
        bool active = false, rhythmic = false, stepTick = false, euclid = false, euclidHit = false;
        int64_t stepIndex = 0;
        int balls = 4, shape = 3, root = 0, scale = 0, instrument = 2, octave = 0, chordDegree = 0;
        bool orbAdsr = false;
        float orbDecay = 180.0f;            // ms
        float orbSustain = 0.45f;
        float orbHold = 240.0f;             // ms
        float gravity = 20.0f, rotation = 28.0f, bounce = 86.0f, gain = 0.55f;
        float orbAttack = 2.0f;             // ms
        float orbRelease = 2.4f;            // seconds
        float brightness = 0.6f, probability = 1.0f, sensitivity = 0.7f;
    };

    // Eight voices in lanes. A voice's fields are its lane of each array; partial k of the
    // voices is modes[k]. Silent lanes hold the values of a silent voice.
    struct alignas (32) Lanes
    {
        float v[groupSize];
    };
    struct alignas (32) IntLanes
    {
        int32_t v[groupSize];
    };
    struct Mode
    {
        Lanes re, im;            // unit phasor, (0, 1) when silent
        Lanes sine, cosine;      // rotation per sample, (0, 1) when silent
        Lanes amplitude;         // 0 when silent
        Lanes decay;             // factor per sample, 1 when silent
        Lanes ringing;           // decay while the voice rings down freely, else 1
    };
    struct VoiceGroup
    {
        Mode modes[numModes];
        IntLanes age, attack, decay, holdEnd, release;   // samples
        Lanes sustain, fade, fadeStep, gainLeft, gainRight, output;
        uint32_t active = 0;     // bit per lane
        uint32_t adsr = 0;       // bit per lane: ADSR envelope instead of the plain one
        uint32_t ramping = 0;    // bit per lane: plain voice whose attack ramp is below 1
    };

    static const float instrumentRatios[numInstruments][numModes];
    static const float instrumentLevels[numInstruments][numModes];
    static const int particleSteps[maxBalls];
    static const int wallCounts[numShapes];

    //==============================================================================
    // Events of the current sample, valid until the next tick.
    Impact impacts[maxImpacts];
    int impactCount = 0;
    NoteEvent noteEvents[maxNoteEvents];
    int noteEventCount = 0;

    int64_t stepIndex = -1;          // rhythm step last seen
    bool stepFired = false;          // this Euclidean hit step already let a note through
    uint64_t notesStarted = 0;       // notes and bass pulses since the last reset
    double sampleRate = 48000.0;
    double physicsCountdown = 0.0;   // samples until the next physics step
    float angle = 0.0f;              // wall rotation, kept in (-2 pi, 2 pi)
    float declick[2] = { 0.0f, 0.0f };
    uint64_t bounceCount = 0;        // impacts since the last reset
    float impactLevel = 0.0f;        // strongest impact of this sample, at most 1
    float pulse = 0.0f;              // strongest "BASS" hit of this sample, 0.15..1; 0 = none
    int pendingWall[maxBalls] {};
    float wallTimers[maxWalls] {};   // seconds until a wall may sound again
    int lastNote = -1;
    uint32_t seed = 1739;
    Ball balls[maxBalls];
    float pending[maxBalls] {};      // strength of a particle's deferred impact, 0 = none
    float cooldown[maxBalls] {};     // seconds until a particle's next impact may count
    float energy[maxBalls] {};       // display energy: 1 on a note, decaying

    // The voices as the ticks so far have left them. Voices rendered ahead past a block's end
    // are brought up to the sample the ticks reached when read through here.
    class VoiceGroups
    {
    public:
        explicit VoiceGroups (AsterismEngine& owner) noexcept : engine (owner) {}
        VoiceGroups (const VoiceGroups&) = delete;
        VoiceGroups& operator= (const VoiceGroups&) = delete;
        VoiceGroup& operator[] (int group) noexcept;
        const VoiceGroup& operator[] (int group) const noexcept;

    private:
        AsterismEngine& engine;
    };
    VoiceGroups groups { *this };
    uint32_t random = 1234567;
    float gain = 0.0f;               // smoothed output gain
    float gainSmoothing = 0.001f;

    //==============================================================================
    AsterismEngine() noexcept;

    // Stores the rate, silences every voice and restarts the field from the current seed.
    void prepare (double newSampleRate) noexcept;

    // Restarts the field from `newSeed` (0 acts as 1 for the generator); sounding voices are cut
    // through the declick offset, so the cut is not heard.
    void reset (uint32_t newSeed) noexcept;

    // One output sample: the physics step when due, deferred notes at a step boundary, the voices.
    // A sample inside a quiet run (see quietEnd) takes its output as worked out at the run's
    // start and steps only the rhythm and the physics clock: what the full tick would do there.
    void tick (float& left, float& right, const Settings& s) noexcept
    {
        if (aheadRead < quietEnd && s.gain == quietGain && (! s.active || physicsCountdown > 1.0))
        {
            followStep (s.stepIndex);
            if (s.active)
                physicsCountdown -= 1.0;
            left = quietLeft[aheadRead];
            right = quietRight[aheadRead];
            ++aheadRead;
            if (blockRemaining > 0)
                --blockRemaining;
            return;
        }
        tickInFull (left, right, s);
    }

    // The caller's block: its next `numSamples` ticks come with the same settings, and nothing
    // else touches the engine before they are done. Between two physics steps (and with no note
    // waiting for a step boundary) nothing then reaches the voices, so one tick renders them for
    // the samples up to the next step at once and the ticks after it take those samples; the
    // bits are those of rendering them one sample at a time. Without a block every tick renders
    // its own sample.
    void beginBlock (int numSamples) noexcept { blockRemaining = numSamples; }

    // Switched off with no voice, no declick offset and its gain landed (a step of its glide no
    // longer moves it, so no later step will): every tick of a block would only clear the
    // sample's events, follow the rhythm step and give the same output.
    bool restsWhileOff (const Settings& s) const noexcept
    {
        return ! s.active && activeGroups == 0 && declick[0] == 0.0f && declick[1] == 0.0f
               && gain + (s.gain - gain) * gainSmoothing == gain;
    }
    // The ticks after this one that would each hand out the quiet run's next sample under `s`,
    // at most `most` of them, taken at once: their outputs into `left` and `right`, and the engine
    // left as they would leave it but for the rhythm step, which the next tick (or followStep)
    // takes. Returns how many.
    int takeQuietRun (const Settings& s, int most, float* left, float* right) noexcept;
    // Whether a quiet run has samples left: takeQuietRun hands out none without one.
    bool hasQuietRun() const noexcept { return aheadRead < quietEnd; }

    // What those ticks leave behind, taken at the block's start: no events, nothing pending.
    // `left` and `right` get the output every one of them gives.
    void restBlock (float& left, float& right) noexcept;
    // The rhythm step of a sample; a new one may fire again. The block's ticks above all see
    // forward steps (the clock only moves forward within a block), so their last step is theirs.
    void followStep (int64_t index) noexcept
    {
        if (index != stepIndex)
        {
            stepIndex = index;
            stepFired = false;
        }
    }

    // One physics step of 1/240 s.
    void physics (const Settings& s) noexcept;

    // Turns one impact of particle `particle` on wall `wall` into a note, a bass pulse or nothing.
    void trigger (int particle, const Settings& s, float strength, int wall) noexcept;

    int activeVoices() const noexcept;

    // Whether rhythm step `step` is a hit of the Euclidean pattern of `hits` in `steps` (steps at
    // least 1, hits 0..steps) turned by `rotation` steps.
    // Runs of the voices go on past a block's end, and the sounding voices are counted as they
    // start and end. Set once at start-up; tests switch it off to check against the plain form.
    static bool blockShortcuts;

    static bool euclideanHit (int64_t step, int steps, int hits, int rotation) noexcept;

    // Voice `index` (0..63) sits in lane index % 8 of group index / 8.
    bool voiceActive (int index) const noexcept;
    float voiceAmplitude (int index, int mode) const noexcept;

private:
    friend class VoiceGroups;
    VoiceGroup voices[numGroups];    // what `groups` shows; the engine itself works on these

    void tickInFull (float& left, float& right, const Settings& s) noexcept;
    void armQuietRun (const Settings& s) noexcept;
    int startVoice() noexcept;
    void silenceVoice (int index) noexcept;
    void cutVoicesIntoDeclick() noexcept;
    void renderVoices (float& left, float& right) noexcept;
    int runLength (const Settings& s) const noexcept;
    void renderRun (int count) noexcept;
    const Outline* drawnOutline (const Outline& given) noexcept;

    // A changed drawn outline is validated once on the audio thread, so a broken one can never
    // become walls: `outlineSeen` is the outline last given, `outlineWalls` its checked form.
    Outline outlineSeen, outlineWalls;
    bool outlineUsable = false;
    uint32_t activeGroups = 0;       // bit per group with an active voice

    // Voices rendered ahead by renderRun: samples [aheadRead, aheadCount) are still to be taken,
    // and those before aheadVoiced had a voice sounding (the later ones add nothing).
    float aheadLeft[maxRun] {}, aheadRight[maxRun] {};
    int aheadCount = 0, aheadRead = 0, aheadVoiced = 0;
    int blockRemaining = 0;          // ticks left in the caller's block, this one included
    int soundingVoices = 0;          // active voices, counted as they start and end

    // A run that goes on past its block's end (no voice ends in it):
    // where its groups started, so the voices can be brought to any sample inside it, and
    // then the rest of the run left to be rendered anew.
    struct RunStart
    {
        Lanes re[numModes], im[numModes], amplitude[numModes];
        IntLanes age;
        Lanes fade, output;
    };
    RunStart runStart[numGroups];
    bool runCrosses = false;
    void catchUp() noexcept;

    // A quiet run: the samples [aheadRead, quietEnd) of the voices rendered ahead come with no
    // event left to clear, nothing pending, no declick offset and the gain landed at quietGain,
    // so each one's output is known when the run starts. Every full tick ends the run (and may
    // start one), and so does anything that moves the voices or the run from outside.
    float quietLeft[maxRun] {}, quietRight[maxRun] {};
    int quietEnd = 0;
    float quietGain = 0.0f;
};
