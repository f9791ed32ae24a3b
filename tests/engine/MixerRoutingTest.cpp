// The mixer, sends and return through the real processor, measured on the published meters.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace
{
constexpr int grainChannel = 0, returnChannel = 5;

struct MixerRouting : ::testing::Test
{
    OrvelProcessor processor;

    void SetUp() override
    {
        juce::AudioBuffer<float> sine (2, 48000 * 3);
        for (int n = 0; n < sine.getNumSamples(); ++n)
            for (int ch = 0; ch < 2; ++ch)
                sine.setSample (ch, n, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 261.6 * n / 48000.0)));
        processor.installSample (std::move (sine), 48000.0, "sine");
        set ("playing", 1.0f);
        set ("drone", 1.0f);
        set ("orbOn", 0.0f); // the grains alone
        processor.prepareToPlay (48000.0, 480);
    }

    void set (const char* id, float plain) { testing_support::setPlain (processor, id, plain); }

    // Renders and returns the largest block peak of `channel` over the time.
    float render (double seconds, int channel = grainChannel)
    {
        float peak = 0.0f;
        testing_support::renderBlocks (processor, 480, (int) (seconds * 100), [&] (const juce::AudioBuffer<float>& b)
        {
            EXPECT_TRUE (testing_support::allFinite (b));
            EXPECT_LE (b.getMagnitude (0, b.getNumSamples()), 1.0f);
            peak = std::max (peak, processor.channelPeaks[channel].load());
        });
        return peak;
    }
};
}

TEST_F (MixerRouting, SoloElsewhereSilencesTheGrainChannel)
{
    EXPECT_GT (render (1.0), 0.01f);
    set ("padSolo", 1.0f);
    render (0.2);
    EXPECT_LT (render (0.2), 1e-4f);
    set ("padSolo", 0.0f);
    EXPECT_GT (render (0.5), 0.01f);
}

TEST_F (MixerRouting, SoloingTheReturnDucksTheSourcesAndKeepsTheReturn)
{
    set ("grainSend", 1.0f);
    render (1.5);
    set ("returnSolo", 1.0f);
    render (0.2);
    EXPECT_LT (render (0.2), 1e-4f) << "sources fade out";
    EXPECT_GT (processor.channelPeaks[returnChannel].load(), 1e-4f) << "the reverb tail still returns";
}

TEST_F (MixerRouting, ASendReachesTheReturnOnlyWhenAboveZero)
{
    for (auto* id : { "grainSend", "grainDelaySend", "grainShimmerSend", "grainSpaceSend", "inputSend" })
        set (id, 0.0f);
    render (1.0);
    EXPECT_EQ (render (1.0, returnChannel), 0.0f);

    set ("grainSend", 0.5f);
    EXPECT_GT (render (1.0, returnChannel), 1e-4f);
}

TEST_F (MixerRouting, PanMovesTheGrainChannelBetweenSides)
{
    set ("scatter", 0.0f);
    set ("spread", 0.0f);
    struct Case { float pan; bool leftSounds, rightSounds; };
    for (const auto c : { Case { -1.0f, true, false }, Case { 1.0f, false, true }, Case { 0.0f, true, true } })
    {
        set ("grainPan", c.pan);
        for (auto* id : { "grainSend", "space", "reverb" })
            set (id, 0.0f);
        render (1.5); // pan glide and reverb tails settle
        float left = 0.0f, right = 0.0f;
        testing_support::renderBlocks (processor, 480, 20, [&] (const juce::AudioBuffer<float>& b)
        {
            left = std::max (left, b.getMagnitude (0, 0, b.getNumSamples()));
            right = std::max (right, b.getMagnitude (1, 0, b.getNumSamples()));
        });
        EXPECT_EQ (left > 1e-3f, c.leftSounds) << "pan " << c.pan << " left " << left;
        EXPECT_EQ (right > 1e-3f, c.rightSounds) << "pan " << c.pan << " right " << right;
    }
}

TEST_F (MixerRouting, OutputIsTheSoftClippedSumOfTheStems)
{
    set ("grainSend", 0.6f);
    render (1.0); // master gain settled
    processor.takeRecording = true; // stems are computed while a take records
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    float largest = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        float sumLeft = 0.0f, sumRight = 0.0f;
        for (const auto& stem : processor.takeStems)
        {
            sumLeft += stem.left;
            sumRight += stem.right;
        }
        largest = std::max (largest, std::abs (sumLeft));
        // The stems hold the block's last sample.
        EXPECT_NEAR (buffer.getSample (0, 63), std::tanh (processor.masterGain * sumLeft), 1e-6f);
        EXPECT_NEAR (buffer.getSample (1, 63), std::tanh (processor.masterGain * sumRight), 1e-6f);
    }
    EXPECT_GT (largest, 1e-3f);
    processor.takeRecording = false;
}

namespace
{
// Renders with a 1 kHz sine of amplitude 0.25 on both inputs (48 samples a cycle, so every block
// holds its exact peak) and returns the input channel's largest block peak over the last 0.1 s.
float inputChannelPeak (OrvelProcessor& processor, double seconds)
{
    constexpr int blockSize = 480, inputChannel = 4;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int blocks = (int) (seconds * 100);
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        for (int n = 0; n < blockSize; ++n)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, n, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * n / 48.0));
        processor.processBlock (buffer, midi);
        if (b >= blocks - 10)
            peak = std::max (peak, processor.channelPeaks[inputChannel].load());
    }
    return peak;
}
}

// "mix" scales every channel's volume; the input channel adds 1 - mix, so at mix 0 it plays at
// its constant and trim (1 and 0 dB here) whatever "inputVolume" says.
TEST (MixerInput, LiveInputLevelFollowsMixAndVolume)
{
    struct Case { float mix, volume, level; };
    for (const auto c : { Case { 0.0f, 0.0f, 1.0f }, Case { 0.0f, 1.0f, 1.0f }, Case { 1.0f, 0.5f, 0.5f },
                          Case { 0.5f, 0.4f, 0.7f }, Case { 0.25f, 1.0f, 1.0f } })
    {
        OrvelProcessor processor;
        testing_support::setPlain (processor, "mix", c.mix);
        testing_support::setPlain (processor, "inputVolume", c.volume);
        processor.prepareToPlay (48000.0, 480);
        EXPECT_NEAR (inputChannelPeak (processor, 0.5), 0.25f * c.level, 1e-4f) << "mix " << c.mix << ", volume " << c.volume;
    }
}

// The mix starts at its value at preparation and glides toward a new value with 40 ms.
TEST (MixerInput, MixGlidesFromItsPreparedValue)
{
    OrvelProcessor processor;
    testing_support::setPlain (processor, "mix", 0.3f);
    testing_support::setPlain (processor, "inputVolume", 0.5f);
    processor.prepareToPlay (48000.0, 480);
    testing_support::renderBlocks (processor, 480, 1);
    EXPECT_NEAR (processor.mixerChannels[4].gain, 0.5f * 0.3f + 0.7f, 1e-5f);

    // 480 samples at 48 kHz are a quarter of the 40 ms time constant: m = 1 - 0.7 e^-0.25.
    testing_support::setPlain (processor, "mix", 1.0f);
    testing_support::renderBlocks (processor, 480, 1);
    const double m = 1.0 - 0.7 * std::exp (-0.25);
    EXPECT_NEAR (processor.mixerChannels[4].gain, 0.5 * m + (1.0 - m), 1e-4);
}
