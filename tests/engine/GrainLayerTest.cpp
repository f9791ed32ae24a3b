// The grain layer through the real processor: it sounds, follows transposition, stays bounded.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cstring>
#include <memory>

namespace
{
using testing_support::setPlain;

void installSine (OrvelProcessor& processor, double frequency, double seconds = 4.0)
{
    const int frames = (int) (48000 * seconds);
    juce::AudioBuffer<float> buffer (2, frames);
    for (int n = 0; n < frames; ++n)
    {
        const auto v = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * n / 48000.0));
        buffer.setSample (0, n, v);
        buffer.setSample (1, n, v);
    }
    processor.installSample (std::move (buffer), 48000.0, "sine");
}

// Renders `seconds` and returns the left channel.
std::vector<float> render (OrvelProcessor& processor, double seconds, const juce::MidiBuffer& firstBlockMidi = {})
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 480);
    const int blocks = (int) (seconds * 100);
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (b == 0)
            midi = firstBlockMidi;
        processor.processBlock (buffer, midi);
        for (int n = 0; n < 480; ++n)
        {
            EXPECT_TRUE (std::isfinite (buffer.getSample (0, n)) && std::isfinite (buffer.getSample (1, n)));
            EXPECT_LE (std::abs (buffer.getSample (0, n)), 1.0f);
            out.push_back (buffer.getSample (0, n));
        }
    }
    return out;
}

// Dominant frequency by counting upward zero crossings over the second half of the render.
double zeroCrossingFrequency (const std::vector<float>& x)
{
    int crossings = 0;
    const size_t start = x.size() / 2;
    for (size_t i = start + 1; i < x.size(); ++i)
        if (x[i - 1] <= 0.0f && x[i] > 0.0f)
            ++crossings;
    return crossings / ((double) (x.size() - start) / 48000.0);
}

double rms (const std::vector<float>& x, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < x.size(); ++i)
        sum += x[i] * x[i];
    return std::sqrt (sum / (double) std::max<size_t> (1, x.size() - from));
}

struct GrainLayer : ::testing::Test
{
    OrvelProcessor processor;
    void SetUp() override
    {
        installSine (processor, 220.0);
        setPlain (processor, "playing", 1.0f);
        setPlain (processor, "drone", 1.0f);
        setPlain (processor, "harmonic", 0.0f);
        setPlain (processor, "pitchScatter", 0.0f);
        setPlain (processor, "pitch", 0.0f);
        setPlain (processor, "orbOn", 0.0f); // the grains alone
        processor.prepareToPlay (48000.0, 480);
    }
};
}

TEST_F (GrainLayer, SoundsAtTheSourcePitchAndFollowsMidiTransposition)
{
    const auto plain = render (processor, 3.0);
    EXPECT_GT (rms (plain, plain.size() / 2), 0.01);
    EXPECT_NEAR (zeroCrossingFrequency (plain), 220.0, 12.0);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 0);
    const auto octaveUp = render (processor, 3.0, midi);
    EXPECT_NEAR (zeroCrossingFrequency (octaveUp), 440.0, 20.0);
}

TEST_F (GrainLayer, MeterFollowsTheChannelAndMuteSilencesItWithin50ms)
{
    // The master fades in over about 40 ms: the very first samples are near silent.
    const auto start = render (processor, 0.5);
    EXPECT_LT (std::abs (start[0]), 1e-3f);
    float playing = 0.0f;
    for (int b = 0; b < 50; ++b)
    {
        render (processor, 0.01);
        playing = std::max (playing, processor.channelPeaks[0].load());
    }
    EXPECT_GT (playing, 0.01f);
    EXPECT_GT (processor.channelRms[0].load(), 0.001f);

    // The channel gain glides with a 20 ms time constant: a tenth after 50 ms, gone soon after.
    setPlain (processor, "grainMute", 1.0f);
    render (processor, 0.05);
    EXPECT_LT (processor.channelPeaks[0].load(), 0.15f * playing);
    render (processor, 0.15);
    EXPECT_LT (processor.channelPeaks[0].load(), 1e-3f * playing);

    // With every send off, a muted grain channel leaves the output silent once the tails end.
    for (auto* id : { "grainSend", "space", "reverb", "delay", "shimmer" })
        setPlain (processor, id, 0.0f);
    render (processor, 1.0);
    auto muted = render (processor, 0.5);
    EXPECT_LT (rms (muted, 0), 1e-5);

    setPlain (processor, "grainMute", 0.0f);
    setPlain (processor, "grainOn", 0.0f);
    render (processor, 2.0); // grains already sounding die away
    auto off = render (processor, 0.5);
    EXPECT_LT (rms (off, 0), 1e-5);
}

TEST_F (GrainLayer, DensityAndSizeBoundTheActiveGrains)
{
    setPlain (processor, "density", 100.0f);
    setPlain (processor, "size", 2000.0f);
    setPlain (processor, "bloom", 1.0f);
    render (processor, 4.0);
    EXPECT_GT (processor.activeGrains.load(), 50);
    EXPECT_LE (processor.activeGrains.load(), GrainEngine::maxGrains);

    setPlain (processor, "density", 2.0f);
    setPlain (processor, "size", 50.0f);
    setPlain (processor, "bloom", 0.0f);
    render (processor, 4.0);
    EXPECT_LE (processor.activeGrains.load(), 2);
}

TEST (GrainLayerDeterminism, SameSeedRendersIdenticalAudio)
{
    auto take = []
    {
        OrvelProcessor processor;
        installSine (processor, 330.0);
        setPlain (processor, "playing", 1.0f);
        setPlain (processor, "roamOn", 1.0f);
        setPlain (processor, "scatter", 0.6f);
        processor.prepareToPlay (48000.0, 480);
        return render (processor, 2.0);
    };
    EXPECT_EQ (take(), take());
}

// The published play head is a place in the trimmed region for the sample, and the look-back
// itself for the live input, which has no region.
TEST_F (GrainLayer, PlayheadIsTheRegionPlaceOrTheLiveLookBack)
{
    setPlain (processor, "trimStart", 0.2f);
    setPlain (processor, "trimEnd", 0.6f);
    setPlain (processor, "position", 0.5f);
    struct Case { float source, playhead; };
    for (const auto c : { Case { 0.0f, 0.2f + 0.4f * 0.5f }, Case { 1.0f, 0.5f } })
    {
        setPlain (processor, "source", c.source);
        testing_support::renderBlocks (processor, 480, 50); // the 40 ms position glide settles
        EXPECT_NEAR (processor.playhead.load(), c.playhead, 1e-4f) << "source " << c.source;
    }
}

// The default patch through the callback, grains rendered ahead in each block against one sample
// at a time, one by one: the same bits at a usual and a small block size, through a brake that
// glides the speed down and back up (its blocks render sample by sample) and held notes.
TEST (GrainLayerDeterminism, GrainsRenderedAheadKeepEveryBitOfTheDefaultPatch)
{
    const bool wide = GrainEngine::wideRendering;
    for (int blockSize : { 128, 16 })
    {
        auto take = [blockSize] (bool ahead)
        {
            GrainEngine::wideRendering = ahead;
            auto processor = std::make_unique<OrvelProcessor>();
            setPlain (*processor, "playing", 1.0f);
            processor->prepareToPlay (48000.0, blockSize);
            juce::AudioBuffer<float> buffer (juce::jmax (2, processor->getTotalNumInputChannels()), blockSize);
            std::vector<float> out;
            const int blocksPerSecond = 48000 / blockSize;
            for (int b = 0; b < 6 * blocksPerSecond; ++b)
            {
                juce::MidiBuffer midi;
                if (b == 2 * blocksPerSecond)
                    processor->brake = true;
                if (b == 3 * blocksPerSecond)
                    processor->brake = false;
                if (b == 4 * blocksPerSecond)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90), blockSize / 3);
                if (b == 5 * blocksPerSecond)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 67), 1);
                buffer.clear();
                processor->processBlock (buffer, midi);
                for (int n = 0; n < blockSize; ++n)
                    for (int ch = 0; ch < 2; ++ch)
                        out.push_back (buffer.getSample (ch, n));
            }
            return out;
        };
        const auto ahead = take (wide);
        const auto oneByOne = take (false);
        GrainEngine::wideRendering = wide;
        ASSERT_EQ (ahead.size(), oneByOne.size());
        size_t firstDifference = ahead.size();
        for (size_t i = 0; i < ahead.size() && firstDifference == ahead.size(); ++i)
            if (std::memcmp (&ahead[i], &oneByOne[i], sizeof (float)) != 0)
                firstDifference = i;
        EXPECT_EQ (firstDifference, ahead.size()) << "block " << blockSize << ": first difference at " << firstDifference / 2 / 48000.0 << " s";
        double energy = 0.0;
        for (float v : ahead)
            energy += (double) v * v;
        EXPECT_GT (energy, 1.0) << blockSize;
    }
}
