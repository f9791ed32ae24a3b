// Stereo texture effects unit: tape section with filter and three-band EQ, ping-pong
// delay, two-voice shimmer with diffusion, and a compressor.
#pragma once

#include "engine/DelayLine.h"
#include "engine/StereoSample.h"
#include "engine/Xorshift.h"

#include <cstdint>
#include <vector>

#include "engine/Vector4.h"

class TextureFX
{
public:
    // Written once per block. Defaults are the instrument's fresh-patch values.
    struct Settings
    {
        bool tapeOn = true;
        bool bit8 = false;
        bool dual = true;         // second shimmer voice on
        bool bypassTape = false;  // skip the tape section, filter and EQ entirely
        float wow = 0.15f;        // depth 0..1
        float flutter = 0.12f;
        float hiss = 0.0f;
        float dropout = 0.0f;
        float crinkle = 0.0f;
        float saturation = 0.15f;
        float shimmer = 0.3f;           // shimmer wet level
        float shimmerShift = 12.0f;     // semitones, first voice
        float shimmerShift2 = 7.0f;     // semitones, second voice
        float voice2 = 0.4f;            // second voice level
        float shimmerFeedback = 0.3f;   // used up to 0.75
        float diffusion = 0.7f;
        float delayTime = 650.0f;       // ms
        float delay = 0.15f;            // delay wet level
        float feedback = 0.35f;
        float cutoff = 12000.0f;        // delay feedback low-pass, Hz
        float compression = 0.15f;      // compressor amount 0..1
        float highpass = 30.0f;         // tape section low cut, Hz
        float lowpass = 18000.0f;       // tape section high cut, Hz
        float lowDb = 0.0f, midDb = 0.0f, highDb = 0.0f;
        float threshold = -18.0f;       // dB
        float ratio = 3.0f;
        float compAttack = 15.0f;       // ms
        float compRelease = 250.0f;     // ms
    };

    // Which sections can ever be heard. The grain insert holds its delay and shimmer levels
    // at zero and the send units their compression, for their whole life; such a unit skips
    // that section's work. Given those settings the output equals that of a full unit.
    enum class Role
    {
        full,    // every section runs
        insert,  // delay and shimmer are silent: not run, `wet` stays zero
        send     // compressor is off: not run
    };

    explicit TextureFX (Role role = Role::full);

    // Allocates and clears every line and resets all state. The only allocation.
    void prepare (double sampleRate);

    // Stores the block's settings and derives its coefficients at the unit's own rate.
    void setSettings (const Settings& newSettings) noexcept;
    const Settings& getSettings() const noexcept { return settings; }

    // Restarts the tape's random generator (a zero seed counts as 1).
    void setSeed (uint32_t seed) noexcept
    {
        settle();
        random = seed == 0 ? 1u : seed;
        dropAhead();
    }

    // One stereo sample in place. When `shimmerInput` is given it feeds the shimmer lines
    // instead of the sample. A unit never prepared leaves the sample untouched.
    void tick (float& left, float& right, const StereoSample* shimmerInput = nullptr) noexcept;

    // `numSamples` ticks in place, each exactly what tick gives.
    void tickBlock (float* left, float* right, int numSamples) noexcept;

    // `numSamples` ticks of a unit whose processed sample is not used: each sample's wet output
    // goes to `wetLeft` and `wetRight`; the shimmer lines take `shimmerLeft` and `shimmerRight`
    // when given (both or neither).
    void wetBlock (const float* left, const float* right, const float* shimmerLeft, const float* shimmerRight, float* wetLeft,
                   float* wetRight, int numSamples) noexcept;

    // A resting unit fed `numSamples` of silence, exactly as that many ticks: what runs whatever
    // the sound moves on in one loop. Does nothing unless the unit rests.
    void restThroughSilence (int numSamples) noexcept;

    // The last wet output (delay plus shimmer).
    const StereoSample& wet() const noexcept { return wetOut; }

    Role role() const noexcept { return unitRole; }

    // Every line and state is 0 and every glide has landed: silence in gives silence out, and
    // a tick only moves what runs whatever the sound (the tape's random wow, flutter and hiss,
    // the shimmer windows).
    bool isResting() const noexcept { return resting; }

private:
    struct BlockKernel;  // the sample loops of tickBlock and wetBlock

    void resetGlides() noexcept;
    void deriveCoefficients() noexcept;
    void deriveGlideDependents() noexcept;
    void deriveDelaySamples() noexcept;
    void process (float& left, float& right, const StereoSample* shimmerInput) noexcept;
    void tapeSection (Float4& x) noexcept;
    void tapeModulation() noexcept;
    void restTick() noexcept;
    uint32_t echoes (Float4& x, const StereoSample* shimmerInput, bool loud) noexcept;
    void advanceShimmerPhases() noexcept;
    Float4 shimmerVoices() const noexcept;
    void compressor (Float4& x) noexcept;
    bool glidesLanded() const noexcept;
    bool statesAtRest() const noexcept;
    void updateRestLength() noexcept;

    float draw() noexcept { return Xorshift::uniform (random); }

    Role unitRole;
    float sampleRate = 48000.0f;
    Settings settings;

    // Derived per block.
    float shimmerRatio[2] {};
    float cutoffCoefficient = 0, highpassCoefficient = 0, lowpassCoefficient = 0;
    float lowSplitCoefficient = 0, highSplitCoefficient = 0, dcBlockCoefficient = 0;
    float lowGain = 1, midGain = 1, highGain = 1, thresholdGain = 1;
    float attackCoefficient = 0, releaseCoefficient = 0;
    float wowStep = 0, flutterStep = 0;            // tape modulation phase steps
    float shimmerWindow = 0, shimmerStep[2] {};    // window in samples, phase steps per voice
    float shimmerFeedbackGain = 0, compressorExponent = 0;
    // What the send's stretches may reach under these settings: the delay time's target in
    // samples, and the longest stretch the target, the shimmer window and the all-passes allow.
    float delayTargetSamples = 0;
    int echoReach = 0;

    // Smoothed copies of the settings, one slot each, so one short loop glides them all.
    enum Glide
    {
        delayLevel, feedbackLevel, shimmerLevel, hissLevel, saturationLevel, crinkleLevel,
        dropoutLevel, tapeOnLevel, bit8Level, compressionLevel, lowGainLevel, midGainLevel,
        highGainLevel, numGlides = 16  // padded for whole vectors
    };
    alignas (16) float glide[numGlides] {};
    alignas (16) float glideTarget[numGlides] {};
    alignas (16) float glideCoefficient[numGlides] {};  // 60 ms, the EQ gains 30 ms
    bool glidesMoving = true;              // a glide may still move: run them
    double delayTimeSmoothed = 650;        // a read position: double, see FxMath::follow
    double delayTimeCoefficient = 0;
    // What the glides decide, worked out again only when they move.
    float delaySamples = 0;                // the smoothed delay time in samples
    float saturationDrive = 1, saturationNorm = 1;
    // The levels the insert reads while no glide moves, gathered once when the glides come to
    // rest instead of at every block: the glides it reads, then the saturation's drive and norm;
    // and whether they leave the tape its plain form (on, without 8-bit, crinkle or dropout).
    static constexpr int numHeldLevels = 11;
    float heldLevels[numHeldLevels] {};
    bool plainTapeHeld = false;
    void holdLevels() noexcept;
    // The same levels eight to a row, as the insert's eights multiply by them: a call reads them
    // where they are instead of copying and spreading each one.
    alignas (32) float heldEights[numHeldLevels][8] {};

    // Stereo pairs in vector lanes 0 and 1 (left, right), so both sides run as one.
    StereoDelayLine delayLine, shimmerLine, tapeLine;
    DelayLine diffusers[4];  // 9 and 12.7 ms on the left, 16.4 and 20.1 ms on the right

    // Tape modulation.
    float wowPhase = 0, flutterPhase = 0;
    float wowStart = 0, wowEnd = 0, flutterStart = 0, flutterEnd = 0;
    float dropoutRandom = 0.5f;
    Float4 hissNoise {};

    // Filter and EQ one-pole states.
    Float4 highpassState {}, lowpassState {}, lowSplitState {}, highSplitState {};

    Float4 dampState {};  // delay feedback low-pass
    float shimmerPhase[2] {};
    Float4 shimmerFeedbackState {};
    Float4 shimmerDcState {};  // DC blocker in the shimmer loop

    float envelope = 0, compressorGain = 1;
    StereoSample wetOut;
    uint32_t random = 1739;

    // Rest: ticks since anything but zeros was written to a line, and how many it takes for
    // every line in use to hold only zeros.
    int quietTicks = 0;
    int restLength = 0;
    bool resting = false;

    // What the block forms worked out ahead of the samples they were given (the part that does
    // not depend on those samples), kept for the calls that follow: samples [aheadUsed,
    // aheadLength) of it are still to come. Laid out by the block kernel, sized in prepare;
    // dropped whenever anything else moves the unit on, so short blocks continue a stretch.
    std::vector<float> ahead;
    int aheadUsed = 0, aheadLength = 0;
    bool settingsMoved = true;  // new coefficients since the last block call: work no further ahead than asked
    void dropAhead() noexcept
    {
        settle();
        aheadUsed = aheadLength = 0;
    }

    // The block forms' eights leave some state where they keep it between calls instead of
    // writing it back at every call: the tape's modulation at the last used sample of the work
    // ahead, and the filter chains in their vector layouts. `owed` says which; whatever else
    // reads or moves that state settles it first.
    enum Owed : uint8_t
    {
        tapeOwed = 1,         // wow, flutter, segments, hiss and generator: at ahead's sample aheadUsed - 1
        insertChainOwed = 2,  // the insert's filter states: in insertChain
        echoChainOwed = 4     // the sends' damping and shimmer loop filters: in echoChain
    };
    uint8_t owed = 0;
    void settle() noexcept
    {
        if (owed != 0)
            settleOwed();
    }
    void settleOwed() noexcept;
    alignas (32) float insertChain[8] {}, insertChainCoefficients[8] {};
    alignas (32) float echoChain[8] {}, echoChainCoefficients[8] {};

    // A phase's run of exact steps (see PhaseRun), kept so that the next stretch continues it
    // instead of finding it again: valid while the phase and the step are the ones it was found for.
    struct KeptRun
    {
        float phase = -1.0f, step = 0.0f, increment = 0.0f;
        int steps = 0;  // steps left in the run from `phase`
    };
    KeptRun wowRun, flutterRun, shimmerRun[2];
};
