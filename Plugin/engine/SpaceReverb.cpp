#include "engine/SpaceReverb.h"

#include "engine/FxMath.h"

#include <algorithm>
#include <cmath>

void SpaceReverb::Settings::deriveGains() noexcept
{
    const float scale = 1.7f * room + 0.5f;
    const float seconds = std::max (decay, 0.2f);
    for (int i = 0; i < numLines; ++i)
        gains[i] = std::min (std::pow (0.001f, lineTimes[i] * scale / seconds), 0.998f);
}

SpaceReverb::SpaceReverb()
{
    for (int i = 0; i < numLines; ++i)
    {
        modSin[i] = std::sin (0.79f * (float) i);
        modCos[i] = std::cos (0.79f * (float) i);
    }
    c30 = FxMath::smoothing (0.03, sampleRate);
    c100 = 1.0 - std::exp (-1.0 / (0.1 * sampleRate));
    c150 = 1.0 - std::exp (-1.0 / (0.15 * sampleRate));
    deriveFromSettings();
}

void SpaceReverb::setSettings (const Settings& newSettings) noexcept
{
    settings = newSettings;
    deriveFromSettings();
}

void SpaceReverb::deriveFromSettings() noexcept
{
    predelayTarget = std::clamp (settings.predelay, 0.0f, 200.0f);
    dampingCoefficient = (1.0f - std::clamp (settings.damping, 0.0f, 1.0f)) * 0.75f + 0.04f;  // 0.79 .. 0.04
    swing = settings.modulation * sampleRate * 0.0005f;
    for (int i = 0; i < numLines; ++i)
        cappedGains[i] = std::min (settings.gains[i], 0.998f);
}

void SpaceReverb::prepare (double newSampleRate)
{
    const float sr = (float) newSampleRate;
    sampleRate = sr;

    const int lineLength = std::max ((int) (0.25f * sr), 2);
    networkLength = lineLength;
    network.assign ((size_t) lineLength * numLines, 0.0f);
    networkIndex = 0;
    for (auto& line : predelayLines)
        line.allocate (lineLength);
    const float allpassSeconds[8] = { 0.007f, 0.00873f, 0.01046f, 0.01219f, 0.01392f, 0.01565f, 0.01738f, 0.01911f };
    for (int i = 0; i < 8; ++i)
        allpasses[i].line.allocate ((int) (allpassSeconds[i] * sr));

    std::fill (std::begin (dampState), std::end (dampState), 0.0f);
    phase = 0.0f;
    c30 = FxMath::smoothing (0.03, sr);
    c100 = 1.0 - std::exp (-1.0 / (0.1 * sr));
    c150 = 1.0 - std::exp (-1.0 / (0.15 * sr));
    amountSmoothed = 0.0f;
    roomSmoothed = 0.7;
    predelaySmoothed = 20.0;
    wetOut = {};
    deriveFromSettings();
}

// Line `line`, `delay` samples behind the write index, interpolated linearly; any delay
// wraps into the line (only settings outside their ranges need that).
float SpaceReverb::readWrapped (int line, float delay) const noexcept
{
    const double position = DelayLine::wrapPosition (networkIndex, delay, networkLength);
    const int older = (int) position;
    const int newer = older + 1 == networkLength ? 0 : older + 1;
    const float* samples = network.data() + (size_t) line * (size_t) networkLength;
    return samples[older] + (samples[newer] - samples[older]) * (float) (position - older);
}

void SpaceReverb::tick (float& left, float& right) noexcept
{
    if (network.empty())
        return;

    const float sr = sampleRate;
    const float dryL = left, dryR = right;

    predelayLines[0].write (left);
    predelayLines[1].write (right);
    FxMath::follow (predelaySmoothed, predelayTarget, c100);
    const float predelaySamples = (float) (predelaySmoothed * 0.001 * sr);
    const auto predelayTap = predelayLines[0].tap (predelaySamples);
    float xL = predelayLines[0].read (predelayTap);
    float xR = predelayLines[1].read (predelayTap);
    predelayLines[0].advance();
    predelayLines[1].advance();

    for (int i = 0; i < 4; ++i)
        xL = allpasses[i].process (xL);
    for (int i = 4; i < 8; ++i)
        xR = allpasses[i].process (xR);

    FxMath::follow (roomSmoothed, (double) settings.room, c150);
    phase += 0.13f / sr;
    if (phase >= 1.0f)
        phase -= 1.0f;

    const float scale = (float) (1.7 * roomSmoothed + 0.5);

    // sin(0.79 i + 2 pi phase) by the angle sum: one sine and cosine per sample, not eight.
    const float angle = 6.2831855f * phase;
    const float sinPhase = std::sin (angle);
    const float cosPhase = std::cos (angle);

    // The per-line work runs as short loops over the eight lines, so the arithmetic between
    // the line reads and writes vectorises.
    float delay[numLines], y[numLines], feed[numLines];
    for (int i = 0; i < numLines; ++i)
        delay[i] = lineTimes[i] * scale * sr + (modSin[i] * cosPhase + modCos[i] * sinPhase) * swing;
    // Reads: positions for all lines first (vectorised), then the loads.
    const float longest = (float) (networkLength - 1);
    int outside = 0;
    int newer[numLines], older[numLines];
    float fraction[numLines];
    for (int i = 0; i < numLines; ++i)
    {
        outside |= (int) (delay[i] < 0.0f) | (int) (! (delay[i] < longest));  // NaN counts as outside
        const int whole = (int) delay[i];
        fraction[i] = delay[i] - (float) whole;
        const int position = networkIndex - whole;
        newer[i] = position < 0 ? position + networkLength : position;
        older[i] = position - 1 < 0 ? position - 1 + networkLength : position - 1;
    }
    if (outside == 0)
    {
        const float* samples = network.data();
        for (int i = 0; i < numLines; ++i, samples += networkLength)
        {
            const float b = samples[newer[i]];
            y[i] = b + (samples[older[i]] - b) * fraction[i];
        }
    }
    else
    {
        for (int i = 0; i < numLines; ++i)
            y[i] = readWrapped (i, delay[i]);
    }
    for (int i = 0; i < numLines; ++i)
    {
        dampState[i] = FxMath::flush (dampState[i] + (y[i] - dampState[i]) * dampingCoefficient);
        y[i] = dampState[i];
    }

    const float outL = 0.35f * (y[0] - y[1] + y[2] - y[3] + y[4] - y[5] + y[6] - y[7]);
    const float outR = 0.35f * (-y[0] + y[1] + y[2] - y[3] + y[4] + y[5] - y[6] + y[7]);
    float sum = 0.0f;
    for (float v : y)
        sum += v;

    // Householder feedback (I - 2/8 ones) is lossless; the gains below 1 set the decay and
    // tanh bounds the loop whatever the settings. Even lines take the right input.
    const float mixDown = 0.25f * sum;
    const float input[numLines] = { xR, xL, xR, xL, xR, xL, xR, xL };
    for (int i = 0; i < numLines; ++i)
        feed[i] = 0.23f * input[i] + cappedGains[i] * (y[i] - mixDown);
    FxMath::tanh (feed, numLines);
    for (int i = 0; i < numLines; ++i)
        network[(size_t) i * (size_t) networkLength + (size_t) networkIndex] = FxMath::flush (feed[i]);
    networkIndex = networkIndex + 1 == networkLength ? 0 : networkIndex + 1;

    FxMath::follow (amountSmoothed, settings.amount, c30);
    wetOut = { outL * amountSmoothed, outR * amountSmoothed };
    left = dryL * (1.0f - 0.35f * amountSmoothed) + wetOut.left;
    right = dryR * (1.0f - 0.35f * amountSmoothed) + wetOut.right;
}
