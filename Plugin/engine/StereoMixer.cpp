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

namespace
{
Float4 toLanes (StereoMixer::Stereo x) noexcept { return Float4 { x.left, x.right, 0.0f, 0.0f }; }

// Linear balance: the far side falls, the near side stays at unity.
Float4 balanceOf (float pan) noexcept { return Float4 { std::min (1.0f - pan, 1.0f), std::min (1.0f + pan, 1.0f), 0.0f, 0.0f }; }
}

void StereoMixer::decideBlock (int c) noexcept
{
    Strip& strip = strips[c];
    const Channel& channel = channels[c];
    strip.gainLanded = strip.gain == strip.targetGain;
    strip.panLanded = strip.pan == channel.pan;
    strip.reverbSendLanded = c == returnChannel || strip.reverbSend == channel.reverbSend;
    strip.highpassLanded = strip.highpassCoefficient == strip.highpassTarget;
    strip.lowpassLanded = strip.lowpassCoefficient == strip.lowpassTarget;
    strip.glidesLanded = strip.gainLanded && strip.panLanded && strip.reverbSendLanded && strip.highpassLanded && strip.lowpassLanded;
    strip.balance = balanceOf (strip.pan);
    strip.sendsLanded = strip.layerSends[0] == channel.delaySend && strip.layerSends[1] == channel.shimmerSend
                        && strip.layerSends[2] == channel.spaceSend;
    strip.echoSendGains = Float4 { strip.layerSends[0], strip.layerSends[0], strip.layerSends[1], strip.layerSends[1] };
    strip.spaceSendGains = Float4 { strip.layerSends[2], strip.layerSends[2], 0.0f, 0.0f };
    const bool highpassQuiet = Vector4::anyNonzero (strip.highpassState) == 0;
    strip.highpassOff = strip.highpassTarget == 0.0f && strip.highpassCoefficient == 0.0f && highpassQuiet;
    strip.lowpassOpen = strip.lowpassTarget == 1.0f && strip.lowpassCoefficient == 1.0f;
    strip.filterBypassed = filters[c].isBypassed();
    const bool rests = strip.glidesLanded && highpassQuiet && Vector4::anyNonzero (strip.lowpassState) == 0 && filters[c].isAtRest();
    const uint32_t bit = 1u << c;
    resting = rests ? resting | bit : resting & ~bit;
    restingWithSends = rests && strip.sendsLanded ? restingWithSends | bit : restingWithSends & ~bit;
}

[[gnu::always_inline]] inline Float4 StereoMixer::channelOutput (int c, Float4 x) noexcept
{
    Strip& strip = strips[c];
    if (! strip.glidesLanded)
    {
        // A glide that has landed would only step onto its own target again.
        if (! strip.gainLanded)
            FxMath::follow (strip.gain, strip.targetGain, gainSmoothing);
        if (! strip.panLanded)
        {
            FxMath::follow (strip.pan, channels[c].pan, panSendSmoothing);
            strip.balance = balanceOf (strip.pan);
        }
        if (! strip.highpassLanded)
            FxMath::follow (strip.highpassCoefficient, strip.highpassTarget, coefficientGlide);
        if (! strip.lowpassLanded)
            FxMath::follow (strip.lowpassCoefficient, strip.lowpassTarget, coefficientGlide);
        if (strip.highpassTarget == 0.0f && strip.highpassCoefficient < highpassOff)
        {
            strip.highpassCoefficient = 0.0f;
            strip.highpassState = Float4 {};
        }
    }

    Float4 y = x;
    if (strip.glidesLanded && strip.highpassOff && strip.lowpassOpen)
    {
        // Both one-poles pass the sample; the open low-pass still follows it, so closing it
        // later starts from the same state.
        strip.lowpassState = x;
    }
    else
    {
        strip.highpassState = Vector4::flush (strip.highpassState + (x - strip.highpassState) * strip.highpassCoefficient);
        strip.lowpassState = Vector4::flush (strip.lowpassState + ((x - strip.highpassState) - strip.lowpassState) * strip.lowpassCoefficient);
        y = strip.lowpassState;
    }
    if (! strip.filterBypassed)
        y = toLanes (filters[c].tick ({ y[0], y[1] }));

    return strip.balance * y * strip.gain;
}

[[gnu::always_inline]] inline void StereoMixer::meter (int c, Float4 out) noexcept
{
    peaks[c] = std::max ({ peaks[c], std::abs (out[0]), std::abs (out[1]) });
    sumSquares[c] += ((double) out[0] * out[0] + (double) out[1] * out[1]) * 0.5;
}

// The two per-sample entries are built for both instruction sets, with the strip work inlined.
ORVEL_WIDE_VECTORS StereoMixer::Stereo StereoMixer::mixSources (const Stereo (&sources)[numSources], Stereo& sendBus, Stereo* stems,
                                             Stereo* sends) noexcept
{
    sendBus = {};
    if (sends != nullptr)
        sends[0] = sends[1] = sends[2] = {};

    if (duck != duckTarget)
        FxMath::follow (duck, duckTarget, duckSmoothing);

    const uint32_t skippable = sends == nullptr ? resting : restingWithSends;

    // Every source strip resting and fed silence: the whole mix is silence, decided with one
    // test of all fourteen sides instead of one per strip.
    if ((skippable & sourceBits) == sourceBits && isExactlyZero (sources, numSources))
    {
        if (stems != nullptr)
            for (const int c : sourceChannels)
                stems[c] = {};
        return {};
    }

    // Sums in lanes: the dry mix and the reverb bus as left, right; the layer sends as delay
    // left, delay right, shimmer left, shimmer right and space left, space right.
    Float4 dry {}, bus {}, echoes {}, space {};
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
            strip.lowpassState = toLanes (x);
            if (stems != nullptr)
                stems[c] = {};
            continue;
        }

        const Channel& channel = channels[c];

        if (! strip.reverbSendLanded)
            FxMath::follow (strip.reverbSend, channel.reverbSend, panSendSmoothing);
        const Float4 pre = channelOutput (c, toLanes (x));

        const Float4 out = pre * duck;
        meter (c, out);
        if (stems != nullptr)
            stems[c] = { out[0], out[1] };

        bus += pre * strip.reverbSend;
        if (sends != nullptr)
        {
            if (! strip.sendsLanded)
            {
                FxMath::follow (strip.layerSends[0], channel.delaySend, panSendSmoothing);
                FxMath::follow (strip.layerSends[1], channel.shimmerSend, panSendSmoothing);
                FxMath::follow (strip.layerSends[2], channel.spaceSend, panSendSmoothing);
                strip.echoSendGains = Float4 { strip.layerSends[0], strip.layerSends[0], strip.layerSends[1], strip.layerSends[1] };
                strip.spaceSendGains = Float4 { strip.layerSends[2], strip.layerSends[2], 0.0f, 0.0f };
            }
            echoes += __builtin_shufflevector (pre, pre, 0, 1, 0, 1) * strip.echoSendGains;
            space += pre * strip.spaceSendGains;
        }

        dry += out;
    }
    sendBus = { bus[0], bus[1] };
    if (sends != nullptr)
    {
        sends[0] = { echoes[0], echoes[1] };
        sends[1] = { echoes[2], echoes[3] };
        sends[2] = { space[0], space[1] };
    }
    return { dry[0], dry[1] };
}

ORVEL_WIDE_VECTORS StereoMixer::Stereo StereoMixer::mixReturn (Stereo x) noexcept
{
    const uint32_t bit = 1u << returnChannel;
    if ((resting & bit) != 0 && isExactlyZero (x))
        return {};
    resting &= ~bit;
    restingWithSends &= ~bit;
    const Float4 out = channelOutput (returnChannel, toLanes (x));
    meter (returnChannel, out);
    return { out[0], out[1] };
}
