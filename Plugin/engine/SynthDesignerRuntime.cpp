// One designer layer's runtime: block targets from the settings, per-sample 25 ms glides of
// every oscillator value and of the layer's share, and the slow wavetable scan.
#include "engine/SynthDesigner.h"
#include "engine/Vector4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

namespace
{
// One 25 ms glide step that lands on its target once single precision stops moving it (a
// plain step stalls a few hundred ulps short of the target and keeps working for nothing).
inline float glide (float value, float target, float k) noexcept
{
    const float next = value + (target - value) * k;
    return next == value ? target : next;
}
}

// The glide runs over 44 floats a sample: eight at a time where the processor has AVX2.
ORVEL_WIDE_VECTORS void SynthDesigner::Runtime::advance() noexcept
{
    if (resting())
        return;

    const float k = smoothing;
    // The share lands exactly: near its target a single-precision step stops moving it (about
    // 4e-5 short of 1), and a share that never reads full keeps both sounds rendering.
    const float before = mix;
    mix += (mixTarget - mix) * k;
    if (mix == before || std::abs (mixTarget - mix) < 0.00001f)
        mix = mixTarget;
    motionDepth = glide (motionDepth, motionDepthTarget, k);
    motionPhase += motionRate / sampleRate;
    if (motionPhase >= 1.0f)
        motionPhase -= 1.0f;

    // Every oscillator value glides alike: the four records as one run of floats, which the
    // compiler renders a vector at a time.
    // Once every value has landed (exactly, see glide) the records are equal and stay so until
    // the next configuration moves a target.
    static_assert (sizeof (current) == numOscillators * sizeof (Oscillator) && sizeof (Oscillator) == 11 * sizeof (float));
    if (std::memcmp (current, target, sizeof (current)) == 0)
    {
        updateModulatedPositions();
        return;
    }
    float* __restrict c = &current[0].shape;
    const float* __restrict t = &target[0].shape;
    for (int j = 0; j < numOscillators * 11; ++j)
        c[j] = glide (c[j], t[j], k);
    for (int i = 0; i < numOscillators; ++i)
    {
        // Shapes and banks land exactly, so a finished change stops morphing.
        if (std::abs (target[i].shape - current[i].shape) < 0.001f)
            current[i].shape = target[i].shape;
        if (std::abs (target[i].bank - current[i].bank) < 0.001f)
            current[i].bank = target[i].bank;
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
    for (int i = 0; i < numOscillators; ++i)
    {
        // Only a sounding WAVETABLE oscillator (or one morphing from or into it) reads its
        // position: the others' positions wait until it does.
        const auto& o = current[i];
        const int whole = (int) o.shape;
        if ((whole != wavetable && whole != wavetable - 1) || ! (o.level >= 0.000001f))
            continue;
        if (whole == wavetable - 1 && ! (o.shape - (float) (wavetable - 1) > 0.00001f))
            continue;
        // The four oscillators' scans run 0.231 of a cycle apart; without depth the scan adds
        // exactly nothing.
        const float scan = motionDepth == 0.0f ? 0.0f : tables->sine (motionPhase + 0.231f * (float) i) * motionDepth * 0.5f;
        modulatedPosition[i] = std::clamp (o.position + scan, 0.0f, 1.0f);
    }
}
