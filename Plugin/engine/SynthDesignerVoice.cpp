// One designer note: four oscillators of ten shapes, each faded out as it nears 0.45 of the
// sample rate so the voice stays band-limited.
#include "engine/SynthDesigner.h"

#include <algorithm>
#include <cmath>

namespace
{
inline float wrap (float phase) noexcept
{
    return phase - std::floor (phase);
}

// 1 well below 0.45 of the sample rate, 0 at it: a partial at `increment` cycles per sample.
inline float fade (float increment) noexcept
{
    return std::clamp ((0.45f - increment) / 0.05f, 0.0f, 1.0f);
}

constexpr float startPhases[4] = { 0.0f, 0.173f, 0.346f, 0.519f };
constexpr float startDetuneDown[4] = { 0.31f, 0.483f, 0.656f, 0.829f };
constexpr float startDetuneUp[4] = { 0.63f, 0.803f, 0.976f, 1.149f };  // the last wraps on the first step
}

void SynthDesigner::Voice::start() noexcept
{
    for (int i = 0; i < numOscillators; ++i)
    {
        phase[i] = ratioPhase[i] = startPhases[i];
        detuneDownPhase[i] = startDetuneDown[i];
        detuneUpPhase[i] = startDetuneUp[i];
    }
}

float SynthDesigner::shapeValue (int shape, const Oscillator& o, const Voice& v, int i, float inc,
                                 float modulatedPosition, const Tables& t) noexcept
{
    const float p = v.phase[i];
    switch (shape)
    {
        case saw: return t.read (0, 1.0f, p, inc);
        case pulse: return t.read (1, (o.width - 0.05f) / 0.9f, p, inc);
        case triangle: return t.read (Tables::triangleBank, 0.0f, p, inc);
        case sine: return 0.95f * t.sine (p);
        case wavetable:
        {
            const int b0 = std::clamp ((int) o.bank, 0, numBanks - 1);
            float value = t.read (b0, modulatedPosition, p, inc);
            const int b1 = std::min ((int) o.bank, numBanks - 2) + 1;
            const float along = o.bank - (float) b0;
            if (b1 != b0 && along > 0.00001f)
                value += along * (t.read (b1, modulatedPosition, p, inc) - value);
            return value;
        }
        case supersaw:
            return (t.read (0, 1.0f, p, inc) + t.read (0, 1.0f, v.detuneDownPhase[i], inc / o.detune)
                    + t.read (0, 1.0f, v.detuneUpPhase[i], inc * o.detune))
                   / 3.0f;
        case ring:
        {
            // sin(2 pi p) sin(2 pi q) as its difference and sum tones, each faded on its own.
            const float q = v.ratioPhase[i];
            return 0.5f * (fade (inc * std::abs (1.0f - o.ratio)) * t.sine (p - q + 0.25f)
                           - fade (inc * (1.0f + o.ratio)) * t.sine (p + q + 0.25f));
        }
        case organ:
            return (t.sine (p) + 0.5f * fade (2.0f * inc) * t.sine (2.0f * p) + 0.25f * fade (4.0f * inc) * t.sine (4.0f * p))
                   / 1.75f;
        case wavefold: return t.read (Tables::foldedSineBank, o.warp, p, inc);
        default:
        {
            // Two-point phase modulation; the index is held down at high pitches so the
            // sidebands stay under about 0.38 of the sample rate.
            const float index = std::min (o.warp * 5.0f, std::max (0.0f, (0.38f / std::max (inc, 0.000001f) - 1.0f) / o.ratio - 2.0f))
                                / 6.2831855f;
            const float q = v.ratioPhase[i];
            const float m0 = t.sine (q);
            const float m1 = t.sine (q - 0.5f * inc * o.ratio);
            return 0.475f * (t.sine (p + index * m0) + t.sine (p - 0.5f * inc + index * m1));
        }
    }
}

StereoSample SynthDesigner::Voice::tick (float frequency, const Runtime& runtime) noexcept
{
    StereoSample out;
    if (! (frequency > 0.0f))
        return out;

    runtime.catchUp();
    const auto& tables = *runtime.tables;
    const float perSample = frequency / runtime.sampleRate;
    for (int i = 0; i < numOscillators; ++i)
    {
        const auto& o = runtime.current[i];
        const float inc = std::max (0.0f, o.pitch * perSample);
        phase[i] = wrap (phase[i] + std::min (inc, 0.499f));
        ratioPhase[i] = wrap (ratioPhase[i] + o.ratio * inc);
        detuneDownPhase[i] = wrap (detuneDownPhase[i] + inc / o.detune);
        detuneUpPhase[i] = wrap (detuneUpPhase[i] + o.detune * inc);

        if (! (o.level >= 0.000001f && inc < 0.45f))
            continue;
        const auto shapes = neighbours (o.shape);
        float v = shapeValue (shapes.s0, o, *this, i, inc, runtime.modulatedPosition[i], tables);
        // A shape change glides through the neighbouring shapes.
        if (shapes.blends())
            v += shapes.along * (shapeValue (shapes.s1, o, *this, i, inc, runtime.modulatedPosition[i], tables) - v);
        const float g = fade (inc) * o.level * v;
        out.left += g * o.panLeft;
        out.right += g * o.panRight;
    }
    return out;
}

StereoSample SynthDesigner::Voice::render (float frequency, const Runtime& runtime, float* levels) noexcept
{
    // The sixteen phases lie one after another: field f of the one lane at f.
    float left[8], right[8];
    tickLanes (reinterpret_cast<float*> (this), 1, &frequency, 1, runtime, left, right, levels);
    return { left[0], right[0] };
}
