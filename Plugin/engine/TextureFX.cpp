#include "engine/TextureFX.h"

#include "engine/FxMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;

// One-pole coefficient 1 - exp(-2 pi f / sr).
float poleFor (float hz, float sampleRate) noexcept { return 1.0f - std::exp (-twoPi * hz / sampleRate); }
float dbToGain (float db) noexcept { return std::pow (10.0f, db / 20.0f); }
float smoothstep (float from, float to, float p) noexcept { return from + (to - from) * (3.0f - 2.0f * p) * p * p; }

// 0.5 - 0.5 cos(2 pi p) for p in [0, 1), as cos(pi (p - 0.5))^2 with the cosine's Taylor
// series to the 12th power (error below 1e-8): no library call per voice and sample.
float raisedCosine (float p) noexcept
{
    const float u = pi * (p - 0.5f);
    const float z = u * u;
    const float c = 1.0f - z * (1.0f / 2.0f - z * (1.0f / 24.0f - z * (1.0f / 720.0f - z * (1.0f / 40320.0f
                  - z * (1.0f / 3628800.0f - z * (1.0f / 479001600.0f))))));
    return c * c;
}
}

TextureFX::TextureFX (Role role) : unitRole (role)
{
    resetGlides();
    deriveCoefficients();
}

void TextureFX::resetGlides() noexcept
{
    std::fill (std::begin (glide), std::end (glide), 0.0f);
    glide[tapeOnLevel] = glide[lowGainLevel] = glide[midGainLevel] = glide[highGainLevel] = 1.0f;
    const float c60 = FxMath::smoothing (0.06, sampleRate);
    std::fill (std::begin (glideCoefficient), std::end (glideCoefficient), c60);
    glideCoefficient[lowGainLevel] = glideCoefficient[midGainLevel] = glideCoefficient[highGainLevel]
        = FxMath::smoothing (0.03, sampleRate);
    delayTimeSmoothed = 650.0;
    delayTimeCoefficient = 1.0 - std::exp (-1.0 / (0.06 * (double) sampleRate));
}

void TextureFX::prepare (double newSampleRate)
{
    const float sr = (float) newSampleRate;
    sampleRate = sr;

    for (auto& line : delayLines)
        line.allocate ((int) (3.0f * sr));
    for (auto& line : shimmerLines)
        line.allocate ((int) (0.5f * sr));
    for (auto& line : tapeLines)
        line.allocate ((int) (0.2f * sr));
    const float diffuserSeconds[4] = { 0.009f, 0.0127f, 0.0164f, 0.0201f };
    for (int i = 0; i < 4; ++i)
        diffusers[i].allocate ((int) (diffuserSeconds[i] * sr));

    wowPhase = flutterPhase = 0;
    wowStart = wowEnd = flutterStart = flutterEnd = 0;
    dropoutRandom = 0.5f;
    for (int side = 0; side < 2; ++side)
    {
        hissNoise[side] = highpassState[side] = lowpassState[side] = 0;
        lowSplitState[side] = highSplitState[side] = 0;
        dampState[side] = shimmerPhase[side] = shimmerFeedbackState[side] = shimmerDcState[side] = 0;
    }
    envelope = 0;
    compressorGain = 1;
    wetOut = {};
    random = 1739;

    resetGlides();
    deriveCoefficients();
}

void TextureFX::setSettings (const Settings& newSettings) noexcept
{
    settings = newSettings;
    deriveCoefficients();
}

void TextureFX::deriveCoefficients() noexcept
{
    const auto& s = settings;
    const float sr = sampleRate;
    shimmerRatio[0] = std::exp2 (s.shimmerShift / 12.0f);
    shimmerRatio[1] = std::exp2 (s.shimmerShift2 / 12.0f);
    cutoffCoefficient = poleFor (s.cutoff < 200.0f ? 200.0f : std::min (s.cutoff, 20000.0f), sr);
    highpassCoefficient = poleFor (s.highpass < 20.0f ? 20.0f : std::min (s.highpass, 2000.0f), sr);
    lowpassCoefficient = poleFor (s.lowpass < 1000.0f ? 1000.0f : std::min (s.lowpass, 20000.0f), sr);
    lowSplitCoefficient = poleFor (220.0f, sr);
    highSplitCoefficient = poleFor (3500.0f, sr);
    dcBlockCoefficient = poleFor (10.0f, sr);
    lowGain = dbToGain (s.lowDb);
    midGain = dbToGain (s.midDb);
    highGain = dbToGain (s.highDb);
    thresholdGain = dbToGain (s.threshold);
    attackCoefficient = std::exp (-1.0f / (std::max (s.compAttack, 1.0f) * sr * 0.001f));
    releaseCoefficient = std::exp (-1.0f / (sr * std::max (s.compRelease, 10.0f) * 0.001f));

    glideTarget[delayLevel] = s.delay;
    glideTarget[feedbackLevel] = s.feedback;
    glideTarget[shimmerLevel] = s.shimmer;
    glideTarget[hissLevel] = s.hiss;
    glideTarget[saturationLevel] = s.saturation;
    glideTarget[crinkleLevel] = s.crinkle;
    glideTarget[dropoutLevel] = s.dropout;
    glideTarget[tapeOnLevel] = s.tapeOn ? 1.0f : 0.0f;
    glideTarget[bit8Level] = s.bit8 ? 1.0f : 0.0f;
    glideTarget[compressionLevel] = s.compression;
    glideTarget[lowGainLevel] = lowGain;
    glideTarget[midGainLevel] = midGain;
    glideTarget[highGainLevel] = highGain;
}

void TextureFX::tick (float& left, float& right, const StereoMixer::Stereo* shimmerInput) noexcept
{
    if (delayLines[0].isEmpty())
        return;

    const auto& s = settings;
    FxMath::follow (delayTimeSmoothed, (double) s.delayTime, delayTimeCoefficient);
    for (int i = 0; i < numGlides; ++i)
        FxMath::follow (glide[i], glideTarget[i], glideCoefficient[i]);

    if (! s.bypassTape)
        tapeSection (left, right);

    if (unitRole == Role::insert)
        wetOut = {};
    else
        echoes (left, right, shimmerInput);

    if (unitRole != Role::send)
        compressor (left, right);
}

void TextureFX::tapeSection (float& left, float& right) noexcept
{
    const float sr = sampleRate;
    tapeLines[0].write (left);
    tapeLines[1].write (right);

    // Wow and flutter are smoothstepped random segments; each wow segment also rolls the
    // depth of its dropout.
    wowPhase += 0.4f / sr;
    flutterPhase += 9.0f / sr;
    if (wowPhase >= 1.0f)
    {
        wowPhase -= 1.0f;
        wowStart = wowEnd;
        wowEnd = 2.0f * draw() - 1.0f;
        dropoutRandom = draw();
    }
    if (flutterPhase >= 1.0f)
    {
        flutterPhase -= 1.0f;
        flutterStart = flutterEnd;
        flutterEnd = 2.0f * draw() - 1.0f;
    }
    const float w = smoothstep (wowStart, wowEnd, wowPhase);
    const float f = smoothstep (flutterStart, flutterEnd, flutterPhase);

    const float u1 = draw();
    const float u2 = draw();
    hissNoise[0] += ((2.0f * u1 - 1.0f) - hissNoise[0]) * 0.12f;
    hissNoise[1] += ((2.0f * u2 - 1.0f) - hissNoise[1]) * 0.12f;

    float in[2] = { left, right };
    float out[2] = { left, right };

    // With the tape fully off its output is the input; the lines, phases and draws above
    // still advance, so turning it back on resumes exactly.
    if (glide[tapeOnLevel] != 0.0f)
    {
        // With crinkle or dropout at exactly zero their sine terms add exact zeros: skipped.
        float delayMs = 9.0f + 5.0f * settings.wow * w + 0.7f * settings.flutter * f;
        if (glide[crinkleLevel] != 0.0f)
            delayMs += 3.0f * glide[crinkleLevel] * f * std::sin (19.0f * wowPhase);
        const float delaySamples = delayMs * sr * 0.001f;
        const float g = 5.0f * glide[saturationLevel] + 1.0f;
        float drop = 1.0f;
        if (glide[dropoutLevel] != 0.0f)
        {
            const float dipBase = std::max (std::sin (pi * wowPhase), 0.0f);
            const float dip2 = dipBase * dipBase;
            const float dip8 = dip2 * dip2 * dip2 * dip2;
            drop -= glide[dropoutLevel] * dip8 * dip2 * dropoutRandom;
        }
        const float norm = 1.0f / std::sqrt (g);

        const auto tap = tapeLines[0].tap (delaySamples);
        float saturated[2] = { tapeLines[0].read (tap) * g, tapeLines[1].read (tap) * g };
        FxMath::tanh (saturated, 2);
        for (int side = 0; side < 2; ++side)
        {
            float y = saturated[side] * norm * drop + glide[hissLevel] * hissNoise[side] * 0.02f;
            if (glide[bit8Level] != 0.0f)
            {
                const float q = std::trunc (127.0f * y + std::copysign (0.49999997f, y)) / 127.0f;
                y += (q - y) * glide[bit8Level];
            }
            out[side] = in[side] + (y - in[side]) * glide[tapeOnLevel];
        }
    }
    tapeLines[0].advance();
    tapeLines[1].advance();

    // Low cut, high cut, then the three bands split at 220 and 3500 Hz.
    for (int side = 0; side < 2; ++side)
    {
        float& h = highpassState[side];
        float& l = lowpassState[side];
        float& lo = lowSplitState[side];
        float& hi = highSplitState[side];
        h = FxMath::flush (h + (out[side] - h) * highpassCoefficient);
        l = FxMath::flush (l + ((out[side] - h) - l) * lowpassCoefficient);
        const float x = l;
        lo = FxMath::flush (lo + (x - lo) * lowSplitCoefficient);
        hi = FxMath::flush (hi + (x - hi) * highSplitCoefficient);
        out[side] = lo * glide[lowGainLevel] + (hi - lo) * glide[midGainLevel] + (x - hi) * glide[highGainLevel];
    }
    left = out[0];
    right = out[1];
}

void TextureFX::echoes (float& left, float& right, const StereoMixer::Stereo* shimmerInput) noexcept
{
    const float sr = sampleRate;
    const auto& s = settings;

    // Ping-pong delay: each side's damped echo feeds the other side's line. The four
    // saturated line inputs (delay, then shimmer) go through tanh together below.
    const auto delayTap = delayLines[0].tap ((float) (delayTimeSmoothed * (double) sr * 0.001));
    const float dL = delayLines[0].read (delayTap);
    const float dR = delayLines[1].read (delayTap);
    dampState[1] = FxMath::flush (dampState[1] + (dR - dampState[1]) * cutoffCoefficient);
    dampState[0] = FxMath::flush (dampState[0] + (dL - dampState[0]) * cutoffCoefficient);
    float lineInputs[4];
    lineInputs[0] = dampState[1] * glide[feedbackLevel] + left;
    lineInputs[1] = glide[feedbackLevel] * dampState[0] + right;

    // Shimmer: per voice two taps half a window apart sweep through the line at the pitch
    // ratio and cross-fade with a raised cosine.
    const float window = 0.09f * sr;
    float voiced[2] = { 0.0f, 0.0f };
    const float voiceLevel[2] = { 1.0f, s.dual ? s.voice2 : 0.0f };
    for (int voice = 0; voice < 2; ++voice)
    {
        float& phase = shimmerPhase[voice];
        phase += (1.0f - shimmerRatio[voice]) / window;
        phase -= std::floor (phase);
        if (phase >= 1.0f)
            phase = 0.0f;
        if (voiceLevel[voice] == 0.0f)
            continue;

        float second = phase + 0.5f;
        if (second >= 1.0f)
            second -= 1.0f;
        const auto tap1 = shimmerLines[0].tap ((phase + 1.0f) * window);
        const auto tap2 = shimmerLines[0].tap ((second + 1.0f) * window);
        const float v = raisedCosine (phase);
        // The second voice crosses sides.
        const auto& toLeft = shimmerLines[voice];
        const auto& toRight = shimmerLines[1 - voice];
        voiced[0] += (toLeft.read (tap1) * v + toLeft.read (tap2) * (1.0f - v)) * voiceLevel[voice];
        voiced[1] += (toRight.read (tap1) * v + toRight.read (tap2) * (1.0f - v)) * voiceLevel[voice];
    }

    const float a = 0.7f * s.diffusion;
    const float pL = diffusers[1].allpass (diffusers[0].allpass (voiced[0], a), a);
    const float pR = diffusers[3].allpass (diffusers[2].allpass (voiced[1], a), a);

    // Both voices pass DC whatever their shift, so with the second voice on the loop gain at
    // DC reaches 0.75 x (1 + voice2): above 1 from voice2 = 1/3, and a DC offset would then
    // hold in the lines for ever. The 10 Hz DC blocker lets the loop empty.
    float loop[2];
    for (int side = 0; side < 2; ++side)
    {
        float& fb = shimmerFeedbackState[side];
        float& dc = shimmerDcState[side];
        fb = FxMath::flush (fb + ((side == 0 ? pL : pR) - fb) * 0.15f);
        dc = FxMath::flush (dc + (fb - dc) * dcBlockCoefficient);
        loop[side] = fb - dc;
    }
    const float regen = std::min (s.shimmerFeedback, 0.75f);
    lineInputs[2] = loop[1] * regen + (shimmerInput != nullptr ? shimmerInput->left : left);
    lineInputs[3] = regen * loop[0] + (shimmerInput != nullptr ? shimmerInput->right : right);

    FxMath::tanh (lineInputs, 4);
    delayLines[0].write (FxMath::flush (lineInputs[0]));
    delayLines[1].write (FxMath::flush (lineInputs[1]));
    shimmerLines[0].write (FxMath::flush (lineInputs[2]));
    shimmerLines[1].write (FxMath::flush (lineInputs[3]));
    for (auto* line : { &delayLines[0], &delayLines[1], &shimmerLines[0], &shimmerLines[1] })
        line->advance();

    wetOut.left = dL * glide[delayLevel] + pL * glide[shimmerLevel] * 0.5f;
    wetOut.right = dR * glide[delayLevel] + pR * glide[shimmerLevel] * 0.5f;
    left += wetOut.left;
    right += wetOut.right;
}

void TextureFX::compressor (float& left, float& right) noexcept
{
    const float peak = std::max (std::abs (left), std::abs (right));
    const float k = peak > envelope ? attackCoefficient : releaseCoefficient;
    envelope = FxMath::flush (k * envelope + (1.0f - k) * peak);
    const float gain = envelope > thresholdGain
                           ? std::pow (envelope / thresholdGain, 1.0f / std::max (settings.ratio, 1.0f) - 1.0f)
                           : 1.0f;
    FxMath::follow (compressorGain, gain, 0.002f);
    const float scale = 1.0f + (compressorGain - 1.0f) * glide[compressionLevel];
    left *= scale;
    right *= scale;
}
