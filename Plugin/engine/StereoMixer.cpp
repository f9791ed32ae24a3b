#include "engine/StereoMixer.h"

#include "engine/FxMath.h"
#include "engine/SideSums.h"
#include "engine/Vector8.h"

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
    landedStrips = fadingStrips = 0;
    plan = {};
    channelsHeld = false;
    duck = duckTarget = 1.0f;
    gainSmoothing = FxMath::smoothing (0.020, sampleRate);
    panSendSmoothing = FxMath::smoothing (0.030, sampleRate);
    duckSmoothing = FxMath::smoothing (0.015, sampleRate);
}

namespace
{
// The decisions that follow a strip's states and its voice filter's fades. With every glide on
// its target and nothing moved, the others stay as they were: no value they read has changed
// (the high-pass's state is left alone wherever the decision that it is off is asked, which is
// only with the low-pass open).
template <typename Strip, typename Plan>
void decideStates (Strip& strip, const VoiceFilter& filter, uint32_t bit, uint32_t& resting, uint32_t& restingWithSends, Plan& plan) noexcept
{
    // The block plan follows the bypass; the rest bits are asked afresh by every block.
    const bool bypassed = filter.isBypassed();
    if (bypassed != strip.filterBypassed)
        plan.valid = false;
    strip.filterBypassed = bypassed;
    const bool rests = strip.glidesLanded && Vector4::anyNonzero ((Float4) ((Int4) strip.highpassState | (Int4) strip.lowpassState)) == 0
                       && filter.isAtRest();
    resting = rests ? resting | bit : resting & ~bit;
    restingWithSends = rests && strip.sendsLanded ? restingWithSends | bit : restingWithSends & ~bit;
}

// The two records ask for the same block: each field equal (a NaN never is, so it counts as moved).
bool sameChannel (const StereoMixer::Channel& a, const StereoMixer::Channel& b) noexcept
{
    return a.gain == b.gain && a.pan == b.pan && a.reverbSend == b.reverbSend && a.highpass == b.highpass && a.lowpass == b.lowpass
           && a.mute == b.mute && a.solo == b.solo && a.filter.mode == b.filter.mode && a.filter.cutoff == b.filter.cutoff
           && a.filter.resonance == b.filter.resonance && a.filter.drive == b.filter.drive && a.filter.mix == b.filter.mix
           && a.delaySend == b.delaySend && a.shimmerSend == b.shimmerSend && a.spaceSend == b.spaceSend;
}
}

void StereoMixer::beginBlock (const Channel (&blockChannels)[numChannels], bool channelsMoved, bool restartMeters) noexcept
{
    if (! blockSkips)
    {
        channelsMoved = true;
        channelsHeld = false;
    }

    // Channels that did not move leave the targets, the filters' settings and the solo where
    // they are: only the block's decisions and the meters start again.
    uint32_t moved = 0;  // one bit per channel whose record or target gain changed
    if (channelsMoved || ! channelsHeld)
    {
        anySolo = false;
        for (int c = 0; c < numChannels; ++c)
        {
            const Channel& blockChannel = blockChannels[c];
            if (! channelsHeld || ! sameChannel (blockChannel, channels[c]))
            {
                // A corner that did not move keeps its coefficient (preparation leaves both
                // matching the default channel).
                Strip& strip = strips[c];
                if (! blockSkips || ! (blockChannel.highpass == channels[c].highpass))
                    strip.highpassTarget = blockChannel.highpass <= 0.0f ? 0.0f : FxMath::onePole (blockChannel.highpass, sampleRate);
                if (! blockSkips || ! (blockChannel.lowpass == channels[c].lowpass))
                    strip.lowpassTarget = blockChannel.lowpass >= 19999.0f ? 1.0f : FxMath::onePole (blockChannel.lowpass, sampleRate);

                channels[c] = blockChannel;
                filters[c].setSettings (blockChannel.filter);  // clamps mode, cutoff, resonance, drive, mix
                moved |= 1u << c;
            }
            if (c != returnChannel && channels[c].solo)
                anySolo = true;
        }

        // Soloing the return fades every source out; other solos never silence the return.
        duckTarget = channels[returnChannel].solo ? 0.0f : 1.0f;
        for (int c = 0; c < numChannels; ++c)
        {
            const Channel& channel = channels[c];
            const bool silenced = channel.mute || (c != returnChannel && anySolo && ! channel.solo);
            const float targetGain = silenced ? 0.0f : channel.gain;
            if (! (targetGain == strips[c].targetGain))
                moved |= 1u << c;
            strips[c].targetGain = targetGain;
        }
        channelsHeld = true;
    }
    // A strip still resting since its last decision, whose record and target did not move since,
    // would decide the same again: nothing it reads has changed. One whose glides and sends had
    // all landed, with nothing moved, keeps every decision but those that follow its states.
    if (blockSkips && skipsHeldWork)
    {
        // Only the strips that moved or do not rest have anything to decide.
        for (uint32_t visit = (~resting | moved) & 0xffu; visit != 0; visit &= visit - 1)
        {
            const int c = __builtin_ctz (visit);
            if ((moved >> c & 1u) != 0 || (landedStrips >> c & 1u) == 0)
            {
                decideBlock (c);
                continue;
            }
            // Not resting and still holding a sound, with its voice filter bypassed (which a
            // block that moved nothing leaves bypassed): it would decide just as before.
            const Strip& strip = strips[c];
            if (strip.filterBypassed && Vector4::anyNonzero ((Float4) ((Int4) strip.highpassState | (Int4) strip.lowpassState)) != 0)
                continue;
            decideStates (strips[c], filters[c], 1u << c, resting, restingWithSends, plan);
        }
    }
    else
        for (int c = 0; c < numChannels; ++c)
        {
            if (! blockSkips)
                decideBlock (c);
            else if ((moved >> c & 1u) == 0 && strips[c].glidesLanded && strips[c].sendsLanded)
            {
                if ((resting >> c & 1u) == 0)
                    decideStates (strips[c], filters[c], 1u << c, resting, restingWithSends, plan);
            }
            else if ((resting >> c & 1u) == 0 || (moved >> c & 1u) != 0)
                decideBlock (c);
        }

    if (restartMeters)
    {
        std::fill (std::begin (peaks), std::end (peaks), 0.0f);
        std::fill (std::begin (sumSquares), std::end (sumSquares), 0.0);
    }
}

bool StereoMixer::restsThroughSilence (bool withSends) const noexcept
{
    const uint32_t skippable = withSends ? restingWithSends : resting;
    return (skippable & sourceBits) == sourceBits && isResting (returnChannel) && duck == duckTarget;
}

bool StereoMixer::silenceMayChange() const noexcept
{
    // Only a strip whose gain glides toward a silenced target can reach silence: one landed stays
    // where it is, and a target moves only with a new decision.
    if (skipsHeldWork)
    {
        for (uint32_t fading = fadingStrips; fading != 0; fading &= fading - 1)
            if (strips[__builtin_ctz (fading)].gain != 0.0f)
                return true;
        return false;
    }
    for (const auto& strip : strips)
        if (strip.targetGain == 0.0f && strip.gain != 0.0f)
            return true;
    return false;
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
    plan.valid = false;
    strip.gainLanded = strip.gain == strip.targetGain;
    strip.panLanded = strip.pan == channel.pan;
    strip.reverbSendLanded = c == returnChannel || strip.reverbSend == channel.reverbSend;
    strip.highpassLanded = strip.highpassCoefficient == strip.highpassTarget;
    strip.lowpassLanded = strip.lowpassCoefficient == strip.lowpassTarget;
    strip.glidesLanded = strip.gainLanded && strip.panLanded && strip.reverbSendLanded && strip.highpassLanded && strip.lowpassLanded;
    strip.balance = balanceOf (strip.pan);
    strip.sendsLanded = strip.layerSends[0] == channel.delaySend && strip.layerSends[1] == channel.shimmerSend
                        && strip.layerSends[2] == channel.spaceSend;
    const uint32_t bit = 1u << c;
    landedStrips = strip.glidesLanded && strip.sendsLanded ? landedStrips | bit : landedStrips & ~bit;
    fadingStrips = ! strip.gainLanded && strip.targetGain == 0.0f ? fadingStrips | bit : fadingStrips & ~bit;
    strip.echoSendGains = Float4 { strip.layerSends[0], strip.layerSends[0], strip.layerSends[1], strip.layerSends[1] };
    strip.spaceSendGains = Float4 { strip.layerSends[2], strip.layerSends[2], 0.0f, 0.0f };
    const bool highpassQuiet = Vector4::anyNonzero (strip.highpassState) == 0;
    strip.highpassOff = strip.highpassTarget == 0.0f && strip.highpassCoefficient == 0.0f && highpassQuiet;
    strip.lowpassOpen = strip.lowpassTarget == 1.0f && strip.lowpassCoefficient == 1.0f;
    decideStates (strip, filters[c], 1u << c, resting, restingWithSends, plan);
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

// |x| lane by lane, as std::abs: the sign bit cleared.
[[gnu::always_inline]] inline Float4 magnitude (Float4 x) noexcept { return (Float4) ((Int4) x & 0x7fffffff); }

// Lane by lane what std::max (a, b) gives: b where a < b, else a.
[[gnu::always_inline]] inline Float4 larger (Float4 a, Float4 b) noexcept
{
#if defined(__SSE__)
    // The processor's max is b > a ? b : a, lane by lane: a where they are equal or either is
    // a NaN, just as the select below, in one instruction.
    return __builtin_ia32_maxps (b, a);
#else
    const Int4 takeB = a < b;
    return (Float4) (((Int4) b & takeB) | ((Int4) a & ~takeB));
#endif
}

// `peak` raised by every lane of `peaks`, as std::max takes them one by one. Each lane was
// gathered from `peak` by the max above (so it holds a NaN only where `peak` is one, and then
// every lane does) and the rest are magnitudes: the largest is the same in any order.
[[gnu::always_inline]] inline float largestLane (float peak, Float4 peaks) noexcept
{
    const Float4 halves = larger (peaks, __builtin_shufflevector (peaks, peaks, 2, 3, 2, 3));
    return std::max (std::max (peak, halves[0]), halves[1]);
}

[[gnu::always_inline]] inline float largestLane (float peak, Float8 peaks) noexcept
{
    return largestLane (peak, larger (Vector8::low (peaks), Vector8::high (peaks)));
}

// The squares of `n` samples of both sides, (left² + right²) / 2 each in double, added in sample
// order. The terms are a loop kept rolled, which the compiler widens four lanes into doubles at
// once (written out, or as a conversion of the whole vector, it goes two lanes at a time).
template <int n, typename Lanes>
[[gnu::always_inline]] inline void addSquares (Lanes outLeft, Lanes outRight, double& squares) noexcept
{
    double terms[(unsigned) n];
#pragma GCC unroll 1
    for (int i = 0; i < n; ++i)
    {
        const double left = outLeft[i], right = outRight[i];
        terms[i] = (left * left + right * right) * 0.5;
    }
    for (int i = 0; i < n; ++i)
        squares += terms[i];
}

// The meters of four samples of both sides: the peak lane by lane (the largest of magnitudes,
// whatever order they come in), the squares of each sample added in sample order.
[[gnu::always_inline]] inline void meterFour (Float4 outLeft, Float4 outRight, Float4& peak4, double& squares) noexcept
{
    peak4 = larger (larger (peak4, magnitude (outLeft)), magnitude (outRight));
    addSquares<4> (outLeft, outRight, squares);
}

// meterFour over eight samples of both sides: the peak lane by lane (a < b ? b : a is the max
// above), the squares of the first four samples, then of the last four, in sample order.
[[gnu::always_inline]] inline void meterEight (Float8 outLeft, Float8 outRight, Float8& peak8, double& squares) noexcept
{
    const Float8 left8 = (Float8) ((Int8) outLeft & 0x7fffffff), right8 = (Float8) ((Int8) outRight & 0x7fffffff);
    peak8 = peak8 < left8 ? left8 : peak8;
    peak8 = peak8 < right8 ? right8 : peak8;
    addSquares<8> (outLeft, outRight, squares);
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

    // The first sample from `first` on (or `count`) that is not silence: four samples a test while
    // all of them are, then one by one.
    [[gnu::always_inline]] static int firstSound (const float* left, const float* right, int first, int count) noexcept
    {
        int i = first;
        for (; i + 4 <= count; i += 4)
            if (Vector4::anyNonzero ((Float4) ((Int4) Vector4::load (left + i) | (Int4) Vector4::load (right + i))) != 0)
                break;
        while (i < count && silentAt (left, right, i))
            ++i;
        return i;
    }

    // Every side of the sources in `which` (one bit per source) exactly 0 (either sign) through
    // `count` samples: eight samples of a side a step, all folded into one test.
    [[gnu::always_inline]] static bool allSilent (const float* const* sources, uint32_t which, int count) noexcept
    {
        Int8 bits {};
        const int whole = count / 8 * 8;
        for (; which != 0; which &= which - 1)
        {
            const int k = __builtin_ctz (which);
            const float* const xl = sources[2 * k];
            const float* const xr = sources[2 * k + 1];
            for (int i = 0; i < whole; i += 8)
                bits |= (Int8) Vector8::load (xl + i) | (Int8) Vector8::load (xr + i);
            for (int i = whole; i < count; ++i)
            {
                int32_t l, r;
                std::memcpy (&l, xl + i, sizeof (l));
                std::memcpy (&r, xr + i, sizeof (r));
                bits[0] |= l | r;
            }
        }
        bits &= 0x7fffffff;
        const Int4 folded = __builtin_shufflevector (bits, bits, 0, 1, 2, 3) | __builtin_shufflevector (bits, bits, 4, 5, 6, 7);
        return (folded[0] | folded[1] | folded[2] | folded[3]) == 0;
    }

    // A value of each sample of a stretch: one held for the stretch, or one per sample.
    struct Held
    {
        float value;
        [[gnu::always_inline]] Float8 eight (int) const noexcept { return Float8 {} + value; }
        Float4 four (int) const noexcept { return Vector4::splat (value); }
        float one (int) const noexcept { return value; }
    };

    struct Moving
    {
        const float* values;
        [[gnu::always_inline]] Float8 eight (int i) const noexcept { return Vector8::load (values + i); }
        Float4 four (int i) const noexcept { return Vector4::load (values + i); }
        float one (int i) const noexcept { return values[i]; }
    };

    // A glide's value at each sample of a stretch, stepped as the sample-wise mix steps it (not
    // at all once it landed before the block).
    [[gnu::always_inline]] static void glide (float& value, float target, float coefficient, bool landed, float* values, int n) noexcept
    {
        float v = value;
        if (landed)
        {
            std::fill (values, values + n, v);
            return;
        }
        for (int j = 0; j < n; ++j)
        {
            FxMath::follow (v, target, coefficient);
            values[j] = v;
        }
        value = v;
    }

    // filterInput over a stretch, the glides of the coefficients included.
    [[gnu::always_inline]] static void onePoles (StereoMixer& m, int c, const float* xl, const float* xr, float* yl, float* yr, int n) noexcept
    {
        Strip& strip = m.strips[c];
        if (strip.glidesLanded && strip.highpassOff && strip.lowpassOpen)
        {
            std::copy (xl, xl + n, yl);
            std::copy (xr, xr + n, yr);
            strip.lowpassState = toLanes ({ xl[n - 1], xr[n - 1] });
            return;
        }
        // The glide toward an off high-pass ends below highpassOff: coefficient and state 0 from
        // that sample on (asked only while some glide moves, as the sample-wise mix asks).
        const bool ending = ! strip.glidesLanded && strip.highpassTarget == 0.0f;
        if (strip.highpassLanded && strip.lowpassLanded)
        {
            // Landed corners keep their coefficients through the stretch.
            const float highpass = strip.highpassCoefficient, lowpass = strip.lowpassCoefficient;
            if (ending && highpass == 0.0f)
            {
                // An off high-pass whose glide has ended starts each sample at +0 and stays there
                // (+0 plus (x - 0) 0, a zero, is +0), so it takes nothing from the input (x - +0
                // is x): only the low-pass runs, open or not.
                Float4 lowState = strip.lowpassState;
                for (int j = 0; j < n; ++j)
                {
                    const Float4 x { xl[j], xr[j], 0.0f, 0.0f };
                    lowState = Vector4::flush (lowState + (x - lowState) * lowpass);
                    yl[j] = lowState[0];
                    yr[j] = lowState[1];
                }
                strip.highpassState = Float4 {};
                strip.lowpassState = lowState;
                return;
            }
            if (! ending)
            {
                const Float4 corners { lowpass, lowpass, highpass, highpass };
                pairedOnePoles (strip, xl, xr, yl, yr, n, highpass, lowpass, [corners] (int) { return corners; });
                return;
            }
        }
        alignas (16) float highpass[64], lowpass[64];
        glide (strip.highpassCoefficient, strip.highpassTarget, coefficientGlide, strip.highpassLanded, highpass, n);
        glide (strip.lowpassCoefficient, strip.lowpassTarget, coefficientGlide, strip.lowpassLanded, lowpass, n);
        if (ending)
        {
            for (int j = 0; j < n; ++j)
                if (highpass[j] < highpassOff)
                    highpass[j] = 0.0f;
            if (strip.highpassCoefficient < highpassOff)
                strip.highpassCoefficient = 0.0f;
            Float4 highState = strip.highpassState, lowState = strip.lowpassState;
            for (int j = 0; j < n; ++j)
            {
                const Float4 x { xl[j], xr[j], 0.0f, 0.0f };
                if (highpass[j] == 0.0f)
                    highState = Float4 {};
                highState = Vector4::flush (highState + (x - highState) * highpass[j]);
                lowState = Vector4::flush (lowState + ((x - highState) - lowState) * lowpass[j]);
                yl[j] = lowState[0];
                yr[j] = lowState[1];
            }
            strip.highpassState = highState;
            strip.lowpassState = lowState;
            return;
        }
        pairedOnePoles (strip, xl, xr, yl, yr, n, highpass[0], lowpass[n - 1],
                        [&highpass, &lowpass] (int j) { return Float4 { lowpass[j], lowpass[j], highpass[j + 1], highpass[j + 1] }; });
    }

    // The low-pass of sample j (which takes the high-pass of j) and the high-pass of sample j + 1
    // in one vector: the low-pass in lanes 0 and 1, the high-pass in 2 and 3. Both are
    // state + ((u - v) - state) c, the low-pass's with u its input and v the high-pass of that
    // sample, the high-pass's with u its input and v 0 (x - 0 is x, bit for bit): u is samples j
    // and j + 1 of the input side by side, one load of its pairs. `corners (j)` gives the
    // coefficients of step j: the low-pass's of j, the high-pass's of j + 1.
    template <typename Corners>
    [[gnu::always_inline]] static void pairedOnePoles (Strip& strip, const float* xl, const float* xr, float* yl, float* yr, int n, float firstHighpass,
                                                       float lastLowpass, Corners corners) noexcept
    {
        alignas (16) float pairs[2 * Stretch::length];
        interleave (xl, xr, pairs, n);
        Float4 highState = strip.highpassState, lowState = strip.lowpassState;
        highState = Vector4::flush (highState + (Float4 { xl[0], xr[0], 0.0f, 0.0f } - highState) * firstHighpass);
        Float4 both = __builtin_shufflevector (lowState, highState, 0, 1, 4, 5);
        const int last = n - 1;
        for (int j = 0; j < last; ++j)
        {
            const Float4 u = Vector4::load (pairs + 2 * j);
            const Float4 v = __builtin_shufflevector (both, Float4 {}, 2, 3, 4, 5);
            both = Vector4::flush (both + ((u - v) - both) * corners (j));
            yl[j] = both[0];
            yr[j] = both[1];
        }
        lowState = firstPair (both);
        highState = __builtin_shufflevector (both, Float4 {}, 2, 3, 4, 5);
        const Float4 x { xl[n - 1], xr[n - 1], 0.0f, 0.0f };
        lowState = Vector4::flush (lowState + ((x - highState) - lowState) * lastLowpass);
        yl[n - 1] = lowState[0];
        yr[n - 1] = lowState[1];
        strip.highpassState = highState;
        strip.lowpassState = lowState;
    }

    // Lanes 0 and 1 of `v`, lanes 2 and 3 zeros: masked, as the shuffle's zero extension may be
    // given an encoding some tools cannot run.
    [[gnu::always_inline]] static Float4 firstPair (Float4 v) noexcept { return (Float4) ((Int4) v & Int4 { -1, -1, 0, 0 }); }

    // The two sides of `n` samples (at most a stretch) side by side, each sample's left then its
    // right: four floats from sample j's pair on are samples j and j + 1.
    [[gnu::always_inline]] static void interleave (const float* xl, const float* xr, float* pairs, int n) noexcept
    {
        int i = 0;
        for (; i + 8 <= n; i += 8)
        {
            const Float8 l = Vector8::load (xl + i), r = Vector8::load (xr + i);
            Vector8::store (pairs + 2 * i, __builtin_shufflevector (l, r, 0, 8, 1, 9, 2, 10, 3, 11));
            Vector8::store (pairs + 2 * i + 8, __builtin_shufflevector (l, r, 4, 12, 5, 13, 6, 14, 7, 15));
        }
        for (; i < n; ++i)
        {
            pairs[2 * i] = xl[i];
            pairs[2 * i + 1] = xr[i];
        }
    }

    // Balance, gain, duck, meters, the reverb bus and the layer sends of `n` samples of a strip's
    // channel signal `yl`, `yr`, added into the sums from index `at`. Four samples of a side per
    // vector, each lane the scalar expression of its sample; the peak takes the larger of each
    // lane's, which is the larger of them all, and the squares add in sample order. The first
    // strip of the block writes 0 + its values where the others add theirs (the sums need no
    // clearing first).
    template <bool first, typename Value, bool ducks = true>
    [[gnu::always_inline]] static void emit (const float* yl, const float* yr, int n, int at, Value balanceLeft, Value balanceRight, Value gain,
                                             Value send, const Value (&layerSends)[3], float duck, float& peak, double& squares, float* dryLeft,
                                             float* dryRight, float* busLeft, float* busRight, float* const* sends) noexcept
    {
        const auto into = [] (float* to, Float4 x)
        {
            Vector4::store (to, (first ? Float4 {} : Vector4::load (to)) + x);
        };
        const auto intoOne = [] (float& to, float x) { to = (first ? 0.0f : to) + x; };
        const auto intoEight = [] (float* to, Float8 x)
        {
            Vector8::store (to, (first ? Float8 {} : Vector8::load (to)) + x);
        };
        int i = 0;
        // Eight samples of a side a step while they last, then four, then one by one.
        if (n >= 8)
        {
            const Float8 duck8 = Float8 {} + duck;
            Float8 peak8 = Float8 {} + peak;
            for (; i + 8 <= n; i += 8)
            {
                const Float8 preLeft = balanceLeft.eight (i) * Vector8::load (yl + i) * gain.eight (i);
                const Float8 preRight = balanceRight.eight (i) * Vector8::load (yr + i) * gain.eight (i);
                const Float8 outLeft = ducks ? preLeft * duck8 : preLeft;
                const Float8 outRight = ducks ? preRight * duck8 : preRight;
                meterEight (outLeft, outRight, peak8, squares);
                const int o = at + i;
                intoEight (busLeft + o, preLeft * send.eight (i));
                intoEight (busRight + o, preRight * send.eight (i));
                if (sends != nullptr)
                    for (int k = 0; k < 3; ++k)
                    {
                        intoEight (sends[2 * k] + o, preLeft * layerSends[k].eight (i));
                        intoEight (sends[2 * k + 1] + o, preRight * layerSends[k].eight (i));
                    }
                intoEight (dryLeft + o, outLeft);
                intoEight (dryRight + o, outRight);
            }
            peak = largestLane (peak, peak8);
        }
        if (i + 4 <= n)
        {
            const Float4 duck4 = Vector4::splat (duck);
            Float4 peak4 = Vector4::splat (peak);
            do
            {
                const Float4 preLeft = balanceLeft.four (i) * Vector4::load (yl + i) * gain.four (i);
                const Float4 preRight = balanceRight.four (i) * Vector4::load (yr + i) * gain.four (i);
                const Float4 outLeft = ducks ? preLeft * duck4 : preLeft;
                const Float4 outRight = ducks ? preRight * duck4 : preRight;
                meterFour (outLeft, outRight, peak4, squares);
                const int o = at + i;
                into (busLeft + o, preLeft * send.four (i));
                into (busRight + o, preRight * send.four (i));
                if (sends != nullptr)
                    for (int k = 0; k < 3; ++k)
                    {
                        into (sends[2 * k] + o, preLeft * layerSends[k].four (i));
                        into (sends[2 * k + 1] + o, preRight * layerSends[k].four (i));
                    }
                into (dryLeft + o, outLeft);
                into (dryRight + o, outRight);
                i += 4;
            } while (i + 4 <= n);
            peak = largestLane (peak, peak4);
        }
        for (; i < n; ++i)
        {
            const float preLeft = balanceLeft.one (i) * yl[i] * gain.one (i);
            const float preRight = balanceRight.one (i) * yr[i] * gain.one (i);
            const float outLeft = ducks ? preLeft * duck : preLeft;
            const float outRight = ducks ? preRight * duck : preRight;
            peak = std::max ({ peak, std::abs (outLeft), std::abs (outRight) });
            squares += ((double) outLeft * outLeft + (double) outRight * outRight) * 0.5;
            const int o = at + i;
            intoOne (busLeft[o], preLeft * send.one (i));
            intoOne (busRight[o], preRight * send.one (i));
            if (sends != nullptr)
                for (int k = 0; k < 3; ++k)
                {
                    intoOne (sends[2 * k][o], preLeft * layerSends[k].one (i));
                    intoOne (sends[2 * k + 1][o], preRight * layerSends[k].one (i));
                }
            intoOne (dryLeft[o], outLeft);
            intoOne (dryRight[o], outRight);
        }
    }

    // emit, with what a block holds left out: layer sends held at 0 add zeros, which leave every
    // sum as it is (a sum starts at +0 and never becomes -0), so the first strip writes its +0s
    // and the others add nothing; a duck held at 1 leaves each sample as it is.
    template <bool first, typename Value>
    [[gnu::always_inline]] static void emitHeld (const float* yl, const float* yr, int n, int at, Value balanceLeft, Value balanceRight, Value gain,
                                                 Value send, const Value (&layerSends)[3], float duck, float& peak, double& squares, float* dryLeft,
                                                 float* dryRight, float* busLeft, float* busRight, float* const* sends) noexcept
    {
        if (skipsHeldWork && sends != nullptr && isZero (layerSends[0]) && isZero (layerSends[1]) && isZero (layerSends[2]))
        {
            if (first)
                for (int k = 0; k < 6; ++k)
                    std::fill (sends[k] + at, sends[k] + at + n, 0.0f);
            sends = nullptr;
        }
        if (skipsHeldWork && duck == 1.0f)
            emit<first, Value, false> (yl, yr, n, at, balanceLeft, balanceRight, gain, send, layerSends, duck, peak, squares, dryLeft, dryRight, busLeft,
                                       busRight, sends);
        else
            emit<first, Value, true> (yl, yr, n, at, balanceLeft, balanceRight, gain, send, layerSends, duck, peak, squares, dryLeft, dryRight, busLeft,
                                      busRight, sends);
    }

    static bool isZero (Held v) noexcept { return v.value == 0.0f; }
    static bool isZero (Moving) noexcept { return false; }

    // A stretch of a strip: its channel signal ahead of the voice filter, and the values of its
    // glides at each sample (landed glides hold theirs, so those are not kept).
    struct Stretch
    {
        static constexpr int length = 64;
        alignas (16) float yl[length], yr[length], gains[length], balanceLeft[length], balanceRight[length], reverbSends[length];
        alignas (16) float layerSends[3][length];
    };

    static bool heldThrough (const Strip& strip, float* const* sends) noexcept { return strip.glidesLanded && (sends == nullptr || strip.sendsLanded); }

    // The glides and both one-poles of samples [start, start + n) of strip c: the voice filter's
    // input in s.yl and s.yr.
    [[gnu::always_inline]] static void stretchIn (StereoMixer& m, int c, const float* xl, const float* xr, int start, int n, float* const* sends,
                                                  Stretch& s) noexcept
    {
        glidesIn (m, c, n, sends, s);
        onePoles (m, c, xl + start, xr + start, s.yl, s.yr, n);
    }

    // The glides of a stretch of strip c: stretchIn without its one-poles.
    [[gnu::always_inline]] static void glidesIn (StereoMixer& m, int c, int n, float* const* sends, Stretch& s) noexcept
    {
        Strip& strip = m.strips[c];
        const Channel& channel = m.channels[c];
        if (! heldThrough (strip, sends))
        {
            glide (strip.gain, strip.targetGain, m.gainSmoothing, strip.gainLanded, s.gains, n);
            if (strip.panLanded)
            {
                std::fill (s.balanceLeft, s.balanceLeft + n, strip.balance[0]);
                std::fill (s.balanceRight, s.balanceRight + n, strip.balance[1]);
            }
            else
                for (int j = 0; j < n; ++j)
                {
                    FxMath::follow (strip.pan, channel.pan, m.panSendSmoothing);
                    strip.balance = balanceOf (strip.pan);
                    s.balanceLeft[j] = strip.balance[0];
                    s.balanceRight[j] = strip.balance[1];
                }
            glide (strip.reverbSend, channel.reverbSend, m.panSendSmoothing, strip.reverbSendLanded, s.reverbSends, n);
            const float layerTargets[3] = { channel.delaySend, channel.shimmerSend, channel.spaceSend };
            for (int k = 0; k < 3; ++k)
                glide (strip.layerSends[k], layerTargets[k], m.panSendSmoothing, sends == nullptr || strip.sendsLanded, s.layerSends[k], n);
        }
    }

    // Both one-poles run on corners that hold through the stretch, neither passing its samples
    // through nor ending a glide: onePoles takes pairedOnePoles with the held corners.
    static bool heldCorners (const Strip& strip) noexcept
    {
        return ! (strip.glidesLanded && strip.highpassOff && strip.lowpassOpen) && strip.highpassLanded && strip.lowpassLanded
               && ! (! strip.glidesLanded && strip.highpassTarget == 0.0f);
    }

    // pairedOnePoles with held corners on two strips at once: strip a in lanes 0 to 3 of each
    // vector, strip b in lanes 4 to 7, each lane the operations its own strip's vector gives it.
    [[gnu::always_inline]] static void heldOnePolesTogether (Strip& a, Strip& b, const float* xla, const float* xra, const float* xlb, const float* xrb,
                                                             float* yla, float* yra, float* ylb, float* yrb, int n) noexcept
    {
        alignas (16) float pairsA[2 * Stretch::length], pairsB[2 * Stretch::length];
        interleave (xla, xra, pairsA, n);
        interleave (xlb, xrb, pairsB, n);
        const float highA = a.highpassCoefficient, lowA = a.lowpassCoefficient, highB = b.highpassCoefficient, lowB = b.lowpassCoefficient;
        const Float4 highStateA = Vector4::flush (a.highpassState + (Float4 { xla[0], xra[0], 0.0f, 0.0f } - a.highpassState) * highA);
        const Float4 highStateB = Vector4::flush (b.highpassState + (Float4 { xlb[0], xrb[0], 0.0f, 0.0f } - b.highpassState) * highB);
        Float8 both = Vector8::join (__builtin_shufflevector (a.lowpassState, highStateA, 0, 1, 4, 5),
                                     __builtin_shufflevector (b.lowpassState, highStateB, 0, 1, 4, 5));
        const Float8 corners { lowA, lowA, highA, highA, lowB, lowB, highB, highB };
        const int last = n - 1;
        for (int j = 0; j < last; ++j)
        {
            const Float8 u = Vector8::join (Vector4::load (pairsA + 2 * j), Vector4::load (pairsB + 2 * j));
            const Float8 v = __builtin_shufflevector (both, Float8 {}, 2, 3, 8, 9, 6, 7, 12, 13);
            both = Vector8::flush (both + ((u - v) - both) * corners);
            yla[j] = both[0];
            yra[j] = both[1];
            ylb[j] = both[4];
            yrb[j] = both[5];
        }
        const auto finish = [n] (Strip& strip, Float4 both4, const float* xl, const float* xr, float low, float* yl, float* yr)
        {
            const Float4 highState = __builtin_shufflevector (both4, Float4 {}, 2, 3, 4, 5);
            Float4 lowState = firstPair (both4);
            const Float4 x { xl[n - 1], xr[n - 1], 0.0f, 0.0f };
            lowState = Vector4::flush (lowState + ((x - highState) - lowState) * low);
            yl[n - 1] = lowState[0];
            yr[n - 1] = lowState[1];
            strip.highpassState = highState;
            strip.lowpassState = lowState;
        };
        finish (a, Vector8::low (both), xla, xra, lowA, yla, yra);
        finish (b, Vector8::high (both), xlb, xrb, lowB, ylb, yrb);
    }

    // Balance, gain, meters and sends of a stretch whose voice filter has run.
    template <bool writes = false>
    [[gnu::always_inline]] static void stretchOut (StereoMixer& m, int c, int start, int n, float* const* sends, const Stretch& s, float& peak,
                                                   double& squares, float* dryLeft, float* dryRight, float* busLeft, float* busRight) noexcept
    {
        const Strip& strip = m.strips[c];
        if (heldThrough (strip, sends))
        {
            const Held heldSends[3] = { { strip.layerSends[0] }, { strip.layerSends[1] }, { strip.layerSends[2] } };
            emitHeld<writes> (s.yl, s.yr, n, start, Held { strip.balance[0] }, Held { strip.balance[1] }, Held { strip.gain }, Held { strip.reverbSend }, heldSends,
                  m.duck, peak, squares, dryLeft, dryRight, busLeft, busRight, sends);
            return;
        }
        const Moving movingLayerSends[3] = { { s.layerSends[0] }, { s.layerSends[1] }, { s.layerSends[2] } };
        emitHeld<writes> (s.yl, s.yr, n, start, Moving { s.balanceLeft }, Moving { s.balanceRight }, Moving { s.gains }, Moving { s.reverbSends },
              movingLayerSends, m.duck, peak, squares, dryLeft, dryRight, busLeft, busRight, sends);
    }

    // After a strip's last stretch of the block.
    static void stretchesDone (Strip& strip, float* const* sends) noexcept
    {
        if (sends != nullptr)
        {
            strip.echoSendGains = Float4 { strip.layerSends[0], strip.layerSends[0], strip.layerSends[1], strip.layerSends[1] };
            strip.spaceSendGains = Float4 { strip.layerSends[2], strip.layerSends[2], 0.0f, 0.0f };
        }
    }

    // Both one-poles pass the samples, the voice filter is bypassed and nothing glides.
    static bool plain (const Strip& strip, float* const* sends) noexcept
    {
        return heldThrough (strip, sends) && strip.highpassOff && strip.lowpassOpen && strip.filterBypassed;
    }

    // The samples of strip c from `first` on, all of which it plays; `writes` for the block's
    // first strip, which plays every sample. `isPlain` is what plain gives for the strip.
    template <bool writes = false>
    [[gnu::always_inline]] static inline void playStrip (StereoMixer& m, int c, bool isPlain, const float* xl, const float* xr, int first, int count,
                                                         float* dryLeft, float* dryRight, float* busLeft, float* busRight, float* const* sends) noexcept
    {
        Strip& strip = m.strips[c];
        const float duck = m.duck;
        float peak = m.peaks[c];
        double squares = m.sumSquares[c];

        if (isPlain)
        {
            // Both one-poles pass the samples and nothing glides: the strip is its balance and
            // gain. The open low-pass follows the input, so it holds the stretch's last sample.
            const Held gain { strip.gain }, balanceLeft { strip.balance[0] }, balanceRight { strip.balance[1] }, send { strip.reverbSend };
            const Held layerSends[3] = { { strip.layerSends[0] }, { strip.layerSends[1] }, { strip.layerSends[2] } };
            emitHeld<writes> (xl + first, xr + first, count - first, first, balanceLeft, balanceRight, gain, send, layerSends, duck, peak, squares, dryLeft,
                  dryRight, busLeft, busRight, sends);
            strip.lowpassState = toLanes ({ xl[count - 1], xr[count - 1] });
        }
        else
        {
            // A stretch at a time, each step over the whole stretch before the next: the glides
            // (each on its own, with the value of every sample kept), the one-poles, the voice
            // filter, then balance, gain, meters and sends. Every sample gets the arithmetic of
            // the sample-wise mix; the steps' states are apart, so the order does not show.
            Stretch s;
            for (int start = first; start < count; start += Stretch::length)
            {
                const int n = std::min (Stretch::length, count - start);
                stretchIn (m, c, xl, xr, start, n, sends, s);
                if (! strip.filterBypassed)
                    m.filters[c].process (s.yl, s.yr, n);
                stretchOut<writes> (m, c, start, n, sends, s, peak, squares, dryLeft, dryRight, busLeft, busRight);
            }
            stretchesDone (strip, sends);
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

    // The resting strips, asked together whether any of them is fed a sound this block: the
    // silent layers' sources are exact zeros, so usually none is, and one pass over all of them
    // spares a search of each.
    const uint32_t restingBits = sends == nullptr ? resting : restingWithSends;
    uint32_t quiet = 0;  // source strips that rest and are fed silence throughout the block
    if (skipsHeldWork)
    {
        // Source k plays on channel k below the return, on channel k + 1 above it.
        static_assert (returnChannel == 5 && numChannels == 8);
        const uint32_t candidates = (restingBits & 0x1fu) | (restingBits >> 1 & 0x60u);
        if (__builtin_popcount (candidates) >= 2 && BlockKernel::allSilent (sources, candidates, numSamples))
            quiet = candidates;
    }

    // Which strips play, from which sample; those with a voice filter that start with the block
    // may run their filters together. Strips whose one-poles hold their corners run them two
    // strips a vector; with their voice filters run together, a stretch at a time like them.
    int firsts[numSources] {};
    uint32_t plays = 0, filtered = 0, plainStrips = 0, paired = 0;
    int numFiltered = 0, numPaired = 0;
    if (carriesPlan)
    {
        // What follows from the strips' decisions holds until one changes; only where each
        // resting strip first sounds is the block's own.
        const bool withSends = sends != nullptr;
        if (! plan.valid || plan.withSends != withSends)
        {
            plan = {};
            plan.valid = true;
            plan.withSends = withSends;
            for (int k = 0; k < numSources; ++k)
            {
                const Strip& strip = strips[sourceChannels[k]];
                const uint32_t bit = 1u << k;
                const bool plain = BlockKernel::plain (strip, sends);
                plan.plain |= plain ? bit : 0u;
                plan.silentPlain |= strip.targetGain == 0.0f && plain ? bit : 0u;
                plan.filtered |= strip.filterBypassed ? 0u : bit;
                plan.heldCorners |= ! plain && BlockKernel::heldCorners (strip) ? bit : 0u;
            }
        }
        // Source k plays on channel k below the return, on channel k + 1 above it.
        const auto channelBits = [] (uint32_t sourceBits) { return (sourceBits & 0x1fu) | (sourceBits & 0x60u) << 1; };
        uint32_t sounding = ~quiet & ((1u << numSources) - 1);
        uint32_t late = 0;  // resting strips that first sound after the block's start
        for (uint32_t visit = sounding & ((restingBits & 0x1fu) | (restingBits >> 1 & 0x60u)); visit != 0; visit &= visit - 1)
        {
            const int k = __builtin_ctz (visit);
            const int first = BlockKernel::firstSound (sources[2 * k], sources[2 * k + 1], 0, numSamples);
            if (first == numSamples)
                sounding &= ~(1u << k);
            else if (first != 0)
            {
                late |= 1u << k;
                firsts[k] = first;
            }
        }
        resting &= ~channelBits (sounding);
        restingWithSends &= ~channelBits (sounding);

        // A strip landed at gain 0 with both one-poles out of the way and the voice filter
        // bypassed gives exact zeros; its open low-pass still follows the input.
        for (uint32_t silent = sounding & plan.silentPlain; silent != 0; silent &= silent - 1)
        {
            const int k = __builtin_ctz (silent);
            strips[sourceChannels[k]].lowpassState = toLanes ({ sources[2 * k][numSamples - 1], sources[2 * k + 1][numSamples - 1] });
        }
        plays = sounding & ~plan.silentPlain;
        plainStrips = plan.plain;
        filtered = plays & ~late & plan.filtered;
        numFiltered = __builtin_popcount (filtered);
        paired = skipsHeldWork ? plays & ~late & plan.heldCorners : 0u;
        numPaired = __builtin_popcount (paired);
    }
    else
        for (uint32_t visit = ~quiet & ((1u << numSources) - 1); visit != 0; visit &= visit - 1)
        {
            const int k = __builtin_ctz (visit);
            const int c = sourceChannels[k];
            const float* const xl = sources[2 * k];
            const float* const xr = sources[2 * k + 1];
            const uint32_t bit = 1u << c;

            // A resting strip fed silence gives silence and stays as it is, up to its first sound.
            int first = 0;
            if ((restingBits & bit) != 0)
            {
                first = BlockKernel::firstSound (xl, xr, 0, numSamples);
                if (first == numSamples)
                    continue;
            }
            resting &= ~bit;
            restingWithSends &= ~bit;

            Strip& strip = strips[c];
            const bool plain = BlockKernel::plain (strip, sends);
            if (strip.targetGain == 0.0f && plain)
            {
                strip.lowpassState = toLanes ({ xl[numSamples - 1], xr[numSamples - 1] });
                continue;
            }
            firsts[k] = first;
            plays |= 1u << k;
            plainStrips |= plain ? 1u << k : 0u;
            if (first == 0 && ! strip.filterBypassed)
            {
                filtered |= 1u << k;
                ++numFiltered;
            }
            if (skipsHeldWork && first == 0 && ! plain && BlockKernel::heldCorners (strip))
            {
                paired |= 1u << k;
                ++numPaired;
            }
        }
    const bool filtersJoin = filtersTogether && numFiltered >= 3;
    if (numPaired < 2)
        paired = 0;
    const uint32_t staged = (filtersJoin ? filtered : 0u) | paired;

    // The sums start at 0: written by the first strip that plays, if it plays every sample.
    const int firstStrip = plays != 0 ? __builtin_ctz (plays) : numSources;
    const bool firstWrites = firstStrip < numSources && firsts[firstStrip] == 0 && staged == 0;
    if (! firstWrites)
    {
        std::fill (dryLeft, dryLeft + numSamples, 0.0f);
        std::fill (dryRight, dryRight + numSamples, 0.0f);
        std::fill (busLeft, busLeft + numSamples, 0.0f);
        std::fill (busRight, busRight + numSamples, 0.0f);
        if (sends != nullptr)
            for (int k = 0; k < 6; ++k)
                std::fill (sends[k], sends[k] + numSamples, 0.0f);
    }

    if (staged == 0)
    {
        for (uint32_t playing = plays; playing != 0; playing &= playing - 1)
        {
            const int k = __builtin_ctz (playing);
            if (k == firstStrip && firstWrites)
                BlockKernel::playStrip<true> (*this, sourceChannels[k], (plainStrips >> k & 1u) != 0, sources[2 * k], sources[2 * k + 1], 0, numSamples, dryLeft, dryRight, busLeft,
                                              busRight, sends);
            else
                BlockKernel::playStrip (*this, sourceChannels[k], (plainStrips >> k & 1u) != 0, sources[2 * k], sources[2 * k + 1], firsts[k], numSamples, dryLeft, dryRight, busLeft,
                                        busRight, sends);
        }
        return;
    }

    // A stretch at a time, every strip in order (each sample's sums keep the strips' order): the
    // staged strips' inputs first (paired one-poles two at a time), their voice filters (together
    // where they join), then each strip's output.
    BlockKernel::Stretch stretches[numSources];
    VoiceFilter* together[numSources];
    float* togetherLeft[numSources];
    float* togetherRight[numSources];
    for (int start = 0; start < numSamples; start += BlockKernel::Stretch::length)
    {
        const int n = std::min (BlockKernel::Stretch::length, numSamples - start);
        int count = 0;
        int waiting = -1;  // a paired strip whose partner is still to come
        for (uint32_t left = staged; left != 0; left &= left - 1)
        {
            const int k = __builtin_ctz (left);
            const int c = sourceChannels[k];
            const float* const xl = sources[2 * k] + start;
            const float* const xr = sources[2 * k + 1] + start;
            BlockKernel::Stretch& s = stretches[k];
            BlockKernel::glidesIn (*this, c, n, sends, s);
            if ((paired >> k & 1u) == 0)
                BlockKernel::onePoles (*this, c, xl, xr, s.yl, s.yr, n);
            else if (waiting < 0)
                waiting = k;
            else
            {
                BlockKernel::Stretch& w = stretches[waiting];
                BlockKernel::heldOnePolesTogether (strips[sourceChannels[waiting]], strips[c], sources[2 * waiting] + start,
                                                   sources[2 * waiting + 1] + start, xl, xr, w.yl, w.yr, s.yl, s.yr, n);
                waiting = -1;
            }
            if ((filtered >> k & 1u) != 0)
            {
                together[count] = &filters[c];
                togetherLeft[count] = s.yl;
                togetherRight[count] = s.yr;
                ++count;
            }
        }
        if (waiting >= 0)
            BlockKernel::onePoles (*this, sourceChannels[waiting], sources[2 * waiting] + start, sources[2 * waiting + 1] + start, stretches[waiting].yl,
                                   stretches[waiting].yr, n);
        if (filtersJoin)
            VoiceFilter::processTogether (together, togetherLeft, togetherRight, count, n);
        else
            for (int f = 0; f < count; ++f)
                together[f]->process (togetherLeft[f], togetherRight[f], n);
        for (uint32_t out = staged | plays; out != 0; out &= out - 1)
        {
            const int k = __builtin_ctz (out);
            const int c = sourceChannels[k];
            if ((staged >> k & 1u) != 0)
                BlockKernel::stretchOut (*this, c, start, n, sends, stretches[k], peaks[c], sumSquares[c], dryLeft, dryRight, busLeft, busRight);
            else if (firsts[k] < start + n)
                BlockKernel::playStrip (*this, c, (plainStrips >> k & 1u) != 0, sources[2 * k], sources[2 * k + 1], std::max (firsts[k], start), start + n, dryLeft, dryRight, busLeft,
                                        busRight, sends);
        }
    }
    for (uint32_t left = staged; left != 0; left &= left - 1)
        BlockKernel::stretchesDone (strips[sourceChannels[__builtin_ctz (left)]], sends);
}

ORVEL_WIDE_VECTORS void StereoMixer::mixReturnBlock (float* left, float* right, int numSamples, float* mixLeft, float* mixRight) noexcept
{
    const bool mixes = mixLeft != nullptr;
    const uint32_t bit = 1u << returnChannel;
    int first = 0;
    if ((resting & bit) != 0)
    {
        first = BlockKernel::firstSound (left, right, 0, numSamples);
        std::fill (left, left + first, 0.0f);
        std::fill (right, right + first, 0.0f);
        if (mixes)
            side_sums::addSides (mixLeft, mixRight, mixLeft, mixRight, left, right, first);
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
        // Eight, then four samples of a side a step, each lane the scalar expression.
        int i = first;
        if (i + 8 <= numSamples)
        {
            Float8 peak8 = Float8 {} + peak;
            const Float8 balanceLeft8 = Float8 {} + balanceLeft, balanceRight8 = Float8 {} + balanceRight, gain8 = Float8 {} + gain;
            for (; i + 8 <= numSamples; i += 8)
            {
                const Float8 outLeft = balanceLeft8 * Vector8::load (left + i) * gain8;
                const Float8 outRight = balanceRight8 * Vector8::load (right + i) * gain8;
                meterEight (outLeft, outRight, peak8, squares);
                Vector8::store (left + i, outLeft);
                Vector8::store (right + i, outRight);
                if (mixes)
                {
                    Vector8::store (mixLeft + i, Vector8::load (mixLeft + i) + outLeft);
                    Vector8::store (mixRight + i, Vector8::load (mixRight + i) + outRight);
                }
            }
            peak = largestLane (peak, peak8);
        }
        if (i + 4 <= numSamples)
        {
            Float4 peak4 = Vector4::splat (peak);
            const Float4 balanceLeft4 = Vector4::splat (balanceLeft), balanceRight4 = Vector4::splat (balanceRight), gain4 = Vector4::splat (gain);
            do
            {
                const Float4 outLeft = balanceLeft4 * Vector4::load (left + i) * gain4;
                const Float4 outRight = balanceRight4 * Vector4::load (right + i) * gain4;
                meterFour (outLeft, outRight, peak4, squares);
                Vector4::store (left + i, outLeft);
                Vector4::store (right + i, outRight);
                if (mixes)
                {
                    Vector4::store (mixLeft + i, Vector4::load (mixLeft + i) + outLeft);
                    Vector4::store (mixRight + i, Vector4::load (mixRight + i) + outRight);
                }
                i += 4;
            } while (i + 4 <= numSamples);
            peak = largestLane (peak, peak4);
        }
        for (; i < numSamples; ++i)
        {
            const float outLeft = balanceLeft * left[i] * gain;
            const float outRight = balanceRight * right[i] * gain;
            peak = std::max ({ peak, std::abs (outLeft), std::abs (outRight) });
            squares += ((double) outLeft * outLeft + (double) outRight * outRight) * 0.5;
            left[i] = outLeft;
            right[i] = outRight;
            if (mixes)
            {
                mixLeft[i] = mixLeft[i] + outLeft;
                mixRight[i] = mixRight[i] + outRight;
            }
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
    if (mixes)
        side_sums::addSides (mixLeft + first, mixRight + first, mixLeft + first, mixRight + first, left + first, right + first,
                             numSamples - first);
    peaks[returnChannel] = peak;
    sumSquares[returnChannel] = squares;
}
