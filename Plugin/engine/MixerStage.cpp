// The mixer's block settings, the per-sample effects routing around it and the channel meters.
#include "core/OrvelProcessor.h"

#include "engine/FxMath.h"
#include "engine/SideSums.h"
#include "engine/SilenceShortcuts.h"
#include "engine/Vector8.h"

#include <cstring>

namespace
{
// The source layer whose sends each mixer channel carries (the FX return none).
constexpr int channelLayers[StereoMixer::numChannels] = { 3, 0, 1, 5, 6, -1, 4, 2 };

// The master's saturation of both sides at once: the shared tanh, within 7e-7 of the library's
// at a fraction of its cost; silence (tanh of 0 is 0) skips it.
StereoSample softClip (float left, float right)
{
    if (left == 0.0f && right == 0.0f)
        return { left, right };
    const Float4 y = FxMath::tanh (Float4 { left, right, 0.0f, 0.0f });
    return { y[0], y[1] };
}

// Lanes of the queue: the queued samples first (each its fourteen source sides in a row, taking
// fourteen lanes), so a sample's row lies at the lanes' start plus its index alone; then the
// fourteen source sides, then the stage's own.
enum MixLane
{
    laneQueued = 0,
    laneSources = laneQueued + 2 * StereoMixer::numSources,
    laneMix = laneSources + 2 * StereoMixer::numSources, // the dry mix, then the mix
    laneBus = laneMix + 2,                 // the reverb send bus
    laneSends = laneBus + 2,               // delay, shimmer and space sends, each left then right
    laneSpaceWet = laneSends + 6,          // the space-send unit's echoes and shimmer
    laneReverb = laneSpaceWet + 2,         // the reverb's input, then its wet output
    laneEcho = laneReverb + 2,             // the echo unit's wet output
    laneGain = laneEcho + 2,               // the master gain of each sample
    laneOut = laneGain + 1,                // the output before it goes to the host's channels
    numMixLanes = laneOut + 2
};

constexpr int inputSource = 4;  // the live input among the sources

// The fewest samples the channel meters publish at once (0.7 ms at 48 kHz).
constexpr int meterStretch = 32;

float trimGain (float decibels)
{
    // 0 dB is exactly unity (10^0): the usual trim costs no power.
    if (decibels == 0.0f)
        return 1.0f;
    return decibels > -100.0f ? FxMath::decibelsToGain (decibels) : 0.0f;
}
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

void OrvelProcessor::publishMeters (int blockSamples)
{
    // The interface reads the meters a few dozen times a second: short blocks gather theirs and
    // publish them together, as one block of their summed length.
    auto& q = mixQueue;
    q.meteredSamples += blockSamples;
    if (q.meteredSamples < meterStretch)
        return;
    const int numSamples = q.meteredSamples;
    q.meteredSamples = 0;

    // The decays change only with the length and the rate.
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

    // Four channels a step, each lane the arithmetic of one channel alone; the interface reads
    // each value alone, so they are stored without ordering.
    constexpr int n = numMixerChannels;
    static_assert (n % 4 == 0);
    float peaks[n], holds[n], meanSquares[n], rms[n];
#pragma GCC unroll 8
    for (int i = 0; i < n; ++i)
    {
        peaks[i] = mixer.getPeak (i);
        holds[i] = channelPeakHolds[i].load (std::memory_order_relaxed);
        meanSquares[i] = (float) (mixer.getSumSquares (i) / numSamples);
    }
    for (int i = 0; i < n; i += 4)
    {
        const Float4 peak = Vector4::load (peaks + i);
        const Float4 decayed = Vector4::load (holds + i) * holdDecay;
        Vector4::store (holds + i, peak < decayed ? decayed : peak);
        Float4 mean = Vector4::load (channelMeanSquares + i);
        mean += (Vector4::load (meanSquares + i) - mean) * rmsCoefficient;
        Vector4::store (channelMeanSquares + i, mean);
        mean = mean < 0.0f ? Vector4::splat (0.0f) : mean;
#if defined(__SSE__)
        Vector4::store (rms + i, __builtin_ia32_sqrtps (mean));
#else
        for (int k = 0; k < 4; ++k)
            rms[i + k] = std::sqrt (mean[k]);
#endif
    }
#pragma GCC unroll 8
    for (int i = 0; i < n; ++i)
    {
        channelPeaks[i].store (peaks[i], std::memory_order_relaxed);
        channelPeakHolds[i].store (holds[i], std::memory_order_relaxed);
        channelRms[i].store (rms[i], std::memory_order_relaxed);
    }
}

//==============================================================================
// The mix queue. Nothing the sample loop's steps before the mixer read is written by the mixer
// or what follows it, with three exceptions that keep their order here: the take's rings (its
// notes are stamped with the frames written so far), a channel's silence (the pad's designer
// voices ask for it sample by sample) and the clock (the return's tremolo reads it, so each
// sample's clock is queued with it). Every sample keeps its own arithmetic; only the order of
// the work changes, so the output keeps every bit.

namespace
{
// Sides [from + skip, from + 8) of eight queued rows (fourteen sides each), each side's eight
// samples to its lane from sample `at`.
template <int from, int skip>
[[gnu::always_inline]] inline void turnEight (const float* rows, float* const* to, int at) noexcept
{
    constexpr int sides = 2 * StereoMixer::numSources;
    Float8 turned[8];
    for (int j = 0; j < 8; ++j)
        turned[j] = Vector8::load (rows + j * sides + from);
    Vector8::transpose (turned);
    for (int k = skip; k < 8; ++k)
        Vector8::store (to[from + k] + at, turned[k]);
}

// A stretch this long keeps every lane of it in the first cache levels.
constexpr int longestStretch = 512;

using side_sums::addSides;
using side_sums::eachStep;
}

struct OrvelProcessor::MixStage
{
    // Channel c's record from the parameters, with the layer sends of the layer it plays.
    static void buildChannel (OrvelProcessor& p, int c, float mix, float reduction)
    {
        auto& channel = p.mixerChannels[c];
        channel = {};

        const float plan = p.mixerPlanIds[c] != nullptr && p.rawValue (p.mixerPlanIds[c]) > 0.5f ? 1.0f - 0.35f * reduction : 1.0f;
        // "mix" cross-fades the instrument's channels against the live input.
        const bool isInput = c == 4;
        const float level = p.modulatedValue (p.mixerVolumeIds[c]) * plan * mix + (isInput ? 1.0f - mix : 0.0f);
        channel.gain = level * p.channelGains[c] * trimGain (p.rawValue (p.mixerTrimIds[c]));
        channel.pan = p.modulatedValue (p.mixerPanIds[c]);
        channel.highpass = p.rawValue (p.filterHighIds[c]);
        channel.lowpass = p.rawValue (p.filterLowIds[c]);
        channel.filter.mode = (int) p.rawValue (p.voiceFilterIds[c][0]);
        channel.filter.cutoff = p.modulatedValue (p.voiceFilterIds[c][1]);
        channel.filter.resonance = p.rawValue (p.voiceFilterIds[c][2]);
        channel.filter.drive = p.rawValue (p.voiceFilterIds[c][3]);
        channel.filter.mix = p.rawValue (p.voiceFilterIds[c][4]);
        channel.mute = p.modulatedValue (p.mixerMuteIds[c]) > 0.5f;
        channel.solo = p.modulatedValue (p.mixerSoloIds[c]) > 0.5f;
        if (p.mixerSendIds[c] != nullptr)
            channel.reverbSend = p.modulatedValue (p.mixerSendIds[c]);

        const int layer = channelLayers[c];
        if (layer < 0)
            return;
        channel.delaySend = p.modulatedValue (p.layerSendIds[layer][0]);
        channel.shimmerSend = p.modulatedValue (p.layerSendIds[layer][1]);
        channel.spaceSend = p.modulatedValue (p.layerSendIds[layer][2]);
        if (channel.delaySend > 0.0f || channel.shimmerSend > 0.0f || channel.spaceSend > 0.0f)
            p.sendsActive = true;
        if (channel.delaySend > 0.0f || channel.shimmerSend > 0.0f)
            p.echoSendsActive = true;
    }

    static float* lane (OrvelProcessor& p, int index) noexcept { return p.mixQueue.lanes.data() + (size_t) index * (size_t) p.mixQueue.capacity; }

    static void mixRange (OrvelProcessor& p, int from, int to) noexcept;
    static void clip (const float* mixLeft, const float* mixRight, const float* gains, float* outLeft, float* outRight, int from,
                      int count) noexcept;
    static void clipHeld (const float* mixLeft, const float* mixRight, float gain, float* outLeft, float* outRight, int from, int count) noexcept;

    // A step of the glide gain += (target - gain) c leaves `gain` bit for bit where it is: so
    // does every later step (the same operations on the same values), landed on its target or
    // stuck short of it where a step rounds to nothing.
    static bool heldGain (float gain, float target, float coefficient) noexcept
    {
        const float next = gain + (target - gain) * coefficient;
        return std::memcmp (&next, &gain, sizeof (gain)) == 0;
    }
    static void turnQueued (const float* queued, float* const* to, int first, int count) noexcept;
    static void raisePeaks (const float* outLeft, const float* outRight, const float* inLeft, const float* inRight, int first, int count,
                            float& peakLeft, float& peakRight, float& inputPeak) noexcept;

    // Every waiting sample through the mix, the master and the outputs.
    static void run (OrvelProcessor& p, float* left, float* right) noexcept
    {
        auto& q = p.mixQueue;
        const int count = q.count;
        float* const lanes = q.lanes.data();
        const size_t capacity = (size_t) q.capacity;
        const auto at = [lanes, capacity] (int index) { return lanes + (size_t) index * capacity; };
        float* const mixLeft = at (laneMix);
        float* const mixRight = at (laneMix + 1);

        // The grain insert over the queued grains in one go: nothing in the sample loop reads
        // what it gives, and it reads nothing else. It runs in place on the grains' source lanes,
        // turned out of the rows first with every other side; the rows' grain sides are stale
        // from then on, and nothing reads them.
        float* const queued = at (laneQueued);
        constexpr int sides = 2 * StereoMixer::numSources;
        const bool grainsTurned = ! p.block.grainFxRested;
        float* const grainLeft = q.sourceLanes[0];
        float* const grainRight = q.sourceLanes[1];
        if (grainsTurned)
        {
            turnQueued (queued, q.sourceLanes, 0, count);
            p.grainFx.tickBlock (grainLeft, grainRight, count);
        }

        // L19: a resting mix counts the silence that leads the stretch; the first sound catches
        // the effects up and mixes from there on.
        int first = 0;
        if (p.block.mixRests)
        {
            for (; first < count; ++first)
            {
                uint64_t bits = 0;
                for (int k = grainsTurned ? 2 : 0; k < sides; k += 2)
                {
                    uint64_t b;
                    std::memcpy (&b, queued + first * sides + k, sizeof (b));
                    bits |= b;
                }
                if (grainsTurned)
                {
                    uint32_t l, r;
                    std::memcpy (&l, grainLeft + first, sizeof (l));
                    std::memcpy (&r, grainRight + first, sizeof (r));
                    bits |= (uint64_t) (l | r);
                }
                if ((bits & 0x7fffffff7fffffffull) != 0)
                    break;
            }
            p.block.silentMixSamples += first;
        }
        if (! grainsTurned)
            turnQueued (queued, q.sourceLanes, first, count);
        std::fill (mixLeft, mixLeft + first, 0.0f);
        std::fill (mixRight, mixRight + first, 0.0f);
        if (first < count)
        {
            p.restSilentMix();
            p.block.mixRests = false;
            mixRange (p, first, count);
        }

        // L21: master gain and soft clip; the gain's glide first, then two samples' sides per
        // saturation (the shared tanh is lane by lane, and tanh of 0 is the 0 the sample-wise
        // clip passes on).
        // Two output channels take the clip's samples straight; a lone channel (both sides one
        // buffer) goes through the lanes, so the peaks and the scope still see both sides.
        const bool direct = left != nullptr && left != right;
        float* const outLeft = direct ? left + q.start : at (laneOut);
        float* const outRight = direct ? right + q.start : at (laneOut + 1);
        float* const gains = at (laneGain);
        float gain = p.masterGain;
        const float target = p.masterGainTarget, coefficient = p.masterGainCoefficient;
        if (heldGain (gain, target, coefficient))
        {
            // A landed gain steps onto itself every sample: one value for the whole stretch.
            for (int i = 0; i < first; ++i)
            {
                outLeft[i] = mixLeft[i] * gain;
                outRight[i] = mixRight[i] * gain;
            }
            clipHeld (mixLeft, mixRight, gain, outLeft, outRight, first, count);
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                gain += (target - gain) * coefficient;
                gains[i] = gain;
            }
            p.masterGain = gain;
            // The silence that leads the stretch is exact zeros, which the clip passes as they are.
            for (int i = 0; i < first; ++i)
            {
                outLeft[i] = mixLeft[i] * gains[i];
                outRight[i] = mixRight[i] * gains[i];
            }
            clip (mixLeft, mixRight, gains, outLeft, outRight, first, count);
        }

        // L23: the output (a lone output channel is both sides: it keeps the right, as before).
        if (left != nullptr && ! direct)
        {
            std::memcpy (left + q.start, outLeft, (size_t) count * sizeof (float));
            std::memcpy (right + q.start, outRight, (size_t) count * sizeof (float));
        }

        // L23-L25: the peaks, resample capture, scope and the input peak.
        const float* const in = queued + 2 * inputSource;
        float peakLeft = p.block.outputPeakLeft, peakRight = p.block.outputPeakRight, inputPeak = p.block.inputPeak;
        // The silence that leads a resting mix's stretch (not turned) leaves the input peak as it is.
        raisePeaks (outLeft, outRight, q.sourceLanes[2 * inputSource], q.sourceLanes[2 * inputSource + 1], first, count, peakLeft, peakRight,
                    inputPeak);
        p.block.outputPeakLeft = peakLeft;
        p.block.outputPeakRight = peakRight;
        p.block.inputPeak = inputPeak;
        for (int k = 0; k < count && p.block.capturing; ++k)
            p.resampleCaptureSample ({ in[k * sides], in[k * sides + 1] }, { outLeft[k], outRight[k] });
        // The scope's ring in at most two runs, each sample's value worked out four at a time.
        for (int k = 0; k < count;)
        {
            const int slot = (int) ((p.scopeIndex + (uint64_t) k) % scopeSize);
            const int run = std::min (count - k, scopeSize - slot);
            std::atomic<float>* const to = p.scope + slot;
            const float* const l = outLeft + k;
            const float* const r = outRight + k;
            eachStep (run,
                      [=] (int i)
                      {
                          // Each lane stored on its own: a loop over them copies the vector out
                          // through the stack a float at a time.
                          const Float4 v = 0.5f * (Vector4::load (l + i) + Vector4::load (r + i));
                          to[i].store (v[0], std::memory_order_relaxed);
                          to[i + 1].store (v[1], std::memory_order_relaxed);
                          to[i + 2].store (v[2], std::memory_order_relaxed);
                          to[i + 3].store (v[3], std::memory_order_relaxed);
                      },
                      [=] (int i) { to[i].store (0.5f * (l[i] + r[i]), std::memory_order_relaxed); });
            k += run;
        }
        p.scopeIndex += (uint64_t) count;
        q.count = 0;
    }
};

// The mixer, the send units, the reverb and the return over samples [from, to) of the queue:
// the mix goes to the mix lanes.
ORVEL_WIDE_VECTORS void OrvelProcessor::MixStage::mixRange (OrvelProcessor& p, int from, int to) noexcept
{
    const int count = to - from;
    // A stretch from the queue's start (the usual one) takes the lanes' own pointers.
    float* offsetSources[2 * StereoMixer::numSources];
    float* offsetSends[6];
    float* const* sources = p.mixQueue.sourceLanes;
    float* const* sends = p.mixQueue.sendLanes;
    if (from != 0)
    {
        for (int k = 0; k < 2 * StereoMixer::numSources; ++k)
            offsetSources[k] = sources[k] + from;
        for (int k = 0; k < 6; ++k)
            offsetSends[k] = sends[k] + from;
        sources = offsetSources;
        sends = offsetSends;
    }
    // The lanes' base and length, read once (the calls below could change them, as far as
    // the compiler knows).
    float* const lanes = p.mixQueue.lanes.data();
    const size_t capacity = (size_t) p.mixQueue.capacity;
    const auto at = [lanes, capacity, from] (int index) { return lanes + (size_t) index * capacity + (size_t) from; };
    float* const mixLeft = at (laneMix);
    float* const mixRight = at (laneMix + 1);
    float* const busLeft = at (laneBus);
    float* const busRight = at (laneBus + 1);
    p.mixer.mixBlock (sources, count, mixLeft, mixRight, busLeft, busRight, p.sendsActive ? sends : nullptr);

    // The space-send unit only contributes its echoes and shimmer.
    float* const spaceLeft = at (laneSpaceWet);
    float* const spaceRight = at (laneSpaceWet + 1);
    p.spaceSendFx.wetBlock (busLeft, busRight, nullptr, nullptr, spaceLeft, spaceRight, count);

    float* const reverbLeft = at (laneReverb);
    float* const reverbRight = at (laneReverb + 1);
    // Without layer sends the space send adds a zero, as the sample-wise mix does.
    const Float4 zero {};
    {
        const float* const layerLeft = p.sendsActive ? sends[4] : nullptr;
        const float* const layerRight = p.sendsActive ? sends[5] : nullptr;
        const auto four = [] (float* reverb, const float* bus, const float* space, const float* layer, Float4 none, int i)
        {
            Vector4::store (reverb + i, Vector4::load (bus + i) + 0.4f * Vector4::load (space + i) + (layer != nullptr ? Vector4::load (layer + i) : none));
        };
        const auto one = [] (float* reverb, const float* bus, const float* space, const float* layer, int i)
        {
            reverb[i] = bus[i] + 0.4f * space[i] + (layer != nullptr ? layer[i] : 0.0f);
        };
        const auto eight = [] (float* reverb, const float* bus, const float* space, const float* layer, int i) __attribute__ ((always_inline))
        {
            Vector8::store (reverb + i, Vector8::load (bus + i) + 0.4f * Vector8::load (space + i) + (layer != nullptr ? Vector8::load (layer + i) : Float8 {}));
        };
        eachStep (count,
                  [=] (int i) __attribute__ ((always_inline))
                  {
                      eight (reverbLeft, busLeft, spaceLeft, layerLeft, i);
                      eight (reverbRight, busRight, spaceRight, layerRight, i);
                  },
                  [=] (int i)
                  {
                      four (reverbLeft, busLeft, spaceLeft, layerLeft, zero, i);
                      four (reverbRight, busRight, spaceRight, layerRight, zero, i);
                  },
                  [=] (int i)
                  {
                      one (reverbLeft, busLeft, spaceLeft, layerLeft, i);
                      one (reverbRight, busRight, spaceRight, layerRight, i);
                  });
    }
    p.spaceReverb.wetBlock (reverbLeft, reverbRight, reverbLeft, reverbRight, count);

    // The effects return, in the bus lanes (the bus is used up).
    float* const fxLeft = busLeft;
    float* const fxRight = busRight;
    float* const echoLeft = at (laneEcho);
    float* const echoRight = at (laneEcho + 1);
    const bool echoes = p.echoSendsActive;
    if (echoes)
        p.delaySendFx.wetBlock (sends[0], sends[1], sends[2], sends[3], echoLeft, echoRight, count);
    if (echoes)
        eachStep (count,
                  [=] (int i) __attribute__ ((always_inline))
                  {
                      Vector8::store (fxLeft + i, (Vector8::load (reverbLeft + i) + Vector8::load (spaceLeft + i)) + Vector8::load (echoLeft + i));
                      Vector8::store (fxRight + i, (Vector8::load (reverbRight + i) + Vector8::load (spaceRight + i)) + Vector8::load (echoRight + i));
                  },
                  [=] (int i)
                  {
                      Vector4::store (fxLeft + i, (Vector4::load (reverbLeft + i) + Vector4::load (spaceLeft + i)) + Vector4::load (echoLeft + i));
                      Vector4::store (fxRight + i, (Vector4::load (reverbRight + i) + Vector4::load (spaceRight + i)) + Vector4::load (echoRight + i));
                  },
                  [=] (int i)
                  {
                      fxLeft[i] = (reverbLeft[i] + spaceLeft[i]) + echoLeft[i];
                      fxRight[i] = (reverbRight[i] + spaceRight[i]) + echoRight[i];
                  });
    else
        addSides (fxLeft, fxRight, reverbLeft, reverbRight, spaceLeft, spaceRight, count);

    const auto& r = p.returnEffects;
    if (r.width != 1.0f)
        for (int i = 0; i < count; ++i)
        {
            const float mid = 0.5f * (fxLeft[i] + fxRight[i]);
            const float side = 0.5f * (fxLeft[i] - fxRight[i]) * r.width;
            fxLeft[i] = mid + side;
            fxRight[i] = mid - side;
        }
    if (r.drive > 0.0f)
    {
        const float boost = 1.0f + 5.0f * r.drive;
        for (int i = 0; i < count; ++i)
        {
            fxLeft[i] += (std::tanh (boost * fxLeft[i]) - fxLeft[i]) * r.drive;
            fxRight[i] += (std::tanh (boost * fxRight[i]) - fxRight[i]) * r.drive;
        }
    }
    if (r.tremolo > 0.0f)
    {
        const double* clock = p.mixQueue.clock.data() + from;
        for (int i = 0; i < count; ++i)
        {
            const double cycle = std::cos (juce::MathConstants<double>::twoPi * clock[i] * (double) r.tremoloRate);
            const auto depth = (float) (1.0 - (double) r.tremolo * (1.0 - cycle) * 0.5);
            fxLeft[i] *= depth;
            fxRight[i] *= depth;
        }
    }

    // The return's samples go straight into the mix.
    p.mixer.mixReturnBlock (fxLeft, fxRight, count, mixLeft, mixRight);
}

// The master's saturation of samples [from, count), each side's gained samples eight a step where
// the build has wide vectors (the shared tanh is lane by lane, and tanh of 0 is the 0 the
// sample-wise clip passes on), the rest a pair of sides at a time.
namespace
{
// The clip's loops, with each sample's gain from `gainAt (i)` (eight samples' from `gainsAt (i)`).
template <typename Gains, typename Gain>
[[gnu::always_inline]] inline void clipWith (const float* mixLeft, const float* mixRight, Gains gainsAt, Gain gainAt, float* outLeft, float* outRight,
                                             int from, int count) noexcept
{
    int i = from;
    for (; i + 8 <= count; i += 8)
    {
        const Float8 gain = gainsAt (i);
        Vector8::store (outLeft + i, Vector8::tanh (Vector8::load (mixLeft + i) * gain));
        Vector8::store (outRight + i, Vector8::tanh (Vector8::load (mixRight + i) * gain));
    }
    for (; i < count; ++i)
    {
        const auto out = softClip (mixLeft[i] * gainAt (i), mixRight[i] * gainAt (i));
        outLeft[i] = out.left;
        outRight[i] = out.right;
    }
}
}

ORVEL_WIDE_VECTORS void OrvelProcessor::MixStage::clip (const float* mixLeft, const float* mixRight, const float* gains, float* outLeft,
                                                        float* outRight, int from, int count) noexcept
{
    clipWith (mixLeft, mixRight, [gains] (int i) { return Vector8::load (gains + i); }, [gains] (int i) { return gains[i]; }, outLeft, outRight, from,
              count);
}

// The clip with one gain for every sample.
ORVEL_WIDE_VECTORS void OrvelProcessor::MixStage::clipHeld (const float* mixLeft, const float* mixRight, float gain, float* outLeft, float* outRight,
                                                            int from, int count) noexcept
{
    const Float8 gains = Float8 {} + gain;
    clipWith (mixLeft, mixRight, [gains] (int) { return gains; }, [gain] (int) { return gain; }, outLeft, outRight, from, count);
}

// The output's peaks raised by samples [0, count) and the input's by samples [first, count),
// eight samples a step where the build has wide vectors: every value is a magnitude (never -0),
// so the largest is the same whatever order they are taken in. a < b ? b : a lane by lane is the
// max the sample-wise path takes.
ORVEL_WIDE_VECTORS void OrvelProcessor::MixStage::raisePeaks (const float* outLeft, const float* outRight, const float* inLeft, const float* inRight,
                                                              int first, int count, float& peakLeft, float& peakRight, float& inputPeak) noexcept
{
    const auto larger = [] (Float8 a, Float8 b) { return a < b ? b : a; };
    const auto magnitude = [] (const float* x) { return (Float8) ((Int8) Vector8::load (x) & 0x7fffffff); };
    // Each lane was raised from `peak` by the max above, so the largest is the same in any order:
    // halves, then quarters, then the last two lanes.
    const auto fold = [] (float peak, Float8 peaks)
    {
        const Float4 a = Vector8::low (peaks), b = Vector8::high (peaks);
        const Float4 halves = a < b ? b : a;
        const Float4 high = __builtin_shufflevector (halves, halves, 2, 3, 2, 3);
        const Float4 quarters = halves < high ? high : halves;
        return juce::jmax (juce::jmax (peak, quarters[0]), quarters[1]);
    };
    float l = peakLeft, r = peakRight, in = inputPeak;
    {
        Float8 left = Float8 {} + l, right = Float8 {} + r;
        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            left = larger (left, magnitude (outLeft + i));
            right = larger (right, magnitude (outRight + i));
        }
        l = fold (l, left);
        r = fold (r, right);
        for (; i < count; ++i)
        {
            l = juce::jmax (l, std::abs (outLeft[i]));
            r = juce::jmax (r, std::abs (outRight[i]));
        }
    }
    {
        Float8 peaks = Float8 {} + in;
        int i = first;
        for (; i + 8 <= count; i += 8)
            peaks = larger (larger (peaks, magnitude (inLeft + i)), magnitude (inRight + i));
        in = fold (in, peaks);
        for (; i < count; ++i)
            in = juce::jmax (in, std::abs (inLeft[i]), std::abs (inRight[i]));
    }
    peakLeft = l;
    peakRight = r;
    inputPeak = in;
}

void OrvelProcessor::mixerSettingsStage()
{
    const float mix = inputMix;
    const float reduction = harmonyBlock.planReduction;
    auto& q = mixQueue;
    // Asked before the check below takes the key anew: the key holds for everything but the
    // offsets its reads took (no write, the same set of destinations and inputs, raw reads), so
    // if the stage moves, only offsets moved, and a channel none of whose reads took one that
    // moved since its record was built would read it again as it is.
    const auto& key = stageKeys[settledMixer];
    const auto sameBits = [] (double a, double b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };
    const bool offsetsOnly = MixQueue::rebuildsMovedChannelsOnly && SilenceShortcuts::enabled && rawEffective && key.writes == blockWrites
                             && key.numInputs == 2 && activeSetMovedAt <= key.ranAt && sameBits (key.inputs[0], (double) mix)
                             && sameBits (key.inputs[1], (double) reduction);
    // The channels keep their records while no parameter, the input mix or the plan moves.
    const bool moved = stageMoved (settledMixer, { mix, reduction });
    if (moved)
    {
        // The key's targets, cleared by the check: every channel's go into them, built or kept.
        uint64_t* const stageTargets = readTargets;
        for (int i = 0; i < StereoMixer::numChannels; ++i)
        {
            uint64_t (&targets)[2] = q.channelTargets[i];
            bool settled = offsetsOnly;
            for (int word = 0; word < 2 && settled; ++word)
                for (auto taken = targets[word]; taken != 0 && settled; taken &= taken - 1)
                    settled = offsetMovedAt[64 * word + __builtin_ctzll (taken)] <= q.channelBuiltAt[i];
            if (! settled)
            {
                targets[0] = targets[1] = 0;
                readTargets = targets;
                MixStage::buildChannel (*this, i, mix, reduction);
                q.channelBuiltAt[i] = blockCount;
            }
            stageTargets[0] |= targets[0];
            stageTargets[1] |= targets[1];
        }
        readTargets = stageTargets;
    }

    // The meters restart once their samples have been published.
    mixer.beginBlock (mixerChannels, moved, mixQueue.meteredSamples == 0);
    beginMixQueue();
}

// The sources the mix takes, side by side in lanes, from the queued rows of samples [first,
// count): eight samples' rows at a time where the build has wide vectors (sides 0 to 7, then 6 to
// 13, as two turns of eight), then four samples' rows in blocks of four sides (the last two sides
// one by one), then sample by sample.
ORVEL_WIDE_VECTORS void OrvelProcessor::MixStage::turnQueued (const float* queued, float* const* to, int first, int count) noexcept
{
    constexpr int sides = 2 * StereoMixer::numSources;
    int i = first;
    for (; i + 8 <= count; i += 8)
    {
        const float* const rows = queued + i * sides;
        turnEight<0, 0> (rows, to, i);
        // The second turn's first two sides are the first turn's last two.
        turnEight<sides - 8, 16 - sides> (rows, to, i);
    }
    for (; i + 4 <= count; i += 4)
    {
        const float* const row = queued + i * sides;
        for (int k = 0; k + 4 <= sides; k += 4)
        {
            const Float4 a = Vector4::load (row + k), b = Vector4::load (row + sides + k);
            const Float4 c = Vector4::load (row + 2 * sides + k), d = Vector4::load (row + 3 * sides + k);
            const Float4 ab01 = __builtin_shufflevector (a, b, 0, 4, 1, 5), ab23 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
            const Float4 cd01 = __builtin_shufflevector (c, d, 0, 4, 1, 5), cd23 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
            Vector4::store (to[k] + i, __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5));
            Vector4::store (to[k + 1] + i, __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7));
            Vector4::store (to[k + 2] + i, __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5));
            Vector4::store (to[k + 3] + i, __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7));
        }
        for (int k = sides / 4 * 4; k < sides; ++k)
            for (int j = 0; j < 4; ++j)
                to[k][i + j] = row[j * sides + k];
    }
    for (; i < count; ++i)
        for (int k = 0; k < sides; ++k)
            to[k][i] = queued[i * sides + k];
}

void OrvelProcessor::prepareMixQueue (int maximumBlockSize)
{
    auto& q = mixQueue;
    q.capacity = juce::jlimit (16, longestStretch, maximumBlockSize);
    q.lanes.assign ((size_t) numMixLanes * (size_t) q.capacity, 0.0f);
    for (int k = 0; k < 2 * StereoMixer::numSources; ++k)
        q.sourceLanes[k] = MixStage::lane (*this, laneSources + k);
    for (int k = 0; k < 6; ++k)
        q.sendLanes[k] = MixStage::lane (*this, laneSends + k);
    q.clock.assign ((size_t) q.capacity, 0.0);
    q.start = q.count = 0;
    q.sampleWise = true;
    q.meteredSamples = 0;
}

void OrvelProcessor::beginMixQueue() noexcept
{
    auto& q = mixQueue;
    q.start = q.count = 0;
    // A channel whose silence may turn this block is asked for it sample by sample.
    q.sampleWise = ! SilenceShortcuts::enabled || q.capacity == 0 || mixer.silenceMayChange();
}

// queueMix (inlined in the sample loop) writes each sample's sources at the start of its lanes.
static_assert (laneQueued == 0);

void OrvelProcessor::mixQueued (float* left, float* right)
{
    if (mixQueue.count > 0)
        MixStage::run (*this, left, right);
}

// L19-L25 for one sample, at once.
void OrvelProcessor::mixSample (const StereoMixer::Stereo (&sources)[StereoMixer::numSources], float* left, float* right, int n)
{
    // L19: the mixer, the send effects and the return.
    StereoMixer::Stereo mixed;
    if (block.mixRests && ! block.takeActive && isExactlyZero (sources, StereoMixer::numSources))
    {
        ++block.silentMixSamples;
    }
    else
    {
        restSilentMix();
        block.mixRests = false;
        mixed = mixAndReturn (sources);
    }

    // L20: the take's note ring.
    if (block.takeActive)
        takeNotesSample();

    // L21: master gain and soft clip.
    masterGain += (masterGainTarget - masterGain) * masterGainCoefficient;
    const StereoMixer::Stereo out = softClip (mixed.left * masterGain, mixed.right * masterGain);

    // L22: the take's audio ring (eight stems and the mix).
    if (block.takeActive)
        takeAudioSample (out);

    // L23: output.
    if (left != nullptr)
    {
        left[n] = out.left;
        right[n] = out.right;
    }
    block.outputPeakLeft = juce::jmax (block.outputPeakLeft, std::abs (out.left));
    block.outputPeakRight = juce::jmax (block.outputPeakRight, std::abs (out.right));

    // L24: resample capture of the input or the output.
    const auto& in = sources[4];
    if (block.capturing)
        resampleCaptureSample (in, out);

    // L25: scope and the input peak (the impact strength is raised by the collision engine).
    scope[scopeIndex % scopeSize].store (0.5f * (out.left + out.right), std::memory_order_relaxed);
    ++scopeIndex;
    block.inputPeak = juce::jmax (block.inputPeak, std::abs (in.left), std::abs (in.right));
}
