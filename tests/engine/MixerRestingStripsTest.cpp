// Resting strips fed silence cost the block form next to nothing, and a sound anywhere in a block
// wakes its strip from that sample on. Single samples (either side, either sign of zero around
// them) at every position of blocks of many lengths, one strip or two at once, must give the
// sample-wise mix's bits, meters and rests; and blocks that move nothing must bring strips to
// rest where the plain decisions do.
#include "engine/StereoMixer.h"

#include "MixerComparison.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int sides = 2 * StereoMixer::numSources;

using mixer_comparison::mixAndCompare;

// Both mixers through one block with every channel as it starts.
void mixAndCompare (StereoMixer& sampleWise, StereoMixer& blockWise, const std::vector<float>& lanes, int n, bool sends, const std::string& where)
{
    StereoMixer::Channel channels[StereoMixer::numChannels];
    mixAndCompare (sampleWise, blockWise, channels, lanes, n, sends, where);
}
}

TEST (MixerRestingStrips, SoundAnywhereInABlockWakesItsStripAsSampleBySample)
{
    struct Wake
    {
        int source;  // the lane of its sample: 2 source + side
        int side;
        int at;      // -1: every position of the block in turn
    };
    // One strip, each side; two strips, the second's sample early in the block.
    const std::vector<std::vector<Wake>> trials { { { 0, 0, -1 } }, { { 3, 1, -1 } }, { { 6, 0, -1 } }, { { 2, 1, -1 }, { 5, 0, 0 } } };

    for (const bool sends : { false, true })
        for (const int n : { 1, 5, 8, 13, 16, 37 })
        {
            StereoMixer sampleWise, blockWise;
            sampleWise.prepare (48000.0);
            blockWise.prepare (48000.0);
            // A second of silence: the gains glide in and land, and every strip comes to rest.
            const std::vector<float> silence ((size_t) (sides * n), 0.0f);
            for (int done = 0; done < 48000; done += n)
                mixAndCompare (sampleWise, blockWise, silence, n, sends, "settling");
            for (const int c : StereoMixer::sourceChannels)  // the return is not mixed here
                ASSERT_TRUE (blockWise.isResting (c)) << "channel " << c;

            for (size_t t = 0; t < trials.size(); ++t)
                for (int at = 0; at < n; ++at)
                {
                    const std::string where = std::string (sends ? "sends, " : "") + "block " + std::to_string (n) + ", trial " + std::to_string (t)
                                              + ", at " + std::to_string (at);
                    std::vector<float> lanes ((size_t) (sides * n), 0.0f);
                    // Negative zeros around the sound are silence too.
                    for (int i = 0; i < n; i += 3)
                        lanes[(size_t) (7 * n + i)] = -0.0f;
                    for (const auto& wake : trials[t])
                        lanes[(size_t) ((2 * wake.source + wake.side) * n + (wake.at < 0 ? at : wake.at))] = 0.37f;
                    SCOPED_TRACE (where);
                    mixAndCompare (sampleWise, blockWise, lanes, n, sends, where);
                    for (int c = 0; c < StereoMixer::numChannels; ++c)
                        ASSERT_EQ (blockWise.isResting (c), sampleWise.isResting (c)) << where << ", channel " << c;
                    // Silence until every strip rests again.
                    for (int quiet = 0; quiet < 3; ++quiet)
                        mixAndCompare (sampleWise, blockWise, silence, n, sends, where + ", after");
                }
        }
}

TEST (MixerRestingStrips, HeldBlocksComeToRestWhereThePlainDecisionsDo)
{
    // The default patch plays, then the transport stops and its layers' tails die away by
    // themselves, the grains' fader closing on the way: each strip's rest after every block,
    // with the held blocks' shortcuts and without.
    const auto rests = [] (bool skips, int blockSize)
    {
        StereoMixer::skipsHeldWork = skips;
        auto processor = testing_support::playingProcessor (-1, true);
        processor->prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (juce::jmax (2, processor->getTotalNumInputChannels()), blockSize);
        juce::MidiBuffer midi;
        std::vector<uint32_t> bits;
        for (int b = 0; b * blockSize < 6 * 48000; ++b)
        {
            if (b * blockSize <= 24000 && 24000 < (b + 1) * blockSize)
                testing_support::setPlain (*processor, "playing", 0.0f);
            if (b * blockSize <= 96000 && 96000 < (b + 1) * blockSize)
                testing_support::setPlain (*processor, "grainVolume", 0.0f);
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);
            uint32_t resting = 0;
            for (int c = 0; c < StereoMixer::numChannels; ++c)
                resting |= processor->mixer.isResting (c) ? 1u << c : 0u;
            bits.push_back (resting);
        }
        StereoMixer::skipsHeldWork = true;
        return bits;
    };
    for (const int blockSize : { 16, 128 })
    {
        const auto plain = rests (false, blockSize), taken = rests (true, blockSize);
        const size_t differ = testing_support::firstDifference (plain, taken);
        EXPECT_EQ (differ, plain.size()) << "block " << blockSize << ": first difference after block " << differ;
        EXPECT_NE (plain.front(), plain.back()) << "strips come to rest";
    }
}
