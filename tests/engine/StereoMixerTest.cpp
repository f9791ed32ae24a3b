#include "engine/StereoMixer.h"

#include "engine/AllocationCounter.h"
#include "SignalProbe.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
using Stereo = StereoMixer::Stereo;
using Channels = StereoMixer::Channel[StereoMixer::numChannels];

constexpr double rate = 48000.0;
constexpr int second = 48000;

struct Frame
{
    Stereo dry, sendBus, ret;
    Stereo stems[StereoMixer::numChannels];
    Stereo sends[3];
};

// A prepared mixer fed the same sources and return input every sample.
struct Bench
{
    StereoMixer mixer;
    Channels channels;
    Stereo sources[StereoMixer::numSources];
    Stereo returnInput;

    Bench()
    {
        mixer.prepare (rate);
        for (auto& s : sources)
            s = { 1.0f, 1.0f };
        returnInput = { 1.0f, 1.0f };
    }

    // Runs `samples` samples as one block and gives the last.
    Frame run (int samples)
    {
        mixer.beginBlock (channels);
        Frame f;
        for (int n = 0; n < samples; ++n)
            f = tick();
        return f;
    }

    // Mutes every channel but `channel`.
    void only (int channel)
    {
        for (int c = 0; c < StereoMixer::numChannels; ++c)
            channels[c].mute = c != channel;
    }

    Frame tick()
    {
        Frame f;
        for (auto& stem : f.stems)
            stem = { -7.0f, -7.0f };  // marks stems the mixer leaves alone
        f.dry = mixer.mixSources (sources, f.sendBus, f.stems, f.sends);
        f.ret = mixer.mixReturn (returnInput);
        return f;
    }
};

void expectStereo (Stereo actual, float left, float right, const std::string& what, float tolerance = 1.0e-6f)
{
    EXPECT_NEAR (actual.left, left, tolerance) << what;
    EXPECT_NEAR (actual.right, right, tolerance) << what;
}

bool subnormal (float x) { return std::fpclassify (x) == FP_SUBNORMAL; }
}

// Linear balance: the far side falls, the near side stays at unity; the same law on the
// sources and on the return.
TEST (StereoMixer, PanLawAfterGlides)
{
    struct Case { float pan, left, right; };
    const Case cases[] = { { -1.0f, 1.0f, 0.0f }, { 0.0f, 1.0f, 1.0f }, { 0.5f, 0.5f, 1.0f }, { 1.0f, 0.0f, 1.0f } };
    for (const auto& c : cases)
        for (int channel = 0; channel < StereoMixer::numChannels; ++channel)
        {
            Bench b;
            b.channels[channel].pan = c.pan;
            const auto f = b.run (second / 2);  // 16 time constants of the 30 ms pan glide
            expectStereo (f.stems[channel == StereoMixer::returnChannel ? 0 : channel],
                          channel == StereoMixer::returnChannel ? 1.0f : c.left,
                          channel == StereoMixer::returnChannel ? 1.0f : c.right,
                          "stem of channel " + std::to_string (channel) + " at pan " + std::to_string (c.pan));
            if (channel == StereoMixer::returnChannel)
                expectStereo (f.ret, c.left, c.right, "return at pan " + std::to_string (c.pan));
        }
}

TEST (StereoMixer, SourcesGoToTheirChannelsAndStemsSumToTheDryMix)
{
    Bench b;
    for (int k = 0; k < StereoMixer::numSources; ++k)
        b.sources[k] = { 0.1f * (float) (k + 1), -0.05f * (float) (k + 1) };
    for (int c = 0; c < StereoMixer::numChannels; ++c)
        b.channels[c].gain = 1.0f + (float) c;
    const auto f = b.run (second);

    Stereo sum;
    for (int k = 0; k < StereoMixer::numSources; ++k)
    {
        const int c = StereoMixer::sourceChannels[k];
        const float gain = 1.0f + (float) c;
        expectStereo (f.stems[c], b.sources[k].left * gain, b.sources[k].right * gain, "source " + std::to_string (k), 1.0e-5f);
        sum.left += f.stems[c].left;
        sum.right += f.stems[c].right;
    }
    EXPECT_EQ (f.dry.left, sum.left);
    EXPECT_EQ (f.dry.right, sum.right);
    EXPECT_EQ (f.stems[StereoMixer::returnChannel].left, -7.0f) << "the return's stem belongs to the caller";
    EXPECT_EQ (f.stems[StereoMixer::returnChannel].right, -7.0f);
}

TEST (StereoMixer, SoloAndMute)
{
    const int pad = 2;
    {
        Bench b;
        b.channels[pad].solo = true;
        b.channels[StereoMixer::returnChannel].gain = 0.5f;
        const auto f = b.run (second);
        for (int c : StereoMixer::sourceChannels)
            expectStereo (f.stems[c], c == pad ? 1.0f : 0.0f, c == pad ? 1.0f : 0.0f, "pad solo, channel " + std::to_string (c));
        expectStereo (f.ret, 0.5f, 0.5f, "pad solo leaves the return");
        EXPECT_TRUE (b.mixer.isAnySolo());
    }
    {
        // Soloing only the return: the duck fades every source out, the return plays on,
        // and the sources still feed the effects (the send bus takes them before the duck).
        Bench b;
        b.run (second);
        b.channels[StereoMixer::returnChannel].solo = true;
        EXPECT_GT (b.run (48).dry.left, 6.0f) << "the duck glides, 15 ms";
        const auto f = b.run (second);
        EXPECT_FALSE (b.mixer.isAnySolo());
        for (int c : StereoMixer::sourceChannels)
            expectStereo (f.stems[c], 0.0f, 0.0f, "return solo, channel " + std::to_string (c));
        expectStereo (f.dry, 0.0f, 0.0f, "return solo, dry");
        expectStereo (f.ret, 1.0f, 1.0f, "return solo, return");
        expectStereo (f.sendBus, 7 * 0.3f, 7 * 0.3f, "return solo, send bus", 1.0e-5f);
    }
    {
        Bench b;
        b.channels[pad].mute = true;
        b.channels[StereoMixer::returnChannel].mute = true;
        auto f = b.run (second);
        for (int c : StereoMixer::sourceChannels)
            expectStereo (f.stems[c], c == pad ? 0.0f : 1.0f, c == pad ? 0.0f : 1.0f, "pad muted, channel " + std::to_string (c));
        expectStereo (f.ret, 0.0f, 0.0f, "muted return");

        b.channels[pad].solo = true;  // solo does not lift a mute
        f = b.run (second);
        for (int c : StereoMixer::sourceChannels)
            expectStereo (f.stems[c], 0.0f, 0.0f, "pad muted and soloed, channel " + std::to_string (c));
    }
}

// A gain jump is a one-pole glide with a 20 ms time constant, not a step.
TEST (StereoMixer, GainGlides)
{
    Bench b;
    b.only (1);
    b.channels[1].gain = 0.5f;
    b.run (second);
    b.channels[1].gain = 1.0f;
    b.mixer.beginBlock (b.channels);

    const double c20 = 1.0 - std::exp (-1.0 / (0.020 * rate));
    float previous = 0.5f;
    for (int n = 1; n <= 4800; ++n)
    {
        const float y = b.tick().dry.left;
        const double expected = 1.0 - 0.5 * std::pow (1.0 - c20, n);
        ASSERT_NEAR (y, expected, 1.0e-5) << "sample " << n;
        ASSERT_LT (y - previous, 0.5 * c20 + 1.0e-6) << "sample " << n;
        previous = y;
    }
    EXPECT_NEAR (b.run (second).dry.left, 1.0f, 1.0e-6f);
}

// High-pass 0 switches off once its gliding coefficient falls below 1e-6: until then a DC
// input stays blocked, from then on it passes whole. Low-pass 19999 and above is a bypass.
TEST (StereoMixer, HighPassOffAndLowPassBypass)
{
    Bench b;
    b.only (0);
    b.channels[0].highpass = 1000.0f;
    b.run (second);

    // The coefficient glides by 0.002 of its distance per sample from its 1000 Hz value.
    const double start = 1.0 - std::exp (-2.0 * SignalProbe::pi * 1000.0 / rate);
    const int offAt = (int) std::ceil (std::log (1.0e-6 / start) / std::log (1.0 - 0.002));
    b.channels[0].highpass = 0.0f;
    b.mixer.beginBlock (b.channels);
    for (int n = 1; n < offAt - 20; ++n)
        ASSERT_LT (std::abs (b.tick().dry.left), 0.01f) << "sample " << n;
    for (int n = 0; n < 40; ++n)
        b.tick();
    EXPECT_EQ (b.tick().dry.left, 1.0f);

    // A Nyquist-rate square: the one-pole low-pass at 19998 Hz takes it down to 0.864,
    // at 19999 Hz and above it is untouched.
    struct Case { float lowpass, gain; };
    for (const auto& c : { Case { 19999.0f, 1.0f }, Case { 25000.0f, 1.0f }, Case { 19998.0f, 0.864f } })
    {
        b.channels[0].lowpass = c.lowpass;
        b.mixer.beginBlock (b.channels);
        float peak = 0.0f;
        for (int n = 0; n < second; ++n)
        {
            b.sources[0] = { n % 2 == 0 ? 1.0f : -1.0f, n % 2 == 0 ? -1.0f : 1.0f };
            const auto y = b.tick().dry;
            if (n > second / 2)
                peak = std::max ({ peak, std::abs (y.left), std::abs (y.right) });
        }
        EXPECT_NEAR (peak, c.gain, 1.0e-3f) << "low-pass " << c.lowpass;
    }
}

// The reverb send feeds the send bus from every source; the three layer sends reach their
// buses only when asked for and only where above 0. The return feeds no send.
TEST (StereoMixer, Sends)
{
    Bench b;
    for (auto& s : b.sources)
        s = {};
    b.sources[5] = { 0.5f, -0.25f };  // bass, channel 6
    b.channels[6].pan = 0.5f;         // sends take the panned, gained channel
    b.channels[6].gain = 2.0f;
    b.channels[6].reverbSend = 0.4f;
    b.channels[6].delaySend = 0.2f;
    b.channels[6].spaceSend = 0.7f;
    for (auto& c : b.channels)
        if (&c != &b.channels[6])
            c.delaySend = c.shimmerSend = c.spaceSend = 0.9f;  // silent sources: nothing arrives
    const auto f = b.run (second);

    const Stereo pre { 0.5f * 0.5f * 2.0f, -0.25f * 2.0f };
    expectStereo (f.sendBus, pre.left * 0.4f, pre.right * 0.4f, "send bus");
    expectStereo (f.sends[0], pre.left * 0.2f, pre.right * 0.2f, "delay send");
    EXPECT_EQ (f.sends[1].left, 0.0f);
    EXPECT_EQ (f.sends[1].right, 0.0f);
    expectStereo (f.sends[2], pre.left * 0.7f, pre.right * 0.7f, "space send");

    // Without a sends array only the send bus is fed.
    Stereo bus;
    b.mixer.mixSources (b.sources, bus, nullptr, nullptr);
    expectStereo (bus, pre.left * 0.4f, pre.right * 0.4f, "send bus without sends");
}

TEST (StereoMixer, BlockMeters)
{
    Bench b;
    b.sources[3] = { 0.5f, -0.25f };
    b.returnInput = { -0.75f, 0.125f };
    b.run (second);

    const int samples = 480;
    b.run (samples);
    EXPECT_FLOAT_EQ (b.mixer.getPeak (3), 0.5f);
    EXPECT_NEAR (b.mixer.getSumSquares (3), samples * (0.25 + 0.0625) / 2.0, 1.0e-4);
    EXPECT_FLOAT_EQ (b.mixer.getPeak (StereoMixer::returnChannel), 0.75f);
    EXPECT_NEAR (b.mixer.getSumSquares (StereoMixer::returnChannel), samples * (0.5625 + 0.015625) / 2.0, 1.0e-4);

    b.channels[3].mute = true;
    b.run (second);  // the meters restart each block
    b.mixer.beginBlock (b.channels);
    EXPECT_EQ (b.mixer.getPeak (0), 0.0f);
    EXPECT_EQ (b.mixer.getSumSquares (0), 0.0);
    b.tick();
    EXPECT_EQ (b.mixer.getPeak (3), 0.0f);
    EXPECT_EQ (b.mixer.getSumSquares (3), 0.0);
    EXPECT_FLOAT_EQ (b.mixer.getPeak (0), 1.0f);
}

// Huge noise through every channel at the ends of every range, settings changing each
// block: outputs stay finite, and silence afterwards ends in exact zeros, never denormals.
// Nothing allocates after preparation.
TEST (StereoMixer, ExtremeInputStaysFiniteWithoutAllocating)
{
    Bench b;
    SignalProbe::Noise noise;
    noise.amplitude = 1.0e6f;
    Frame f;
    AllocationCounter allocations;
    for (int block = 0; block < 200; ++block)
    {
        for (int c = 0; c < StereoMixer::numChannels; ++c)
        {
            auto& ch = b.channels[c];
            ch.gain = block % 3 == 0 ? 10.0f : 0.0f;
            ch.pan = block % 2 == 0 ? -1.0f : 1.0f;
            ch.highpass = (block + c) % 4 == 0 ? 20000.0f : 0.0f;
            ch.lowpass = (block + c) % 3 == 0 ? 20.0f : 20000.0f;
            ch.solo = (block + c) % 5 == 0;
            ch.filter = { (block + c) % 8, block % 2 == 0 ? 20.0f : 30000.0f, 1.0f, 12.0f, 1.0f };
            ch.reverbSend = ch.delaySend = ch.shimmerSend = ch.spaceSend = 1.0f;
        }
        b.mixer.beginBlock (b.channels);
        for (int n = 0; n < 256; ++n)
        {
            for (auto& s : b.sources)
                s = { noise.next(), noise.next() };
            b.returnInput = { noise.next(), noise.next() };
            f = b.tick();
            for (const auto& y : { f.dry, f.ret, f.sendBus, f.sends[0], f.sends[1], f.sends[2] })
                ASSERT_TRUE (std::isfinite (y.left) && std::isfinite (y.right)) << "block " << block << " sample " << n;
        }
        for (int c = 0; c < StereoMixer::numChannels; ++c)
            ASSERT_TRUE (std::isfinite (b.mixer.getPeak (c)) && std::isfinite (b.mixer.getSumSquares (c)));
    }

    for (auto& s : b.sources)
        s = {};
    b.returnInput = {};
    b.mixer.beginBlock (b.channels);
    for (int n = 0; n < 3 * second; ++n)
    {
        f = b.tick();
        for (const auto& y : { f.dry, f.ret, f.sendBus, f.sends[0], f.sends[1], f.sends[2] })
            ASSERT_FALSE (subnormal (y.left) || subnormal (y.right)) << "sample " << n;
    }
    EXPECT_EQ (allocations.count(), 0u);
    for (const auto& y : { f.dry, f.ret, f.sendBus, f.sends[0], f.sends[1], f.sends[2] })
    {
        EXPECT_LT (std::abs (y.left), 1.0e-10f);
        EXPECT_LT (std::abs (y.right), 1.0e-10f);
    }
}

// A source on a silent channel may skip rendering: only once its gain has glided to exactly 0,
// and no longer from the block it is raised again.
TEST (StereoMixer, AChannelIsSilentOnlyOnceItsGainHasGlidedToZero)
{
    constexpr int bass = 6;
    const struct
    {
        const char* name;
        void (*silence) (Channels&);
    } cases[] = {
        { "muted", [] (Channels& c) { c[bass].mute = true; } },
        { "gain 0", [] (Channels& c) { c[bass].gain = 0.0f; } },
        { "another channel soloed", [] (Channels& c) { c[0].solo = true; } },
    };
    for (const auto& test : cases)
    {
        Bench bench;
        bench.run (second / 10);
        EXPECT_FALSE (bench.mixer.isSilent (bass)) << test.name;

        test.silence (bench.channels);
        bench.mixer.beginBlock (bench.channels);
        EXPECT_FALSE (bench.mixer.isSilent (bass)) << test.name << ": the fade is still to come";
        const Frame fading = bench.run (second / 100);
        EXPECT_GT (std::abs (fading.stems[bass].left), 0.0f) << test.name;
        EXPECT_FALSE (bench.mixer.isSilent (bass)) << test.name << ": 10 ms into a 20 ms glide";

        const Frame landed = bench.run (second);
        EXPECT_EQ (landed.stems[bass].left, 0.0f) << test.name;
        bench.mixer.beginBlock (bench.channels);
        EXPECT_TRUE (bench.mixer.isSilent (bass)) << test.name;
        EXPECT_FALSE (bench.mixer.isSilent (StereoMixer::returnChannel)) << test.name;

        bench.channels[bass] = {};
        bench.channels[0].solo = false;
        bench.mixer.beginBlock (bench.channels);
        EXPECT_FALSE (bench.mixer.isSilent (bass)) << test.name << ": raised again";
    }
}
