// Eight-channel stereo mixer: seven sources and the effects return, each with gain, balance
// pan, mute and solo, one-pole high- and low-pass, a voice filter and sends; block meters.
#pragma once

#include "engine/StereoSample.h"
#include "engine/Vector4.h"
#include "engine/VoiceFilter.h"

class StereoMixer
{
public:
    using Stereo = StereoSample;

    // Channel order: grains, asterism, pad, atmosphere, input, FX return, bass, drums.
    static constexpr int numChannels = 8;
    static constexpr int numSources = 7;
    static constexpr int returnChannel = 5;
    // Channel of source k (sources skip the FX return).
    static constexpr int sourceChannels[numSources] = { 0, 1, 2, 3, 4, 6, 7 };

    // One channel's block settings; the defaults are those each block starts from.
    struct Channel
    {
        float gain = 1.0f;          // linear
        float pan = 0.0f;           // -1..1, linear balance
        float reverbSend = 0.3f;    // into the send bus; the FX return ignores it
        float highpass = 0.0f;      // Hz; 0 or below is off
        float lowpass = 20000.0f;   // Hz; 19999 and above is off
        bool mute = false;
        bool solo = false;
        VoiceFilter::Settings filter;
        float delaySend = 0.0f;     // layer sends, source channels only
        float shimmerSend = 0.0f;
        float spaceSend = 0.0f;
    };

    StereoMixer() noexcept { prepare (48000.0); }

    // Rate, filters (at least 8000 Hz), smoothing coefficients; every smoothed value and
    // filter state starts at 0, the duck at 1. Allocates nothing.
    void prepare (double sampleRate) noexcept;

    // Takes the block's channels, sets the filter targets and, with `restartMeters`, restarts the
    // meters (without, they go on gathering across blocks). With `channelsMoved` false the
    // channels are those of the last call: only the block's decisions start again.
    void beginBlock (const Channel (&blockChannels)[numChannels], bool channelsMoved = true, bool restartMeters = true) noexcept;

    // Off, each beginBlock works out every channel's targets and decisions afresh, and the voice
    // filters of a block run one strip at a time: the plain forms the shortcuts must match bit
    // for bit (tests switch them off to compare).
    static inline bool blockSkips = true;
    static inline bool filtersTogether = true;
    // Off, each block visits every strip to set it up and asks each whether its silence may turn,
    // and every strip adds its sends and duck even where they are held at zero or unity: the
    // plain forms of the short-block and held-value shortcuts (tests switch it off to compare).
    static inline bool skipsHeldWork = true;
    // Off, each mixBlock works out afresh from the strips' decisions which strips give exact
    // zeros, which play plain and which run their filters or paired one-poles; on, it keeps
    // that plan across blocks until a decision changes (tests switch it off to compare).
    static inline bool carriesPlan = true;

    // One sample of the seven sources (order: grains, asterism, pad, atmosphere, input,
    // bass, drums). Writes the reverb send bus; `stems` (eight, or null) gets each source
    // channel's output, stems[returnChannel] is left alone; `sends` (three, or null) gets
    // the layer sends: delay, shimmer, space. Returns the dry mix.
    Stereo mixSources (const Stereo (&sources)[numSources], Stereo& sendBus, Stereo* stems, Stereo* sends) noexcept;

    // One sample of the FX return channel: neither other channels' solos nor the duck
    // silence it.
    Stereo mixReturn (Stereo x) noexcept;

    // `numSamples` samples at once, strip by strip, each exactly what mixSources gives sample by
    // sample (no stems). `sources` holds the fourteen sides, source k's left at 2k and right at
    // 2k + 1. Writes the dry mix, the reverb bus and, when `sends` (six sides: delay, shimmer,
    // space, each left then right) is given, the layer sends.
    void mixBlock (const float* const* sources, int numSamples, float* dryLeft, float* dryRight, float* busLeft, float* busRight,
                   float* const* sends) noexcept;

    // mixReturn over `numSamples` samples, in place; with `mixLeft` and `mixRight` each sample's
    // output is also added into them (mix + output, the silence too).
    void mixReturnBlock (float* left, float* right, int numSamples, float* mixLeft = nullptr, float* mixRight = nullptr) noexcept;

    // Some channel's isSilent may turn within the block: its gain glides toward a silenced target.
    bool silenceMayChange() const noexcept;

    // Meters since the last beginBlock that restarted them: largest absolute sample per channel, and the
    // sum over samples of (left² + right²) / 2.
    float getPeak (int channel) const noexcept { return peaks[channel]; }
    double getSumSquares (int channel) const noexcept { return sumSquares[channel]; }
    bool isAnySolo() const noexcept { return anySolo; }

    // True when channel c gives exactly nothing this block, whatever its input: muted, silenced
    // by a solo or at gain 0, with its smoothed gain already there. Its source need not render.
    bool isSilent (int channel) const noexcept
    {
        // The block's target gain already holds mute and solo.
        return strips[channel].targetGain == 0.0f && strips[channel].gain == 0.0f;
    }

    // The channel's glides have landed and its states are 0: silence costs it nothing.
    bool isResting (int channel) const noexcept { return (resting >> channel & 1u) != 0; }

    // Every strip resting (the source strips with their layer sends when `withSends`) and the
    // duck landed: while the sources are silent, the mix and both buses are exact silence and
    // a sample changes nothing in the mixer.
    bool restsThroughSilence (bool withSends) const noexcept;

private:
    // A strip's stereo values ride in lanes 0 and 1 of a vector (lanes 2 and 3 stay 0), each
    // lane computing what the scalar expression of its side would.
    struct Strip
    {
        float highpassTarget = 0.0f, lowpassTarget = 1.0f;  // one-pole coefficients
        float highpassCoefficient = 0.0f, lowpassCoefficient = 0.0f;
        Float4 highpassState {}, lowpassState {};
        float gain = 0.0f, pan = 0.0f, reverbSend = 0.0f;
        float layerSends[3] {};  // delay, shimmer, space
        float targetGain = 0.0f; // the block's gain after mute and solo
        Float4 balance { 1.0f, 1.0f, 0.0f, 0.0f };  // min (1 - pan, 1), min (1 + pan, 1)
        Float4 echoSendGains {};   // delay, delay, shimmer, shimmer
        Float4 spaceSendGains {};  // space, space, 0, 0

        // Decided at each block start, so a strip pays only for what it does. Glides that have
        // landed stay landed for the block; the flags below them hold only while they have.
        bool glidesLanded = false;   // gain, pan, reverb send and both coefficients on target
        bool gainLanded = false, panLanded = false, reverbSendLanded = false;
        bool highpassLanded = false, lowpassLanded = false;
        bool sendsLanded = false;    // the three layer sends on target
        bool highpassOff = false;    // coefficient and states 0: passes its input unchanged
        bool lowpassOpen = false;    // coefficient 1: passes its input
        bool filterBypassed = false; // the voice filter is off and faded out
    };

    struct BlockKernel;  // the strip loops of mixBlock

    // What mixBlock works out from the strips' decisions alone, not from their input: one bit per
    // source (k, not channel). Decisions change only at a block's start, so it holds until one
    // does.
    struct Plan
    {
        bool valid = false;
        bool withSends = false;      // worked out for a mix that feeds the layer sends
        uint32_t silentPlain = 0;    // landed at gain 0 and plain: exact zeros out
        uint32_t plain = 0;          // balance and gain alone
        uint32_t filtered = 0;       // the voice filter runs
        uint32_t heldCorners = 0;    // both one-poles run on held corners
    };
    Plan plan;

    // High-pass, low-pass and voice filter, then balance and gain: the channel before the duck.
    Float4 channelOutput (int channel, Float4 x) noexcept;
    void meter (int channel, Float4 out) noexcept;
    void decideBlock (int channel) noexcept;

    double sampleRate = 48000.0;
    Channel channels[numChannels];
    VoiceFilter filters[numChannels];
    Strip strips[numChannels];
    float peaks[numChannels] {};
    double sumSquares[numChannels] {};
    bool anySolo = false;
    float duck = 1.0f, duckTarget = 1.0f;

    // One bit per channel whose glides have landed and whose states are all 0: silence in gives
    // silence out and changes nothing, so a silent sample costs it one test. Set at each block
    // start, cleared by the channel's first sound. `restingWithSends` also asks the layer sends
    // to have landed, for samples that feed them.
    uint32_t resting = 0, restingWithSends = 0;
    bool channelsHeld = false;  // `channels` and the strips' targets follow the last full beginBlock
    // Strips whose glides and layer sends had all landed at their last decision, and strips whose
    // gain glides toward a silenced target: kept by the decisions so a held block visits only the
    // strips these leave in doubt.
    uint32_t landedStrips = 0, fadingStrips = 0;
    float gainSmoothing = 0.0f, panSendSmoothing = 0.0f, duckSmoothing = 0.0f;  // 20, 30, 15 ms
};
