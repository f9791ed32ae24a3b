// The mixer skips what a block holds: a held block visits only the strips it leaves in doubt,
// only strips fading toward silence are asked whether their silence may turn, and sends held at
// zero and a duck held at unity add nothing. Whole sessions of factory presets and the default
// patch, at short, odd, long and changing block sizes, with channels and the space moved
// mid-run, render the same output bits and publish the same meters as the plain forms.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
struct Session
{
    std::string name;
    int preset;                   // -1: the default patch
    std::vector<int> blockSizes;  // taken in turn
};

// Parameter moves at these times (seconds): gains, pans, mutes and solos glide; sends open and
// close again (so a send lands at zero, with others still open); soloing the return ducks every
// source; the room resizes the reverb. The live input's channel moves while it rests in silence,
// before the input sounds.
const std::vector<testing_support::TimedMove> moves {
    { 0.10, "grainVolume", 0.4f },      { 0.18, "asterPan", 0.6f },        { 0.24, "padDelaySend", 0.5f },  { 0.30, "room", 0.3f },
    { 0.38, "padMute", 1.0f },          { 0.46, "bassSolo", 1.0f },        { 0.52, "padMute", 0.0f },       { 0.58, "bassSolo", 0.0f },
    { 0.06, "grainSpaceSend", 0.6f },   { 0.68, "padDelaySend", 0.0f },    { 0.74, "returnSolo", 1.0f },    { 1.12, "returnSolo", 0.0f },
    { 0.88, "grainSend", 0.0f },        { 0.45, "textureShimmerSend", 0.3f }, { 0.98, "room", 0.9f },    { 0.50, "grainSpaceSend", 0.0f },
    { 1.08, "textureMute", 1.0f },      { 1.36, "grainVolume", 0.9f },     { 1.20, "asterSolo", 1.0f },     { 1.26, "asterSolo", 0.0f },
    { 1.30, "textureShimmerSend", 0.0f }, { 0.20, "inputVolume", 0.5f },  { 0.40, "inputPan", -0.5f },
    { 0.50, "mix", 0.7f },              { 1.32, "grainSolo", 1.0f },
};

constexpr double inputFrom = 0.9;

constexpr double seconds = 1.4;

// The output and, after each block, every channel's published peak, hold and RMS, as bits.
std::vector<uint32_t> render (const Session& session, bool skips)
{
    StereoMixer::skipsHeldWork = skips;
    auto processor = testing_support::playingProcessor (session.preset, true);
    const int largest = *std::max_element (session.blockSizes.begin(), session.blockSizes.end());
    processor->prepareToPlay (48000.0, largest);

    std::vector<uint32_t> bits;
    const int inputs = processor->getTotalNumInputChannels();
    testing_support::playSession (
        *processor, session.blockSizes, seconds, bits, moves,
        [inputs] (juce::AudioBuffer<float>& block, int done)
        {
            for (int ch = 0; ch < inputs; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    if (done + i >= (int) (inputFrom * 48000.0))
                        block.setSample (ch, i, 0.3f * (float) std::sin (0.01 * (done + i) * (ch + 1)));
        },
        [&]
        {
            for (int c = 0; c < OrvelProcessor::numMixerChannels; ++c)
            {
                bits.push_back (testing_support::bitsOf (processor->channelPeaks[c].load()));
                bits.push_back (testing_support::bitsOf (processor->channelPeakHolds[c].load()));
                bits.push_back (testing_support::bitsOf (processor->channelRms[c].load()));
            }
        });
    StereoMixer::skipsHeldWork = true;
    return bits;
}

class MixerBlocks : public ::testing::TestWithParam<Session>
{
};
}

TEST_P (MixerBlocks, HeldWorkSkippedKeepsTheBitsAndMeters)
{
    const auto plain = render (GetParam(), false);
    const auto taken = render (GetParam(), true);
    EXPECT_TRUE (testing_support::sameBits (plain, taken));

    float loudest = 0.0f;
    for (const auto b : plain)
    {
        float x;
        std::memcpy (&x, &b, sizeof (x));
        loudest = std::max (loudest, std::abs (x));
    }
    EXPECT_GT (loudest, 0.01f);
}

namespace
{
const std::vector<int> changing { 16, 1, 100, 37, 128, 5, 64, 31 };

std::vector<Session> sessions()
{
    std::vector<Session> all;
    const std::pair<const char*, int> patches[] = { { "Preset3", 3 }, { "Preset40", 40 }, { "Preset101", 101 }, { "DefaultPatch", -1 } };
    const std::pair<const char*, std::vector<int>> sizes[] = {
        { "Block16", { 16 } }, { "Block1", { 1 } }, { "Block100", { 100 } }, { "Block128", { 128 } }, { "Changing", changing },
    };
    for (const auto& patch : patches)
        for (const auto& size : sizes)
            all.push_back ({ std::string (patch.first) + size.first, patch.second, size.second });
    return all;
}
}

INSTANTIATE_TEST_SUITE_P (Sessions, MixerBlocks, ::testing::ValuesIn (sessions()), [] (const auto& test) { return test.param.name; });
