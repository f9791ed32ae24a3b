// The mixer's block settings, the per-sample effects routing around it and the channel meters.
#include "core/OrvelProcessor.h"

#include "engine/FxMath.h"

namespace
{
// The layer sends of each source layer, and the mixer channel that layer plays on.
constexpr int layerSendChannels[7] = { 1, 2, 7, 0, 6, 3, 4 };

float trimGain (float decibels)
{
    // 0 dB is exactly unity (10^0): the usual trim costs no power.
    if (decibels == 0.0f)
        return 1.0f;
    return decibels > -100.0f ? FxMath::decibelsToGain (decibels) : 0.0f;
}
}

void OrvelProcessor::mixerSettingsStage()
{
    const float mix = inputMix;
    const float reduction = harmonyBlock.planReduction;
    // The channels keep their records while no parameter, the input mix or the plan moves.
    if (stageMoved (settledMixer, { mix, reduction }))
    {

        for (int i = 0; i < StereoMixer::numChannels; ++i)
        {
            auto& channel = mixerChannels[i];
            channel = {};

            const float plan = mixerPlanIds[i] != nullptr && rawValue (mixerPlanIds[i]) > 0.5f ? 1.0f - 0.35f * reduction : 1.0f;
            // "mix" cross-fades the instrument's channels against the live input.
            const bool isInput = i == 4;
            const float level = modulatedValue (mixerVolumeIds[i]) * plan * mix + (isInput ? 1.0f - mix : 0.0f);
            channel.gain = level * channelGains[i] * trimGain (rawValue (mixerTrimIds[i]));
            channel.pan = modulatedValue (mixerPanIds[i]);
            channel.highpass = rawValue (filterHighIds[i]);
            channel.lowpass = rawValue (filterLowIds[i]);
            channel.filter.mode = (int) rawValue (voiceFilterIds[i][0]);
            channel.filter.cutoff = modulatedValue (voiceFilterIds[i][1]);
            channel.filter.resonance = rawValue (voiceFilterIds[i][2]);
            channel.filter.drive = rawValue (voiceFilterIds[i][3]);
            channel.filter.mix = rawValue (voiceFilterIds[i][4]);
            channel.mute = modulatedValue (mixerMuteIds[i]) > 0.5f;
            channel.solo = modulatedValue (mixerSoloIds[i]) > 0.5f;
            if (mixerSendIds[i] != nullptr)
                channel.reverbSend = modulatedValue (mixerSendIds[i]);
        }

        for (int layer = 0; layer < 7; ++layer)
        {
            auto& channel = mixerChannels[layerSendChannels[layer]];
            channel.delaySend = modulatedValue (layerSendIds[layer][0]);
            channel.shimmerSend = modulatedValue (layerSendIds[layer][1]);
            channel.spaceSend = modulatedValue (layerSendIds[layer][2]);
            if (channel.delaySend > 0.0f || channel.shimmerSend > 0.0f || channel.spaceSend > 0.0f)
                sendsActive = true;
            if (channel.delaySend > 0.0f || channel.shimmerSend > 0.0f)
                echoSendsActive = true;
        }
    }

    mixer.beginBlock (mixerChannels);
}

void OrvelProcessor::restSilentMix() noexcept
{
    const int n = block.silentMixSamples;
    if (n == 0)
        return;
    block.silentMixSamples = 0;
    spaceSendFx.restThroughSilence (n);
    if (echoSendsActive)
        delaySendFx.restThroughSilence (n);
    spaceReverb.restThroughSilence (n);
}

StereoMixer::Stereo OrvelProcessor::mixAndReturn (const StereoMixer::Stereo (&sources)[StereoMixer::numSources])
{
    StereoMixer::Stereo sendBus;
    StereoMixer::Stereo sends[3];
    // Stems are the take's eight channel tracks: only worth computing while a take records.
    auto* stems = block.takeActive ? takeStems : nullptr;
    const auto dry = mixer.mixSources (sources, sendBus, stems, sendsActive ? sends : nullptr);

    // The space-send unit only contributes its echoes and shimmer.
    float spaceLeft = sendBus.left, spaceRight = sendBus.right;
    spaceSendFx.tick (spaceLeft, spaceRight);
    const auto spaceWet = spaceSendFx.wet();

    float reverbLeft = sendBus.left + 0.4f * spaceWet.left + sends[2].left;
    float reverbRight = sendBus.right + 0.4f * spaceWet.right + sends[2].right;
    spaceReverb.tick (reverbLeft, reverbRight);

    StereoMixer::Stereo fx { spaceReverb.wet().left + spaceWet.left, spaceReverb.wet().right + spaceWet.right };

    // The echo unit costs nothing until a layer first uses a delay or shimmer send.
    if (echoSendsActive)
    {
        float echoLeft = sends[0].left, echoRight = sends[0].right;
        delaySendFx.tick (echoLeft, echoRight, &sends[1]);
        fx.left += delaySendFx.wet().left;
        fx.right += delaySendFx.wet().right;
    }

    const auto& r = returnEffects;
    if (r.width != 1.0f)
    {
        const float mid = 0.5f * (fx.left + fx.right);
        const float side = 0.5f * (fx.left - fx.right) * r.width;
        fx = { mid + side, mid - side };
    }
    if (r.drive > 0.0f)
    {
        const float boost = 1.0f + 5.0f * r.drive;
        fx.left += (std::tanh (boost * fx.left) - fx.left) * r.drive;
        fx.right += (std::tanh (boost * fx.right) - fx.right) * r.drive;
    }
    if (r.tremolo > 0.0f)
    {
        const double cycle = std::cos (juce::MathConstants<double>::twoPi * clockBeats * (double) r.tremoloRate);
        const auto depth = (float) (1.0 - (double) r.tremolo * (1.0 - cycle) * 0.5);
        fx.left *= depth;
        fx.right *= depth;
    }

    const auto ret = mixer.mixReturn (fx);
    if (stems != nullptr)
        stems[StereoMixer::returnChannel] = ret;
    return { dry.left + ret.left, dry.right + ret.right };
}

void OrvelProcessor::publishMeters (int numSamples)
{
    // Silent channels whose meters have fallen to zero stay at zero: spare the decays.
    bool quiet = true;
    for (int i = 0; i < numMixerChannels && quiet; ++i)
        quiet = mixer.getPeak (i) == 0.0f && mixer.getSumSquares (i) == 0.0 && channelPeakHolds[i].load() == 0.0f
                && channelMeanSquares[i] == 0.0f;
    if (quiet)
    {
        for (int i = 0; i < numMixerChannels; ++i)
        {
            channelPeaks[i] = 0.0f;
            channelPeakHolds[i] = 0.0f;
            channelMeanSquares[i] = 0.0f;
            channelRms[i] = 0.0f;
        }
        return;
    }

    // The decays change only with the block's length and the rate.
    auto& c = callbackCache;
    if (numSamples != c.meterSamples || preparedSampleRate != c.meterRate)
    {
        const double seconds = (double) numSamples / preparedSampleRate;
        c.meterSamples = numSamples;
        c.meterRate = preparedSampleRate;
        c.holdDecay = (float) std::exp (-2.76 * seconds);
        c.rmsCoefficient = (float) (1.0 - std::exp (-seconds / 0.3));
    }
    const float holdDecay = c.holdDecay, rmsCoefficient = c.rmsCoefficient;

    for (int i = 0; i < numMixerChannels; ++i)
    {
        const float peak = mixer.getPeak (i);
        channelPeaks[i] = peak;
        channelPeakHolds[i] = std::max (peak, channelPeakHolds[i].load() * holdDecay);
        const auto meanSquare = numSamples > 0 ? (float) (mixer.getSumSquares (i) / numSamples) : 0.0f;
        channelMeanSquares[i] += (meanSquare - channelMeanSquares[i]) * rmsCoefficient;
        channelRms[i] = std::sqrt (std::max (channelMeanSquares[i], 0.0f));
    }
}
