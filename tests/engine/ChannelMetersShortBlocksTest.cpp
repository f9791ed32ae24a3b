// The interface reads the channel meters a few dozen times a second: blocks shorter than a
// stretch of 32 samples gather their meters in the mixer and publish them together, as one block
// of their summed length (its peak, a hold falling with that length, an RMS smoothed over it);
// in between, the published values stay as they are.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cmath>
#include <cstring>

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }
}

TEST (ChannelMetersShortBlocks, GatherUntilAStretchThenPublishAsOneBlock)
{
    OrvelProcessor processor;
    testing_support::setPlain (processor, "playing", 1.0f);
    processor.prepareToPlay (48000.0, 64);

    constexpr int channels = OrvelProcessor::numMixerChannels;
    float holds[channels] {}, meanSquares[channels] {}, published[channels][3] {};
    float gatheredPeaks[channels] {};
    double gatheredSquares[channels] {};
    juce::AudioBuffer<float> buffer (juce::jmax (2, processor.getTotalNumInputChannels()), 64);
    juce::MidiBuffer midi;
    const int sizes[] = { 16, 16, 8, 24, 40, 5, 30, 64, 1, 31, 16 };
    int gathered = 0, publications = 0;
    for (int b = 0, done = 0; done < 3 * 48000; ++b)
    {
        const int n = sizes[b % std::size (sizes)];
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        midi.clear();
        processor.processBlock (buffer, midi);
        done += n;
        gathered += n;

        for (int c = 0; c < channels; ++c)
        {
            // What the mixer holds only grows while it gathers.
            const float peak = processor.mixer.getPeak (c);
            const double squares = processor.mixer.getSumSquares (c);
            ASSERT_GE (peak, gatheredPeaks[c]) << "block " << b << ", channel " << c;
            ASSERT_GE (squares, gatheredSquares[c]) << "block " << b << ", channel " << c;
            gatheredPeaks[c] = peak;
            gatheredSquares[c] = squares;

            if (gathered >= 32)
            {
                const double seconds = (double) gathered / 48000.0;
                holds[c] = std::max (peak, holds[c] * (float) std::exp (-2.76 * seconds));
                meanSquares[c] += ((float) (squares / gathered) - meanSquares[c]) * (float) (1.0 - std::exp (-seconds / 0.3));
                published[c][0] = peak;
                published[c][1] = holds[c];
                published[c][2] = std::sqrt (std::max (meanSquares[c], 0.0f));
            }
            ASSERT_TRUE (sameBits (processor.channelPeaks[c].load(), published[c][0])) << "block " << b << ", channel " << c;
            ASSERT_TRUE (sameBits (processor.channelPeakHolds[c].load(), published[c][1])) << "block " << b << ", channel " << c;
            ASSERT_TRUE (sameBits (processor.channelRms[c].load(), published[c][2])) << "block " << b << ", channel " << c;
        }
        if (gathered >= 32)
        {
            gathered = 0;
            ++publications;
            std::fill (std::begin (gatheredPeaks), std::end (gatheredPeaks), 0.0f);
            std::fill (std::begin (gatheredSquares), std::end (gatheredSquares), 0.0);
        }
    }
    EXPECT_GT (holds[0] + holds[1] + holds[2], 0.0f);
    EXPECT_LT (publications, 3 * 48000 / 32 + 1);
}
