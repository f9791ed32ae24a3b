// The channel meters the editor and the control surface read, worked out by hand from the
// mixer's block meters after every block: the block's peak, a hold falling with the block's
// length, a smoothed RMS. Channels that never sound, one muted while it plays (its meters fall
// but do not reach zero) and one unmuted again: the meters of quiet channels must keep every bit.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cmath>
#include <cstring>

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }
}

TEST (ChannelMeters, FollowTheMixersBlockMetersThroughSilenceAndSound)
{
    OrvelProcessor processor;
    const auto set = [&processor] (const char* id, float value) { testing_support::setPlain (processor, id, value); };
    set ("playing", 1.0f);
    processor.prepareToPlay (48000.0, 256);

    constexpr int channels = OrvelProcessor::numMixerChannels;
    float holds[channels] {}, meanSquares[channels] {};
    juce::AudioBuffer<float> buffer (juce::jmax (2, processor.getTotalNumInputChannels()), 256);
    juce::MidiBuffer midi;
    const int sizes[] = { 256, 100, 256, 37 };
    int done = 0;
    for (int b = 0; done < 4 * 48000; ++b)
    {
        if (b == 150)
            set ("grainMute", 1.0f);
        if (b == 500)
            set ("grainMute", 0.0f);
        const int n = sizes[b % 4];
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        midi.clear();
        processor.processBlock (buffer, midi);
        done += n;

        const double seconds = (double) n / 48000.0;
        const auto holdDecay = (float) std::exp (-2.76 * seconds);
        const auto rmsCoefficient = (float) (1.0 - std::exp (-seconds / 0.3));
        for (int c = 0; c < channels; ++c)
        {
            const float peak = processor.mixer.getPeak (c);
            holds[c] = std::max (peak, holds[c] * holdDecay);
            meanSquares[c] += ((float) (processor.mixer.getSumSquares (c) / n) - meanSquares[c]) * rmsCoefficient;
            const float rms = std::sqrt (std::max (meanSquares[c], 0.0f));
            ASSERT_TRUE (sameBits (processor.channelPeaks[c].load(), peak)) << "block " << b << ", channel " << c;
            ASSERT_TRUE (sameBits (processor.channelPeakHolds[c].load(), holds[c])) << "block " << b << ", channel " << c;
            ASSERT_TRUE (sameBits (processor.channelRms[c].load(), rms)) << "block " << b << ", channel " << c;
        }
    }
    // The session did what it claims: the muted grains fell silent and sounded again, and some
    // channel never sounded.
    EXPECT_GT (holds[0], 0.0f);
    bool someSilent = false;
    for (int c = 0; c < channels; ++c)
        someSilent |= holds[c] == 0.0f;
    EXPECT_TRUE (someSilent);
}
