// Space reverb: stereo predelay, two chains of four diffusing all-passes and an eight-line
// feedback delay network (Householder mix, per-line damping, modulated lengths, soft clip).
#pragma once

#include "engine/DelayLine.h"
#include "engine/StereoSample.h"
#include "engine/Vector4.h"

#include <vector>

class SpaceReverb
{
public:
    static constexpr int numLines = 8;
    static constexpr float lineTimes[numLines] = { 0.0297f, 0.0371f, 0.0411f, 0.0437f,
                                                   0.0531f, 0.0617f, 0.0713f, 0.0797f };

    struct Settings
    {
        float amount = 0.25f;       // wet level
        float room = 0.85f;         // size 0..1
        float decay = 8.0f;         // seconds to -60 dB
        float damping = 0.45f;      // 0..1
        float modulation = 0.25f;   // line-length swing, up to 0.5 ms at 1
        float predelay = 20.0f;     // ms, 0..200
        float gains[numLines] {};   // per-line feedback gains: deriveGains() after room or decay change

        Settings() noexcept { deriveGains(); }

        // gains[i] = min(0.001^(lineTimes[i] x (1.7 room + 0.5) / max(decay, 0.2)), 0.998):
        // each line loses 60 dB in `decay` seconds at its room-scaled length.
        void deriveGains() noexcept;
    };

    SpaceReverb();

    // Allocates and clears all lines, resets states and glides. The only allocation.
    void prepare (double sampleRate);

    // Stores the block's settings and derives what the samples use from them.
    void setSettings (const Settings& newSettings) noexcept;
    const Settings& getSettings() const noexcept { return settings; }

    // In place: dry x (1 - 0.35 amount) + wet. A reverb never prepared does nothing.
    void tick (float& left, float& right) noexcept;

    // The last wet output.
    const StereoSample& wet() const noexcept { return wetOut; }

    // `numSamples` ticks whose processed samples are not used: each sample's wet output goes to
    // `wetLeft` and `wetRight`, exactly what tick leaves in wet().
    void wetBlock (const float* left, const float* right, float* wetLeft, float* wetRight, int numSamples) noexcept;

    // Every line and state is 0 and every glide has landed: silence in gives silence out, and
    // a tick only moves the modulation phase.
    bool isResting() const noexcept { return resting; }
    // A resting reverb fed `numSamples` of silence, exactly as that many ticks. Does nothing
    // unless it rests.
    void restThroughSilence (int numSamples) noexcept;

private:
    struct BlockKernel;  // the stretch loops of wetBlock

    float readWrapped (int line, float delay) const noexcept;
    void deriveFromSettings() noexcept;
    void process (float& left, float& right) noexcept;
    bool statesAtRest() const noexcept;
    void restTick() noexcept;

    float sampleRate = 48000.0f;
    Settings settings;

    // Derived per block.
    double predelayTarget = 20.0;  // ms, clamped
    float dampingCoefficient = 0.0f;
    float swing = 0.0f;  // modulation in samples

    // The eight feedback lines share one length and advance together: one buffer holding, for
    // each position, the eight lines side by side, so one tick writes them with one vector store.
    std::vector<float> network;
    int networkLength = 0;
    int networkIndex = 0;
    alignas (32) float dampState[numLines] {};

    // The eight diffusing all-passes (stage i of the left chain, stage i of the right) each own a
    // ring of one power-of-two length, side by side in one buffer, and share one write index:
    // ring k holds slot k (left stage i in slot 2i, right in 2i + 1) and reads what it stored
    // `diffusionLengths` samples ago, with a mask instead of a wrap test. A stretch shorter than
    // every length reads only what was stored before it, so one stage takes the stretch at once.
    std::vector<float> diffusion;
    int diffusionSize = 0;
    int diffusionMask = 0;
    int diffusionIndex = 0;
    int shortestDiffusion = 0;
    int diffusionLengths[8] {};  // left stages 0..3, then right stages 0..3

    // The predelay: left/right pairs, written and read like a StereoDelayLine (same taps).
    std::vector<float> predelayPairs;
    int predelayLength = 0;
    int predelayIndex = 0;

    float phase = 0.0f;  // line-length modulation, 0..1
    alignas (32) float modSin[numLines] {}, modCos[numLines] {};  // per-line phase offsets
    alignas (32) float lineSeconds[numLines] {};                   // lineTimes, aligned
    alignas (32) float cappedGains[numLines] {};
    float predelaySamples = 0.0f;  // the predelay tap, kept while the predelay glide rests
    // While neither the room nor the predelay glides, a stretch's room lengths and whether all
    // its line delays and its predelay tap surely stay inside their lines (asked for the longest
    // stretch, so it holds for every shorter one): kept with the values they follow from.
    struct HeldReach
    {
        alignas (32) float lengths[numLines] {};
        double room = -1.0;
        float predelay = -1.0f, swing = 0.0f;
        bool inside = false;
    };
    HeldReach heldReach;
    bool gathers = false;          // the processor loads eight scattered floats at once
    float c30 = 0;
    double c100 = 0, c150 = 0;
    float amountSmoothed = 0.0f;
    double roomSmoothed = 0.7, predelaySmoothed = 20.0;  // line positions: double, see FxMath::follow
    StereoSample wetOut;

    // Rest: ticks since anything but zeros was written to a line (a line is empty after its
    // length of them).
    int quietTicks = 0;
    bool resting = false;
};
