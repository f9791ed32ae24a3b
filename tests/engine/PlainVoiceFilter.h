// The voice filter written plainly, one side and one stage at a time, with every glide stepped
// every sample: the reference the engine's filter must match bit for bit.
#pragma once

#include "engine/FxMath.h"
#include "engine/VoiceFilter.h"

#include <algorithm>
#include <cmath>

// Runs a stereo signal through resonant low- and high-pass stages and crossfades between the
// filter modes by weight. Call prepare first, since it sets the coefficients for the sample rate
// and clears all state. After that, setSettings only moves targets, and tick glides every
// coefficient and weight one step towards them per sample. Once mode 0 holds the full weight, tick
// returns its input untouched.
class PlainVoiceFilter
{
public:
    void prepare (double newSampleRate)
    {
        sampleRate = std::max (newSampleRate, 8000.0);
        settings = {};
        for (auto& stage : stages)
            stage[0] = stage[1] = {};
        std::fill (std::begin (weights), std::end (weights), 0.0f);
        weights[0] = 1.0f;
        // One-pole coefficient with a 25 ms time constant: at 48 kHz that is 1200 samples, so
        // about 0.00083 of the remaining distance per sample.
        smoothing = (float) -std::expm1 (-1.0 / (0.025 * sampleRate));
        g = gTarget = warp (2000.0f);
        k = kTarget = butterworth;
        driveGain = driveGainTarget = 1.0f;
        mix = 1.0f;
    }

    void setSettings (const VoiceFilter::Settings& s)
    {
        // While bypassed nothing is heard, so the glides jump to the old targets. This must happen
        // before the new ones are stored, so that the next glide starts from there.
        if (settings.mode == 0 && weights[0] == 1.0f)
        {
            g = gTarget;
            k = kTarget;
            driveGain = driveGainTarget;
            mix = settings.mix;
        }
        const float cutoff = std::clamp (s.cutoff, 20.0f, 20000.0f);
        const float resonance = std::clamp (s.resonance, 0.0f, 1.0f);
        const float drive = std::clamp (s.drive, 0.0f, 12.0f);
        if (! (cutoff == settings.cutoff))
            gTarget = warp (cutoff);
        // Damping runs from 1.414 at resonance 0 down to about 0.167 at 1.
        if (! (resonance == settings.resonance))
            kTarget = 1.0f / (0.70710677f + 5.2928934f * resonance);
        if (! (drive == settings.drive))
            driveGainTarget = FxMath::decibelsToGain (drive);
        settings = { std::clamp (s.mode, 0, VoiceFilter::numModes - 1), cutoff, resonance, drive, std::clamp (s.mix, 0.0f, 1.0f) };
    }

    bool isBypassed() const { return settings.mode == 0 && weights[0] == 1.0f; }

    StereoSample tick (StereoSample x)
    {
        const int mode = settings.mode;
        if (mode == 0 && weights[0] == 1.0f)
        {
            g = gTarget;
            k = kTarget;
            driveGain = driveGainTarget;
            mix = settings.mix;
            return x;
        }
        const float c = smoothing;
        FxMath::follow (g, gTarget, c);
        FxMath::follow (k, kTarget, c);
        FxMath::follow (driveGain, driveGainTarget, c);
        FxMath::follow (mix, settings.mix, c);
        float others = 0.0f;
        for (int m = 0; m < VoiceFilter::numModes; ++m)
        {
            weights[m] = FxMath::flush (weights[m] + ((m == mode ? 1.0f : 0.0f) - weights[m]) * c);
            if (m > 0)
                others += weights[m];
        }
        // The weights only approach their targets, so a small remainder is cut to reach exactly 1,
        // which the bypass test compares against. From full weight this takes about 14 time
        // constants, roughly 0.35 s. Clearing the stages keeps old ringing out of the next mode.
        if (mode == 0 && others < 0.000001f)
        {
            std::fill (std::begin (weights), std::end (weights), 0.0f);
            weights[0] = 1.0f;
            for (auto& stage : stages)
                stage[0] = stage[1] = {};
            return x;
        }

        // Each divisor belongs to one damping: a1 to the resonant first stage, a2 to the two
        // Butterworth ones.
        const float a1 = 1.0f / (g * (g + k) + 1.0f);
        const float a2 = 1.0f / (g * (g + butterworth) + 1.0f);
        const auto run = [this] (Stage& st, float in, float damping, float a, float& bp, float& lp)
        {
            const float hp = (in - (g + damping) * st.s1 - st.s2) * a;
            bp = g * hp + st.s1;
            lp = g * bp + st.s2;
            st.s1 = FxMath::flush (g * hp + bp);
            st.s2 = FxMath::flush (g * bp + lp);
            return hp;
        };

        const float in[2] = { x.left, x.right };
        float out[2];
        for (int side = 0; side < 2; ++side)
        {
            float xd = in[side];
            // Dividing by the gain again leaves quiet input near its level and limits loud input
            // to about 1 / driveGain.
            if (driveGain > 1.0001f)
                xd = FxMath::tanh (xd * driveGain) / driveGain;
            float bp, lp, bpB, lpB, bpC, lpC;
            const float hp = run (stages[0][side], xd, k, a1, bp, lp);
            run (stages[1][side], lp, butterworth, a2, bpB, lpB);
            const float hpC = run (stages[2][side], hp, butterworth, a2, bpC, lpC);
            // Scaling bp by k holds the band-pass peak at unity for any resonance; hp + lp makes a
            // notch.
            const float y = weights[0] * in[side] + weights[1] * lp + weights[2] * lpB + weights[3] * hp
                          + weights[4] * hpC + weights[5] * k * bp + weights[6] * (hp + lp);
            out[side] = in[side] + (y - in[side]) * mix;
        }
        return { out[0], out[1] };
    }

private:
    struct Stage
    {
        float s1 = 0.0f, s2 = 0.0f;
    };
    static constexpr float butterworth = 1.4142135f;

    float warp (float cutoff) const
    {
        // The cap at 0.45 of the sample rate keeps tan clear of its pole at one half; at 44.1 kHz
        // it limits 20000 Hz to 19845.
        return (float) std::tan (3.14159265358979323846 * std::min (0.45 * sampleRate, (double) cutoff) / sampleRate);
    }

    double sampleRate = 48000.0;
    VoiceFilter::Settings settings;
    Stage stages[3][2];
    float weights[VoiceFilter::numModes] {};
    float smoothing = 0.001f;
    float g = 0.1f, gTarget = 0.1f, k = 1.4142135f, kTarget = 1.4142135f;
    float driveGain = 1.0f, driveGainTarget = 1.0f, mix = 1.0f;
};
