// Multimode voice filter of one mixer channel: trapezoidal state-variable filter with an
// optional second Butterworth stage, tanh drive, dry/wet blend and cross-faded modes.
#pragma once

#include "engine/StereoSample.h"
#include "engine/Vector4.h"

#include <complex>

class VoiceFilter
{
public:
    // Modes: 0 off, 1 low pass 12, 2 low pass 24, 3 high pass 12, 4 high pass 24,
    // 5 band pass (unity at the centre), 6 notch.
    struct Settings
    {
        int mode = 0;
        float cutoff = 2000.0f;  // Hz
        float resonance = 0.0f;  // 0..1, Q 0.7071..6
        float drive = 0.0f;      // dB
        float mix = 1.0f;        // 0 dry .. 1 filtered
    };

    static constexpr int numModes = 7;

    // Rate below 8000 Hz computes as 8000 Hz. Clears the states and starts at "off".
    void prepare (double sampleRate) noexcept;

    // Clamps the settings and sets the block's targets; g, k, drive and blend glide toward
    // them, and a mode change cross-fades over about 25 ms.
    void setSettings (const Settings& newSettings) noexcept;
    const Settings& getSettings() const noexcept { return settings; }

    StereoSample tick (StereoSample x) noexcept;

    // tick over a run of samples, in place, bit for bit: the glides and the drive are worked
    // out for stretches of the run ahead of the filtering loop, which keeps its states in
    // registers. A mode cross-fade goes sample by sample.
    void process (float* left, float* right, int numSamples) noexcept;

    // process on `count` filters over runs of the same length, filter i on left[i] and right[i]:
    // the filters with steady weights run side by side, one filter a vector lane, each lane the
    // operations process gives it, so every filter keeps its bits; the others run alone.
    static void processTogether (VoiceFilter* const* filters, float* const* left, float* const* right, int count, int numSamples) noexcept;

    // Off and faded out: tick passes its input unchanged, bit for bit.
    bool isBypassed() const noexcept { return settings.mode == 0 && weights[0] == 1.0f; }

    // Bypassed, or every state 0 with every glide where a step no longer moves it: fed
    // silence, tick gives silence and changes nothing, so the caller may skip it.
    bool isAtRest() const noexcept;

    // Complex response of the same filter (drive aside) at `frequency` Hz, including the
    // blend; the editor's curve uses it, so the curve and the sound agree.
    static std::complex<double> response (const Settings& settings, double frequency, double sampleRate) noexcept;

private:
    void clearStates() noexcept;
    float warp (float cutoff) const noexcept;
    void followGlides() noexcept;
    bool stepWeights() noexcept;
    StereoSample filterPair (StereoSample x) noexcept;

    struct RunKernel;   // the stretch loops of process
    struct LaneKernel;  // the loops of processTogether

    double sampleRate = 48000.0;
    Settings settings;
    // Stage A's left and right in lanes 0 and 1 (2 and 3 stay 0); stages B and C share their
    // coefficients, so they run together: B's left and right in lanes 0 and 1, C's in 2 and 3.
    Float4 stateA1 {}, stateA2 {}, stateBC1 {}, stateBC2 {};
    float weights[numModes] {};
    float smoothing = 0.001f;
    float g = 0.1f, gTarget = 0.1f;
    float k = 1.4142135f, kTarget = 1.4142135f;
    float driveGain = 1.0f, driveGainTarget = 1.0f;
    float mix = 1.0f;
    float a1 = 0.0f, a2 = 0.0f;  // the stages' gains at the current g and k

    // What a step no longer changes is not stepped: the glides once each is on its target (a1
    // and a2 then hold), the mode weights once a step leaves every one where it is. Each holds
    // until the settings move what it covers.
    bool glidesLanded = false;
    bool weightsSteady = false;
};
