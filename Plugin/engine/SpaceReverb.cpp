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
        modSin[i / 4][i % 4] = std::sin (0.79f * (float) i);
        modCos[i / 4][i % 4] = std::cos (0.79f * (float) i);
        lineSeconds[i / 4][i % 4] = lineTimes[i];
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
    if (resting)
        resting = statesAtRest();
}

void SpaceReverb::deriveFromSettings() noexcept
{
    predelayTarget = std::clamp (settings.predelay, 0.0f, 200.0f);
    dampingCoefficient = (1.0f - std::clamp (settings.damping, 0.0f, 1.0f)) * 0.75f + 0.04f;  // 0.79 .. 0.04
    swing = settings.modulation * sampleRate * 0.0005f;
    for (int i = 0; i < numLines; ++i)
        cappedGains[i / 4][i % 4] = std::min (settings.gains[i], 0.998f);
}

void SpaceReverb::prepare (double newSampleRate)
{
    const float sr = (float) newSampleRate;
    sampleRate = sr;

    const int lineLength = std::max ((int) (0.25f * sr), 2);
    networkLength = lineLength;
    network.assign ((size_t) lineLength * numLines, 0.0f);
    networkIndex = 0;
    predelayLine.allocate (lineLength);
    const float allpassSeconds[8] = { 0.007f, 0.00873f, 0.01046f, 0.01219f, 0.01392f, 0.01565f, 0.01738f, 0.01911f };
    for (int i = 0; i < 8; ++i)
        allpasses[i].line.allocate ((int) (allpassSeconds[i] * sr));

    dampState[0] = dampState[1] = Float4 {};
    phase = 0.0f;
    c30 = FxMath::smoothing (0.03, sr);
    c100 = 1.0 - std::exp (-1.0 / (0.1 * sr));
    c150 = 1.0 - std::exp (-1.0 / (0.15 * sr));
    amountSmoothed = 0.0f;
    roomSmoothed = 0.7;
    predelaySmoothed = 20.0;
    wetOut = {};
    deriveFromSettings();
    quietTicks = networkLength;  // every line starts empty
    resting = statesAtRest();
}

bool SpaceReverb::statesAtRest() const noexcept
{
    return quietTicks >= networkLength && Vector4::anyNonzero (dampState[0]) == 0 && Vector4::anyNonzero (dampState[1]) == 0
           && wetOut.left == 0.0f && wetOut.right == 0.0f && amountSmoothed == settings.amount
           && roomSmoothed == (double) settings.room && predelaySmoothed == predelayTarget;
}

// Line `line`, `delay` samples behind the write index, interpolated linearly; any delay
// wraps into the line (only settings outside their ranges need that).
float SpaceReverb::readWrapped (int line, float delay) const noexcept
{
    const double position = DelayLine::wrapPosition (networkIndex, delay, networkLength);
    const int older = (int) position;
    const int newer = older + 1 == networkLength ? 0 : older + 1;
    const float a = network[(size_t) older * numLines + (size_t) line];
    const float b = network[(size_t) newer * numLines + (size_t) line];
    return a + (b - a) * (float) (position - older);
}

void SpaceReverb::tick (float& left, float& right) noexcept
{
    if (network.empty())
        return;

    if (resting)
    {
        if (isExactlyZero ({ left, right }))
        {
            restTick();
            return;
        }
        resting = false;
    }
    process (left, right);
}

void SpaceReverb::restThroughSilence (int numSamples) noexcept
{
    if (network.empty() || ! resting)
        return;
    for (int n = 0; n < numSamples; ++n)
        restTick();
}

// Silence stays silence (dry 0 plus a wet 0); only the modulation phase moves on.
inline void SpaceReverb::restTick() noexcept
{
    phase += 0.13f / sampleRate;
    if (phase >= 1.0f)
        phase -= 1.0f;
}

ORVEL_WIDE_VECTORS void SpaceReverb::process (float& left, float& right) noexcept
{
    const float sr = sampleRate;
    const float dryL = left, dryR = right;
    uint32_t loud = Vector4::anyNonzero (Float4 { left, right, 0.0f, 0.0f });

    predelayLine.write (Float4 { left, right, 0.0f, 0.0f });
    if (predelaySmoothed != predelayTarget)
        FxMath::follow (predelaySmoothed, predelayTarget, c100);
    const Float4 delayed = predelayLine.read (predelayLine.tap ((float) (predelaySmoothed * 0.001 * sr)));
    predelayLine.advance();

    // Each all-pass stores zero when its input and output are zero: while the input is silent,
    // the chain's values say whether anything but zeros went into the diffusion.
    // The left and right chains run side by side, stage i of each in one vector.
    Float4 diffused = delayed;
    Int4 chain = (Int4) diffused;
    for (int i = 0; i < 4; ++i)
    {
        diffused = DelayLine::allpassPair (allpasses[i].line, allpasses[i + 4].line, diffused, 0.6f);
        chain |= (Int4) diffused;
    }
    if (loud == 0)
        loud = Vector4::anyNonzero ((Float4) chain);
    const float xL = diffused[0], xR = diffused[1];

    if (roomSmoothed != (double) settings.room)
        FxMath::follow (roomSmoothed, (double) settings.room, c150);
    phase += 0.13f / sr;
    if (phase >= 1.0f)
        phase -= 1.0f;

    const float scale = (float) (1.7 * roomSmoothed + 0.5);

    // sin(0.79 i + 2 pi phase) by the angle sum: one sine and cosine per sample, not eight.
    const float angle = 6.2831855f * phase;
    const float sinPhase = std::sin (angle);
    const float cosPhase = std::cos (angle);

    // Lines 0..3 and 4..7 as two vectors from here to the feedback write.
    Float4 delay[2], y[2];
    for (int h = 0; h < 2; ++h)
        delay[h] = lineSeconds[h] * scale * sr + (modSin[h] * cosPhase + modCos[h] * sinPhase) * swing;

    const float longest = (float) (networkLength - 1);
    const Int4 outside = (delay[0] < 0.0f) | ~(delay[0] < longest) | (delay[1] < 0.0f) | ~(delay[1] < longest);  // NaN too
    if ((outside[0] | outside[1] | outside[2] | outside[3]) == 0)
    {
        for (int h = 0; h < 2; ++h)
        {
            const Int4 whole = __builtin_convertvector (delay[h], Int4);
            const Float4 fraction = delay[h] - __builtin_convertvector (whole, Float4);
            const Int4 position = networkIndex - whole;
            const Int4 newer = position + (networkLength & (position < 0));
            const Int4 older = (position - 1) + (networkLength & ((position - 1) < 0));
            Float4 b, o;
            for (int k = 0; k < 4; ++k)
            {
                b[k] = network[(size_t) newer[k] * numLines + (size_t) (4 * h + k)];
                o[k] = network[(size_t) older[k] * numLines + (size_t) (4 * h + k)];
            }
            y[h] = b + (o - b) * fraction;
        }
    }
    else
    {
        for (int i = 0; i < numLines; ++i)
            y[i / 4][i % 4] = readWrapped (i, delay[i / 4][i % 4]);
    }
    for (int h = 0; h < 2; ++h)
    {
        dampState[h] = Vector4::flush (dampState[h] + (y[h] - dampState[h]) * dampingCoefficient);
        y[h] = dampState[h];
    }

    const Float4 a = y[0], b = y[1];
    const float outL = 0.35f * (a[0] - a[1] + a[2] - a[3] + b[0] - b[1] + b[2] - b[3]);
    const float outR = 0.35f * (-a[0] + a[1] + a[2] - a[3] + b[0] + b[1] - b[2] + b[3]);
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i)
        sum += a[i];
    for (int i = 0; i < 4; ++i)
        sum += b[i];

    // Householder feedback (I - 2/8 ones) is lossless; the gains below 1 set the decay and
    // tanh bounds the loop whatever the settings. Even lines take the right input.
    const float mixDown = 0.25f * sum;
    const Float4 input { xR, xL, xR, xL };
    float* row = network.data() + (size_t) networkIndex * numLines;
    for (int h = 0; h < 2; ++h)
    {
        const Float4 feed = Vector4::flush (FxMath::tanh (0.23f * input + cappedGains[h] * (y[h] - mixDown)));
        Vector4::store (row + 4 * h, feed);
        if (loud == 0)
            loud = Vector4::anyNonzero (feed);
    }
    networkIndex = networkIndex + 1 == networkLength ? 0 : networkIndex + 1;

    if (amountSmoothed != settings.amount)
        FxMath::follow (amountSmoothed, settings.amount, c30);
    wetOut = { outL * amountSmoothed, outR * amountSmoothed };
    left = dryL * (1.0f - 0.35f * amountSmoothed) + wetOut.left;
    right = dryR * (1.0f - 0.35f * amountSmoothed) + wetOut.right;

    quietTicks = loud != 0 ? 0 : std::min (quietTicks + 1, networkLength);
    if (quietTicks >= networkLength)
        resting = statesAtRest();
}
