// Granular player: up to 256 windowed, pitched, panned grains read from the source sample
// or from a 12-second ring of the live input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/SynthDesigner.h"

class GrainEngine
{
public:
    static constexpr int maxGrains = 256;
    static constexpr int envelopeSize = 2048;   // table steps; each table holds envelopeSize + 1 values
    static constexpr int liveSeconds = 12;
    static constexpr int minLiveFrames = 64;    // a live grain needs this much recorded input
    // Samples the grains (and their designer voices) are rendered ahead at most: a usual block in
    // one run, so a run's set-up comes about once a block.
    static constexpr int maxRun = 128;
    static constexpr int groups = maxGrains / 8; // slots go eight to a vector

    // Filled once per block by the callback; position, density, gate, velocity, speed and
    // pitch are overwritten every sample.
    struct Settings
    {
        bool rangeOn = false;
        int rangeLow = 0, rangeHigh = 127;      // MIDI notes
        const SynthDesigner::Runtime* designer = nullptr; // the grain layer's designer, blended in by its share
        // The block's sample each tick renders (read through the pointer) and the block's
        // length: with both, the designer voices render ahead in runs to the block's end.
        const int* sampleInBlock = nullptr;
        int blockSamples = 0;
        bool liveInput = false;                 // new grains read the live ring
        bool freeze = false;                    // stop writing the live ring
        bool gate = true;                       // new grains may start
        bool harmonic = false;                  // quantise grain notes to the scale
        float position = 0.45f;                 // 0..1 in the region, or look-back 0..1 when live
        float size = 350.0f;                    // ms
        float density = 18.0f;                  // grains per second
        float pitch = 0.0f;                     // semitones from the sample's root
        float trimStart = 0.0f, trimEnd = 1.0f; // region as fractions of the sample
        float scatter = 0.15f;
        float spread = 0.75f;
        float reverse = 0.0f;                   // probability of a reversed grain
        float gain = 0.6f;
        float pitchScatter = 0.0f;              // semitones
        float velocity = 1.0f;                  // level of new grains
        float speed = 1.0f;                     // multiplier on every grain's read increment
        bool speedHolds = false;                // speed stays as it is to the end of the caller's block
        int envelope = 0;                       // 0 Hann, 1 Gaussian, 2 triangle, 3 cloud
        int root = 0, scale = 0;
        int sampleNote = 48;                    // MIDI note at which the sample sounds unshifted
    };

    // One slot as a record: what grain() reports. The engine itself keeps each field of all
    // slots in its own array (below), so the render loop reads eight grains' fields with one
    // vector load each.
    struct Grain
    {
        double position = 0.0;    // frames of its source
        double increment = 1.0;   // frames per output sample at speed 1; negative = reversed
        int age = 0;              // samples played
        int length = 1;           // samples the grain lasts
        int envelope = 0;
        float gainLeft = 1.0f, gainRight = 1.0f;
        float smoothing = 1.0f;   // one-pole coefficient against aliasing of fast reads
        float filtered[2] = { 0.0f, 0.0f };
        bool active = false;
        bool live = false;        // reads the live ring instead of the sample
        double loopStart = 0.0, loopEnd = 0.0; // the region as set at spawn
        float frequency = 0.0f;   // Hz, the grain's pitch
        SynthDesigner::Voice voice; // the grain's own designer voice at that pitch
    };

    // Slot `slot` as a record.
    Grain grain (int slot) const noexcept;

    // The slots, field by field. Render-loop fields first.
    struct Slots
    {
        alignas (32) double position[maxGrains];
        alignas (32) double increment[maxGrains];
        alignas (32) int32_t age[maxGrains];
        alignas (32) int32_t length[maxGrains];
        alignas (32) float envelopeStep[maxGrains];     // table steps per sample: envelopeSize / length
        alignas (32) int32_t envelopeStart[maxGrains];  // first value of the grain's table in `envelopes`
        alignas (32) float gainLeft[maxGrains];
        alignas (32) float gainRight[maxGrains];
        alignas (32) float smoothing[maxGrains];
        alignas (32) float filteredLeft[maxGrains];
        alignas (32) float filteredRight[maxGrains];
        alignas (32) int32_t regionStart[maxGrains];     // the loop region in whole frames
        alignas (32) int32_t regionEnd[maxGrains];
        alignas (32) uint8_t active[maxGrains];
        alignas (32) uint8_t live[maxGrains];
        double loopStart[maxGrains], loopEnd[maxGrains];
        alignas (32) float frequency[maxGrains];
        // The designer voices' sixteen phases, field by field (SynthDesigner::tickLanes).
        alignas (32) float voicePhases[4 * SynthDesigner::numOscillators][maxGrains];
        alignas (32) float voiceLevels[SynthDesigner::levelFields][maxGrains];
        // The designer voices rendered ahead: sample k of the run for slot s at
        // voiceRunLeft[s / 8][k][s % 8], each group's run in one piece of memory.
        alignas (32) float voiceRunLeft[groups][maxRun][8];
        alignas (32) float voiceRunRight[groups][maxRun][8];
        alignas (32) uint8_t voiceReady[maxGrains];  // the slot's run holds from its start or the slot's
    };

    Slots slots {};
    alignas (32) float envelopes[4][envelopeSize + 1] {};
    std::vector<float> liveLeft, liveRight;
    std::vector<float> sampleLeft, sampleRight;
    double outputRate = 48000.0;
    double sampleRate = 48000.0;                // the source sample's own rate
    double spawnCountdown = 0.0;                // samples until the next grain may start
    uint64_t liveWrite = 0;
    uint64_t liveFilled = 0;                    // frames recorded, at most the ring length
    uint64_t liveFrames = 0;                    // the ring length, as prepare sized it
    float declick[2] = { 0.0f, 0.0f };          // offset added to the output, decaying away
    float lastOutput[2] = { 0.0f, 0.0f };
    uint32_t random = 1234567;
    float gain = 0.0f;                          // smoothed output gain
    float gainSmoothing = 0.001f;

    // The only allocation: the live ring and the envelope tables. The sample stays.
    void prepare (double sampleRate);

    // Swaps the sample vectors with the caller's (no copy, no allocation) and ends every grain;
    // the caller gets the previous data back. The output eases from its last value.
    // `left` and `right` are expected to have equal lengths.
    void exchangeSample (std::vector<float>& left, std::vector<float>& right, double rate) noexcept;

    // Restarts the random sequence (seed 0 acts as 1) and lets the next grain start at once.
    void reseed (uint32_t seed) noexcept;

    // One output sample: records the input, maybe starts a grain, renders the active ones.
    void tick (float inLeft, float inRight, float& outLeft, float& outRight, const Settings& s) noexcept;

    // No grain sounds and the declick has died away: while the caller keeps the gate shut for
    // a whole block, every output sample is silence whatever the gain.
    bool isIdle() const noexcept { return activeEnd == 0 && declick[0] == 0.0f && declick[1] == 0.0f && ! liveLeft.empty(); }
    // An idle block's input recorded at once, as its ticks would have (no grain reads the ring
    // meanwhile); `right` may equal `left`, null pointers record silence. Each sample of the
    // block is then an idleTick.
    void recordBlock (const float* left, const float* right, int numSamples, const Settings& s) noexcept;
    // One sample of an idle block: the gain glides exactly as in tick, the output is silence.
    // Once a step no longer moves the gain, later steps toward the same target do nothing.
    void idleTick (const Settings& s) noexcept { followGain (s); }
    // Idle, and a glide step toward the gain `s` asks for would not move it: while the gate stays
    // shut and the settings stay, a block's ticks change nothing but the live ring (recordBlock
    // takes it) and each gives silence, so they may all be left out.
    bool restsWithGateShut (const Settings& s) const noexcept { return isIdle() && gainSettled (s); }

    // The caller's block: its next `numSamples` ticks, and nothing else touches the engine before
    // they are done. While the speed holds, no grain reads the live ring and the grain layer's
    // designer rests, one tick renders the sounding grains for the samples up to the block's end
    // (at most maxRun) at once; a grain starting meanwhile is rendered ahead from its own sample,
    // and each tick sums its sample in slot order: the bits are those of one sample at a time.
    // Without a block every tick renders its own sample.
    void beginBlock (int numSamples) noexcept { blockEnd = ticks + numSamples; }

    // Starts at most one grain in the first free slot; a full pool drops it.
    void spawn (const Settings& s) noexcept;

    // Catmull-Rom read of one channel at a fractional frame, frames wrapped into [start, end).
    static float cubic (const std::vector<float>& channel, double position, int start, int end) noexcept;

    // For the interface: the number of active slots, and in `positions` the read positions of
    // the first `count` active grains as fractions of their source (-1 for unused entries).
    int grainPositions (float* positions, int count) const noexcept;

    // Eight grains at a time where the processor has AVX2 (else one by one; both give the
    // same bits). Set once at start-up; tests switch it off to check the one-by-one form.
    static bool wideRendering;
    // Work that holds across a block is done once for it (the published read positions eight
    // slots at a time among them). Set once at start-up; tests switch it off to check the plain form.
    static bool blockShortcuts;

    // Mean square of each envelope, used to normalise the sum by the expected overlap.
    static constexpr float overlapFactors[4] = { 0.375f, 0.37f, 0.333f, 0.75f };

private:
    void clearSlot (int slot) noexcept;
    void deactivateAll() noexcept;
    void glideGain (const Settings& s) noexcept;
    // A glide step, left out while the gain holds and its settings stay: it would not move it.
    void followGain (const Settings& s) noexcept
    {
        if (! gainSettled (s))
            glideGain (s);
    }
    bool gainSettled (const Settings& s) const noexcept
    {
        return gainHeld && s.density == gainTargetFor[1] && s.gain == gainTargetFor[0] && s.size == gainTargetFor[2]
               && std::clamp (s.envelope, 0, 3) == gainTargetEnvelope;
    }

    // Renders slots [first, first + count) into the sums, in slot order: each grain as written
    // out one by one, or eight at a time with AVX2 where the processor has it; both give the
    // same bits.
    void renderScalar (int first, int count, const float* const sources[2][2], const int64_t sourceFrames[2],
                       float speed, float& sumLeft, float& sumRight) noexcept;
    // One slot's sample as renderScalar renders it; false (nothing added) for a slot that does not sound.
    bool renderSlot (int slot, const float* const sources[2][2], const int64_t sourceFrames[2], float speed,
                     float& left, float& right) noexcept;
    void renderWide (const float* const sources[2][2], const int64_t sourceFrames[2], float speed,
                     float& sumLeft, float& sumRight) noexcept;
    void renderEight (int first, int lanes, const float* const sources[2][2], const int64_t sourceFrames[2],
                      float speed, float& sumLeft, float& sumRight) noexcept;

    // Rendering ahead: the samples a run may take from this tick on (1: none), the run of the
    // sounding grains, a grain started inside a run up to its end, and one sample's slot-order sum.
    int runLength (const Settings& s) const noexcept;
    void renderRun (int count, const float* const sources[2][2], float speed) noexcept;
    void renderRunEight (int first, int lanes, int count, const float* const sources[2][2], float speed) noexcept;
    void renderAhead (int slot, const float* const sources[2][2], const int64_t sourceFrames[2], float speed) noexcept;
    void addAhead (float& sumLeft, float& sumRight) noexcept;
    // The slot-order sums of the run's samples from `from` on, eight samples at a time.
    void sumAhead (int from) noexcept;

    int activeEnd = 0;  // no slot at or above this index is active; spares the scan of idle slots

    // Each slot's output over the run rendered ahead, sample by sample (slot s's sample t at
    // runLeft[s / 8][t][s % 8]); samples [runRead, runCount) are still to be summed, from the
    // groups of eight slots whose bit is in runGroups.
    alignas (32) float runLeft[groups][maxRun][8] {};
    alignas (32) float runRight[groups][maxRun][8] {};
    // Each sample's sum over the rendered groups, as addAhead hands it out (sumAhead).
    alignas (32) float runSumLeft[maxRun] {};
    alignas (32) float runSumRight[maxRun] {};
    int64_t freeFrom[maxGrains] {};  // the tick from which a slot whose grain ended ahead may start one
    int64_t ticks = 0;               // ticks so far
    uint32_t runGroups = 0;
    int runCount = 0, runRead = 0;
    int64_t blockEnd = 0;            // the tick at which the caller's block ends (ticks counts on past it)
    // The grain layer's designer while its share is above 0, else null: set by each tick.
    const SynthDesigner::Runtime* designer = nullptr;
    // The designer voices' run: the row this tick reads (-1: none), its length (0: none) and
    // the block's sample the next tick is expected at.
    int voiceRunPosition = 0, voiceRunCount = 0, voiceRunNext = -1;
    void startVoiceRun (const Settings& s) noexcept;

    // The output gain's target and the settings it was taken from (NaN: none yet).
    float gainTarget = 0.0f;
    float gainTargetFor[3] { __builtin_nanf (""), __builtin_nanf (""), __builtin_nanf ("") };
    int gainTargetEnvelope = -1;
    bool gainHeld = false;  // the last glide step left the gain where it was
};
