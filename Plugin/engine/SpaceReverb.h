// Space reverb: stereo predelay, two chains of four diffusing all-passes and an eight-line
// feedback delay network (Householder mix, per-line damping, modulated lengths, soft clip).
#pragma once

#include "engine/DelayLine.h"
#include "engine/StereoMixer.h"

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

    // One diffusion stage: a line and its index.
    struct Allpass
    {
        DelayLine line;
        float process (float x) noexcept { return line.allpass (x, 0.6f); }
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
    const StereoMixer::Stereo& wet() const noexcept { return wetOut; }

private:
    float readWrapped (int line, float delay) const noexcept;
    void deriveFromSettings() noexcept;

    float sampleRate = 48000.0f;
    Settings settings;

    // Derived per block.
    double predelayTarget = 20.0;  // ms, clamped
    float dampingCoefficient = 0.0f;
    float swing = 0.0f;  // modulation in samples
    float cappedGains[numLines] {};

    // The eight feedback lines share one length and advance together: one buffer (line i
    // from i x length on) and one write index. Each line stays contiguous, so its reads
    // stream through memory.
    std::vector<float> network;
    int networkLength = 0;
    int networkIndex = 0;
    float dampState[numLines] {};
    Allpass allpasses[8];  // 0..3 diffuse the left input, 4..7 the right
    DelayLine predelayLines[2];

    float phase = 0.0f;  // line-length modulation, 0..1
    float modSin[numLines] {}, modCos[numLines] {};  // per-line phase offsets
    float c30 = 0;
    double c100 = 0, c150 = 0;
    float amountSmoothed = 0.0f;
    double roomSmoothed = 0.7, predelaySmoothed = 20.0;  // line positions: double, see FxMath::follow
    StereoMixer::Stereo wetOut;
};
