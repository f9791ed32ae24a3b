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
    channelsHeld = false;
    duck = duckTarget = 1.0f;
    gainSmoothing = FxMath::smoothing (0.020, sampleRate);
    panSendSmoothing = FxMath::smoothing (0.030, sampleRate);
    duckSmoothing = FxMath::smoothing (0.015, sampleRate);
}

void StereoMixer::beginBlock (const Channel (&blockChannels)[numChannels], bool channelsMoved) noexcept
{
    // Channels that did not move leave the targets, the filters' settings and the solo where
    // they are: only the block's decisions and the meters start again.
    if (channelsMoved || ! channelsHeld)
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
        }
        channelsHeld = true;
    }
    for (int c = 0; c < numChannels; ++c)
        decideBlock (c);

    std::fill (std::begin (peaks), std::end (peaks), 0.0f);
    std::fill (std::begin (sumSquares), std::end (sumSquares), 0.0);
}

bool StereoMixer::restsThroughSilence (bool withSends) const noexcept
{
    const uint32_t skippable = withSends ? restingWithSends : resting;
    return (skippable & sourceBits) == sourceBits && isResting (returnChannel) && duck == duckTarget;
}

bool StereoMixer::silenceMayChange() const noexcept
{
    for (const auto& strip : strips)
        if (strip.targetGain == 0.0f && strip.gain != 0.0f)
            return true;
    return false;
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

//==============================================================================
// The block forms: each strip takes the whole stretch before the next, adding into the sums in
// the order the sample-wise mix adds, so every sum gets the same additions in the same order.
namespace
{
typedef double Double2 __attribute__ ((vector_size (16)));

// |x| lane by lane, as std::abs: the sign bit cleared.
[[gnu::always_inline]] inline Float4 magnitude (Float4 x) noexcept { return (Float4) ((Int4) x & 0x7fffffff); }

// Lane by lane what std::max (a, b) gives: b where a < b, else a.
[[gnu::always_inline]] inline Float4 larger (Float4 a, Float4 b) noexcept
{
    const Int4 takeB = a < b;
    return (Float4) (((Int4) b & takeB) | ((Int4) a & ~takeB));
}

// Lanes 0 and 1, or 2 and 3, widened to double.
[[gnu::always_inline]] inline Double2 convertLow (Float4 x) noexcept
{
    return __builtin_convertvector (__builtin_shufflevector (x, x, 0, 1), Double2);
}

[[gnu::always_inline]] inline Double2 convertHigh (Float4 x) noexcept
{
    return __builtin_convertvector (__builtin_shufflevector (x, x, 2, 3), Double2);
}
}

struct StereoMixer::BlockKernel
{
    // A channel's glides and both one-poles for one sample: the voice filter's input.
    [[gnu::always_inline]] static inline Float4 filterInput (StereoMixer& m, int c, Float4 x) noexcept
    {
        Strip& strip = m.strips[c];
        if (! strip.glidesLanded)
        {
            // A glide that has landed would only step onto its own target again.
            if (! strip.gainLanded)
                FxMath::follow (strip.gain, strip.targetGain, m.gainSmoothing);
            if (! strip.panLanded)
            {
                FxMath::follow (strip.pan, m.channels[c].pan, m.panSendSmoothing);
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
        return y;
    }

    static bool silentAt (const float* left, const float* right, int i) noexcept
    {
        return isExactlyZero (Stereo { left[i], right[i] });
    }

    // The samples of strip c from `first` on, all of which it plays.
    [[gnu::always_inline]] static inline void playStrip (StereoMixer& m, int c, const float* xl, const float* xr, int first, int count, float* dryLeft,
                                                         float* dryRight, float* busLeft, float* busRight, float* const* sends) noexcept
    {
        Strip& strip = m.strips[c];
        const Channel& channel = m.channels[c];
        const float duck = m.duck;
        float peak = m.peaks[c];
        double squares = m.sumSquares[c];

        if (strip.glidesLanded && strip.highpassOff && strip.lowpassOpen && strip.filterBypassed
            && (sends == nullptr || strip.sendsLanded))
        {
            // Both one-poles pass the samples and nothing glides: the strip is its balance and
            // gain. The open low-pass follows the input, so it holds the stretch's last sample.
            const float balanceLeft = strip.balance[0], balanceRight = strip.balance[1];
            const float gain = strip.gain, send = strip.reverbSend;
            int i = first;
            // Four samples of a side per vector, each lane the scalar expression of its sample;
            // the peak takes the larger of each lane's, which is the larger of them all.
            const Float4 balance4Left = Vector4::splat (balanceLeft), balance4Right = Vector4::splat (balanceRight);
            const Float4 gain4 = Vector4::splat (gain), duck4 = Vector4::splat (duck), send4 = Vector4::splat (send);
            Float4 peak4 = Vector4::splat (peak);
            for (; i + 4 <= count; i += 4)
            {
                const Float4 preLeft = balance4Left * Vector4::load (xl + i) * gain4;
                const Float4 preRight = balance4Right * Vector4::load (xr + i) * gain4;
                const Float4 outLeft = preLeft * duck4;
                const Float4 outRight = preRight * duck4;
                peak4 = larger (peak4, magnitude (outLeft));
                peak4 = larger (peak4, magnitude (outRight));
                const Double2 squaresLow = (convertLow (outLeft) * convertLow (outLeft) + convertLow (outRight) * convertLow (outRight)) * 0.5;
                const Double2 squaresHigh = (convertHigh (outLeft) * convertHigh (outLeft) + convertHigh (outRight) * convertHigh (outRight)) * 0.5;
                squares += squaresLow[0];
                squares += squaresLow[1];
                squares += squaresHigh[0];
                squares += squaresHigh[1];
                Vector4::store (busLeft + i, Vector4::load (busLeft + i) + preLeft * send4);
                Vector4::store (busRight + i, Vector4::load (busRight + i) + preRight * send4);
                Vector4::store (dryLeft + i, Vector4::load (dryLeft + i) + outLeft);
                Vector4::store (dryRight + i, Vector4::load (dryRight + i) + outRight);
            }
            for (int lane = 0; lane < 4; ++lane)
                peak = std::max (peak, peak4[lane]);
            for (; i < count; ++i)
            {
                const float preLeft = balanceLeft * xl[i] * gain;
                const float preRight = balanceRight * xr[i] * gain;
                const float outLeft = preLeft * duck;
                const float outRight = preRight * duck;
                peak = std::max ({ peak, std::abs (outLeft), std::abs (outRight) });
                squares += ((double) outLeft * outLeft + (double) outRight * outRight) * 0.5;
                busLeft[i] += preLeft * send;
                busRight[i] += preRight * send;
                dryLeft[i] += outLeft;
                dryRight[i] += outRight;
            }
            if (sends != nullptr)
            {
                const float delay = strip.layerSends[0], shimmer = strip.layerSends[1], space = strip.layerSends[2];
                for (int n = first; n < count; ++n)
                {
                    const float preLeft = balanceLeft * xl[n] * gain;
                    const float preRight = balanceRight * xr[n] * gain;
                    sends[0][n] += preLeft * delay;
                    sends[1][n] += preRight * delay;
                    sends[2][n] += preLeft * shimmer;
                    sends[3][n] += preRight * shimmer;
                    sends[4][n] += preLeft * space;
                    sends[5][n] += preRight * space;
                }
            }
            strip.lowpassState = toLanes ({ xl[count - 1], xr[count - 1] });
        }
        else
        {
            // Each sample's strip output from its channel output `pre`.
            const auto play = [&] (int i, Float4 pre)
            {
                if (! strip.reverbSendLanded)
                    FxMath::follow (strip.reverbSend, channel.reverbSend, m.panSendSmoothing);
                const Float4 out = pre * duck;
                peak = std::max ({ peak, std::abs (out[0]), std::abs (out[1]) });
                squares += ((double) out[0] * out[0] + (double) out[1] * out[1]) * 0.5;
                busLeft[i] += pre[0] * strip.reverbSend;
                busRight[i] += pre[1] * strip.reverbSend;
                if (sends != nullptr)
                {
                    if (! strip.sendsLanded)
                    {
                        FxMath::follow (strip.layerSends[0], channel.delaySend, m.panSendSmoothing);
                        FxMath::follow (strip.layerSends[1], channel.shimmerSend, m.panSendSmoothing);
                        FxMath::follow (strip.layerSends[2], channel.spaceSend, m.panSendSmoothing);
                    }
                    sends[0][i] += pre[0] * strip.layerSends[0];
                    sends[1][i] += pre[1] * strip.layerSends[0];
                    sends[2][i] += pre[0] * strip.layerSends[1];
                    sends[3][i] += pre[1] * strip.layerSends[1];
                    sends[4][i] += pre[0] * strip.layerSends[2];
                    sends[5][i] += pre[1] * strip.layerSends[2];
                }
                dryLeft[i] += out[0];
                dryRight[i] += out[1];
            };
            if (strip.filterBypassed)
            {
                for (int i = first; i < count; ++i)
                    play (i, m.channelOutput (c, Float4 { xl[i], xr[i], 0.0f, 0.0f }));
            }
            else
            {
                // The voice filter takes a stretch at once (bit for bit its sample by sample):
                // the glides and one-poles first, keeping each sample's balance and gain, then
                // the filter, then the rest of each sample. Their states are apart, so the bits
                // are those of the sample order.
                constexpr int stretch = 64;
                float filteredLeft[stretch], filteredRight[stretch], gains[stretch];
                Float4 balances[stretch];
                for (int start = first; start < count; start += stretch)
                {
                    const int n = std::min (stretch, count - start);
                    for (int j = 0; j < n; ++j)
                    {
                        const Float4 y = filterInput (m, c, Float4 { xl[start + j], xr[start + j], 0.0f, 0.0f });
                        filteredLeft[j] = y[0];
                        filteredRight[j] = y[1];
                        balances[j] = strip.balance;
                        gains[j] = strip.gain;
                    }
                    m.filters[c].process (filteredLeft, filteredRight, n);
                    for (int j = 0; j < n; ++j)
                        play (start + j, balances[j] * toLanes ({ filteredLeft[j], filteredRight[j] }) * gains[j]);
                }
            }
            if (sends != nullptr)
            {
                strip.echoSendGains = Float4 { strip.layerSends[0], strip.layerSends[0], strip.layerSends[1], strip.layerSends[1] };
                strip.spaceSendGains = Float4 { strip.layerSends[2], strip.layerSends[2], 0.0f, 0.0f };
            }
        }
        m.peaks[c] = peak;
        m.sumSquares[c] = squares;
    }
};

[[gnu::always_inline]] inline Float4 StereoMixer::channelOutput (int c, Float4 x) noexcept
{
    const Strip& strip = strips[c];
    Float4 y = BlockKernel::filterInput (*this, c, x);
    if (! strip.filterBypassed)
        y = toLanes (filters[c].tick ({ y[0], y[1] }));

    return strip.balance * y * strip.gain;
}

ORVEL_WIDE_VECTORS void StereoMixer::mixBlock (const float* const* sources, int numSamples, float* dryLeft, float* dryRight, float* busLeft,
                                               float* busRight, float* const* sends) noexcept
{
    if (numSamples <= 0)
        return;

    // A gliding duck moves once per sample before the strips: those stretches go sample by sample.
    if (duck != duckTarget)
    {
        Stereo layerSends[3];
        for (int i = 0; i < numSamples; ++i)
        {
            Stereo x[numSources];
            for (int k = 0; k < numSources; ++k)
                x[k] = { sources[2 * k][i], sources[2 * k + 1][i] };
            Stereo bus;
            const Stereo dry = mixSources (x, bus, nullptr, sends != nullptr ? layerSends : nullptr);
            dryLeft[i] = dry.left;
            dryRight[i] = dry.right;
            busLeft[i] = bus.left;
            busRight[i] = bus.right;
            if (sends != nullptr)
                for (int k = 0; k < 3; ++k)
                {
                    sends[2 * k][i] = layerSends[k].left;
                    sends[2 * k + 1][i] = layerSends[k].right;
                }
        }
        return;
    }

    std::fill (dryLeft, dryLeft + numSamples, 0.0f);
    std::fill (dryRight, dryRight + numSamples, 0.0f);
    std::fill (busLeft, busLeft + numSamples, 0.0f);
    std::fill (busRight, busRight + numSamples, 0.0f);
    if (sends != nullptr)
        for (int k = 0; k < 6; ++k)
            std::fill (sends[k], sends[k] + numSamples, 0.0f);

    for (int k = 0; k < numSources; ++k)
    {
        const int c = sourceChannels[k];
        const float* const xl = sources[2 * k];
        const float* const xr = sources[2 * k + 1];
        const uint32_t bit = 1u << c;

        // A resting strip fed silence gives silence and stays as it is, up to its first sound.
        int first = 0;
        if (((sends == nullptr ? resting : restingWithSends) & bit) != 0)
        {
            while (first < numSamples && BlockKernel::silentAt (xl, xr, first))
                ++first;
            if (first == numSamples)
                continue;
        }
        resting &= ~bit;
        restingWithSends &= ~bit;

        // A strip landed at gain 0 with both one-poles out of the way and the voice filter
        // bypassed gives exact zeros; its open low-pass still follows the input.
        Strip& strip = strips[c];
        if (strip.glidesLanded && strip.targetGain == 0.0f && strip.highpassOff && strip.lowpassOpen && strip.filterBypassed
            && (sends == nullptr || strip.sendsLanded))
        {
            strip.lowpassState = toLanes ({ xl[numSamples - 1], xr[numSamples - 1] });
            continue;
        }

        BlockKernel::playStrip (*this, c, xl, xr, first, numSamples, dryLeft, dryRight, busLeft, busRight, sends);
    }
}

ORVEL_WIDE_VECTORS void StereoMixer::mixReturnBlock (float* left, float* right, int numSamples) noexcept
{
    const uint32_t bit = 1u << returnChannel;
    int first = 0;
    if ((resting & bit) != 0)
    {
        for (; first < numSamples && BlockKernel::silentAt (left, right, first); ++first)
            left[first] = right[first] = 0.0f;
        if (first == numSamples)
            return;
    }
    resting &= ~bit;
    restingWithSends &= ~bit;
    float peak = peaks[returnChannel];
    double squares = sumSquares[returnChannel];
    Strip& strip = strips[returnChannel];
    if (strip.glidesLanded && strip.highpassOff && strip.lowpassOpen && strip.filterBypassed)
    {
        // Balance and gain alone; the open low-pass holds the stretch's last sample.
        const float balanceLeft = strip.balance[0], balanceRight = strip.balance[1], gain = strip.gain;
        strip.lowpassState = toLanes ({ left[numSamples - 1], right[numSamples - 1] });
        for (int i = first; i < numSamples; ++i)
        {
            const float outLeft = balanceLeft * left[i] * gain;
            const float outRight = balanceRight * right[i] * gain;
            peak = std::max ({ peak, std::abs (outLeft), std::abs (outRight) });
            squares += ((double) outLeft * outLeft + (double) outRight * outRight) * 0.5;
            left[i] = outLeft;
            right[i] = outRight;
        }
        peaks[returnChannel] = peak;
        sumSquares[returnChannel] = squares;
        return;
    }
    for (int i = first; i < numSamples; ++i)
    {
        const Float4 out = channelOutput (returnChannel, Float4 { left[i], right[i], 0.0f, 0.0f });
        peak = std::max ({ peak, std::abs (out[0]), std::abs (out[1]) });
        squares += ((double) out[0] * out[0] + (double) out[1] * out[1]) * 0.5;
        left[i] = out[0];
        right[i] = out[1];
    }
    peaks[returnChannel] = peak;
    sumSquares[returnChannel] = squares;
}
