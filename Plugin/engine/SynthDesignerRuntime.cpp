// One designer layer's runtime: block targets from the settings, per-sample 25 ms glides of
// every oscillator value and of the layer's share, and the slow wavetable scan.
#include "engine/SynthDesigner.h"

#include <algorithm>
#include <cmath>
#include <iterator>

void SynthDesigner::Runtime::prepare (double rate)
{
    tables = &Tables::get();
    sampleRate = (float) rate;
    smoothing = 1.0f - std::exp (-1.0f / (0.025f * sampleRate));
    motionDepth = motionDepthTarget = motionPhase = 0.0f;
    mix = mixTarget = 0.0f;
    for (int i = 0; i < numOscillators; ++i)
    {
        current[i] = target[i] = Oscillator {};
        modulatedPosition[i] = 0.0f;
    }
}

void SynthDesigner::Runtime::configure (const Settings& s) noexcept
{
    mixTarget = s.enabled ? 1.0f : 0.0f;
    motionRate = std::clamp (s.motionRate, 0.005f, 1.0f);
    motionDepthTarget = std::clamp (s.motionDepth, 0.0f, 1.0f);

    float levels = 0.0f;
    for (const auto& o : s.oscillators)
        levels += o.level;
    const float norm = std::max (1.0f, levels);

    for (int i = 0; i < numOscillators; ++i)
    {
        const auto& o = s.oscillators[i];
        auto& t = target[i];
        t.shape = (float) std::clamp (o.shape, 0, numShapes - 1);
        t.bank = (float) std::clamp (o.bank, 0, numBanks - 1);
        t.position = std::clamp (o.position, 0.0f, 1.0f);
        t.level = std::clamp (o.level, 0.0f, 1.0f) / norm;
        t.pitch = std::exp2 (((float) (12 * o.octave) + o.tune + 0.01f * o.fine) / 12.0f);
        if (o.pan < -1.0f)
        {
            t.panLeft = 1.4142135f;
            t.panRight = 0.0f;
        }
        else
        {
            const float pan = std::min (o.pan, 1.0f);
            t.panLeft = std::sqrt (1.0f - pan);
            t.panRight = std::sqrt (1.0f + pan);
        }
        t.width = std::clamp (o.width, 0.05f, 0.95f);
        t.ratio = std::clamp (o.ratio, 0.25f, 8.0f);
        t.warp = std::clamp (o.warp, 0.0f, 1.0f);
        t.detune = o.detune < 0.0f ? 1.0f : std::exp2 (std::min (o.detune, 30.0f) / 1200.0f);
    }

    // A silent layer fades in at its new settings instead of gliding from old ones.
    if (mix == 0.0f)
        std::copy (std::begin (target), std::end (target), std::begin (current));
}

void SynthDesigner::Runtime::advance() noexcept
{
    if (resting())
        return;

    const float k = smoothing;
    mix += (mixTarget - mix) * k;
    if (std::abs (mixTarget - mix) < 0.00001f)
        mix = mixTarget;
    motionDepth += (motionDepthTarget - motionDepth) * k;
    motionPhase += motionRate / sampleRate;
    if (motionPhase >= 1.0f)
        motionPhase -= 1.0f;

    for (int i = 0; i < numOscillators; ++i)
    {
        auto& c = current[i];
        const auto& t = target[i];
        c.shape += (t.shape - c.shape) * k;
        c.bank += (t.bank - c.bank) * k;
        c.position += (t.position - c.position) * k;
        c.level += (t.level - c.level) * k;
        c.pitch += (t.pitch - c.pitch) * k;
        c.panLeft += (t.panLeft - c.panLeft) * k;
        c.panRight += (t.panRight - c.panRight) * k;
        c.width += (t.width - c.width) * k;
        c.ratio += (t.ratio - c.ratio) * k;
        c.warp += (t.warp - c.warp) * k;
        c.detune += (t.detune - c.detune) * k;
        // Shapes and banks land exactly, so a finished change stops morphing.
        if (std::abs (t.shape - c.shape) < 0.001f)
            c.shape = t.shape;
        if (std::abs (t.bank - c.bank) < 0.001f)
            c.bank = t.bank;
    }
    updateModulatedPositions();
}

void SynthDesigner::Runtime::settle() noexcept
{
    std::copy (std::begin (target), std::end (target), std::begin (current));
    mix = mixTarget;
    motionDepth = motionDepthTarget;
    if (tables != nullptr)
        updateModulatedPositions();
}

void SynthDesigner::Runtime::rest() noexcept
{
    settle();
    mix = 1.0f;
    for (int i = 0; i < numOscillators; ++i)
        modulatedPosition[i] = current[i].position;
}

void SynthDesigner::Runtime::updateModulatedPositions() noexcept
{
    // The four oscillators' scans run 0.231 of a cycle apart.
    for (int i = 0; i < numOscillators; ++i)
        modulatedPosition[i] = std::clamp (current[i].position + tables->sine (motionPhase + 0.231f * (float) i) * motionDepth * 0.5f,
                                           0.0f, 1.0f);
}
