#include "engine/StereoMixer.h"

#include "engine/FxMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// The one-pole high- and low-pass coefficients glide by this share per sample.
constexpr float coefficientGlide = 0.002f;

// Below this the glide toward an off high-pass ends: coefficient and states become 0.
constexpr float highpassOff = 0.000001f;

// One bit per source channel (every channel but the FX return).
constexpr uint32_t sourceBits = 0xffu & ~(1u << StereoMixer::returnChannel);
}

void StereoMixer::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    for (auto& filter : filters)
        filter.prepare (sampleRate);
    for (auto& strip : strips)
        strip = {};
    for (auto& channel : channels)
        channel = {};
    std::fill (std::begin (peaks), std::end (peaks), 0.0f);
    std::fill (std::begin (sumSquares), std::end (sumSquares), 0.0);
    anySolo = false;
    resting = restingWithSends = 0;
    duck = duckTarget = 1.0f;
    gainSmoothing = FxMath::smoothing (0.020, sampleRate);
    panSendSmoothing = FxMath::smoothing (0.030, sampleRate);
    duckSmoothing = FxMath::smoothing (0.015, sampleRate);
}

void StereoMixer::beginBlock (const Channel (&blockChannels)[numChannels]) noexcept
{
    anySolo = false;
    for (int c = 0; c < numChannels; ++c)
    {
        // A corner that did not move keeps its coefficient (preparation leaves both matching
        // the default channel).
        Strip& strip = strips[c];
        const Channel& blockChannel = blockChannels[c];
        if (! (blockChannel.highpass == channels[c].highpass))
            strip.highpassTarget = blockChannel.highpass <= 0.0f ? 0.0f : FxMath::onePole (blockChannel.highpass, sampleRate);
        if (! (blockChannel.lowpass == channels[c].lowpass))
            strip.lowpassTarget = blockChannel.lowpass >= 19999.0f ? 1.0f : FxMath::onePole (blockChannel.lowpass, sampleRate);

        const Channel& channel = channels[c] = blockChannel;
        filters[c].setSettings (channel.filter);  // clamps mode, cutoff, resonance, drive, mix

        if (c != returnChannel && channel.solo)
            anySolo = true;
    }

    // Soloing the return fades every source out; other solos never silence the return.
    duckTarget = channels[returnChannel].solo ? 0.0f : 1.0f;
    for (int c = 0; c < numChannels; ++c)
    {
        const Channel& channel = channels[c];
        const bool silenced = channel.mute || (c != returnChannel && anySolo && ! channel.solo);
        strips[c].targetGain = silenced ? 0.0f : channel.gain;
        decideBlock (c);
    }

    std::fill (std::begin (peaks), std::end (peaks), 0.0f);
    std::fill (std::begin (sumSquares), std::end (sumSquares), 0.0);
}

bool StereoMixer::restsThroughSilence (bool withSends) const noexcept
{
    const uint32_t skippable = withSends ? restingWithSends : resting;
    return (skippable & sourceBits) == sourceBits && isResting (returnChannel) && duck == duckTarget;
}

bool StereoMixer::isSilent (int c) const noexcept
{
    // The block's target gain already holds mute and solo.
    return strips[c].targetGain == 0.0f && strips[c].gain == 0.0f;
}

void StereoMixer::decideBlock (int c) noexcept
{
    Strip& strip = strips[c];
    const Channel& channel = channels[c];
    strip.glidesLanded = strip.gain == strip.targetGain && strip.pan == channel.pan
                         && (c == returnChannel || strip.reverbSend == channel.reverbSend)
                         && strip.highpassCoefficient == strip.highpassTarget
                         && strip.lowpassCoefficient == strip.lowpassTarget;
    strip.sendsLanded = strip.layerSends[0] == channel.delaySend && strip.layerSends[1] == channel.shimmerSend
                        && strip.layerSends[2] == channel.spaceSend;
    const bool highpassQuiet = strip.highpassState[0] == 0.0f && strip.highpassState[1] == 0.0f;
    strip.highpassOff = strip.highpassTarget == 0.0f && strip.highpassCoefficient == 0.0f && highpassQuiet;
    strip.lowpassOpen = strip.lowpassTarget == 1.0f && strip.lowpassCoefficient == 1.0f;
    strip.filterBypassed = filters[c].isBypassed();
    const bool rests = strip.glidesLanded && highpassQuiet && strip.lowpassState[0] == 0.0f
                       && strip.lowpassState[1] == 0.0f && filters[c].isAtRest();
    const uint32_t bit = 1u << c;
    resting = rests ? resting | bit : resting & ~bit;
    restingWithSends = rests && strip.sendsLanded ? restingWithSends | bit : restingWithSends & ~bit;
}

StereoMixer::Stereo StereoMixer::channelOutput (int c, Stereo x) noexcept
{
    Strip& strip = strips[c];
    if (! strip.glidesLanded)
    {
        FxMath::follow (strip.gain, strip.targetGain, gainSmoothing);
        FxMath::follow (strip.pan, channels[c].pan, panSendSmoothing);
        FxMath::follow (strip.highpassCoefficient, strip.highpassTarget, coefficientGlide);
        FxMath::follow (strip.lowpassCoefficient, strip.lowpassTarget, coefficientGlide);
        if (strip.highpassTarget == 0.0f && strip.highpassCoefficient < highpassOff)
        {
            strip.highpassCoefficient = 0.0f;
            strip.highpassState[0] = strip.highpassState[1] = 0.0f;
        }
    }

    float in[2] = { x.left, x.right };
    if (strip.glidesLanded && strip.highpassOff && strip.lowpassOpen)
    {
        // Both one-poles pass the sample; the open low-pass still follows it, so closing it
        // later starts from the same state.
        strip.lowpassState[0] = in[0];
        strip.lowpassState[1] = in[1];
    }
    else
    {
        for (int side = 0; side < 2; ++side)
        {
            float& hp = strip.highpassState[side];
            float& lp = strip.lowpassState[side];
            hp = FxMath::flush (hp + (in[side] - hp) * strip.highpassCoefficient);
            lp = FxMath::flush (lp + ((in[side] - hp) - lp) * strip.lowpassCoefficient);
            in[side] = lp;
        }
    }
    const Stereo y = strip.filterBypassed ? Stereo { in[0], in[1] } : filters[c].tick ({ in[0], in[1] });

    // Linear balance: the far side falls, the near side stays at unity.
    return { std::min (1.0f - strip.pan, 1.0f) * y.left * strip.gain,
             std::min (1.0f + strip.pan, 1.0f) * y.right * strip.gain };
}

void StereoMixer::meter (int c, Stereo out) noexcept
{
    peaks[c] = std::max ({ peaks[c], std::abs (out.left), std::abs (out.right) });
    sumSquares[c] += ((double) out.left * out.left + (double) out.right * out.right) * 0.5;
}

StereoMixer::Stereo StereoMixer::mixSources (const Stereo (&sources)[numSources], Stereo& sendBus, Stereo* stems,
                                             Stereo* sends) noexcept
{
    sendBus = {};
    if (sends != nullptr)
        sends[0] = sends[1] = sends[2] = {};

    if (duck != duckTarget)
        FxMath::follow (duck, duckTarget, duckSmoothing);

    Stereo dry;
    const uint32_t skippable = sends == nullptr ? resting : restingWithSends;

    // Every source strip resting and fed silence: the whole mix is silence, decided with one
    // test of all fourteen sides instead of one per strip.
    if ((skippable & sourceBits) == sourceBits && isExactlyZero (sources, numSources))
    {
        if (stems != nullptr)
            for (const int c : sourceChannels)
                stems[c] = {};
        return dry;
    }

    for (int k = 0; k < numSources; ++k)
    {
        const int c = sourceChannels[k];
        const Stereo x = sources[k];

        // A resting strip fed silence gives silence and stays as it is.
        if ((skippable >> c & 1u) != 0 && isExactlyZero (x))
        {
            if (stems != nullptr)
                stems[c] = {};
            continue;
        }
        resting &= ~(1u << c);
        restingWithSends &= ~(1u << c);

        // A strip landed at gain 0 with both one-poles out of the way and the voice filter
        // bypassed gives exact zeros to the mix, the meters and the sends; its open low-pass
        // still follows the input, as in channelOutput.
        Strip& strip = strips[c];
        if (strip.glidesLanded && strip.targetGain == 0.0f && strip.highpassOff && strip.lowpassOpen
            && strip.filterBypassed && (sends == nullptr || strip.sendsLanded))
        {
            strip.lowpassState[0] = x.left;
            strip.lowpassState[1] = x.right;
            if (stems != nullptr)
                stems[c] = {};
            continue;
        }

        const Channel& channel = channels[c];

        if (! strip.glidesLanded)
            FxMath::follow (strip.reverbSend, channel.reverbSend, panSendSmoothing);
        const Stereo pre = channelOutput (c, x);

        const Stereo out { pre.left * duck, pre.right * duck };
        meter (c, out);
        if (stems != nullptr)
            stems[c] = out;

        sendBus.left += pre.left * strip.reverbSend;
        sendBus.right += pre.right * strip.reverbSend;
        if (sends != nullptr)
        {
            const float targets[3] = { channel.delaySend, channel.shimmerSend, channel.spaceSend };
            for (int j = 0; j < 3; ++j)
            {
                FxMath::follow (strip.layerSends[j], targets[j], panSendSmoothing);
                sends[j].left += pre.left * strip.layerSends[j];
                sends[j].right += pre.right * strip.layerSends[j];
            }
        }

        dry.left += out.left;
        dry.right += out.right;
    }
    return dry;
}

StereoMixer::Stereo StereoMixer::mixReturn (Stereo x) noexcept
{
    const uint32_t bit = 1u << returnChannel;
    if ((resting & bit) != 0 && isExactlyZero (x))
        return {};
    resting &= ~bit;
    restingWithSends &= ~bit;
    const Stereo out = channelOutput (returnChannel, x);
    meter (returnChannel, out);
    return out;
}
