// The mixer keeps its block-start decisions while its channels hold, and runs its strips' voice
// filters side by side; a session of factory presets (designer voices with filters on every
// layer) with channels muted, soloed, panned, filtered and moved renders, block by block, the
// same bits and meters as the plain forms: every decision made afresh each block, each filter
// run on its own.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
struct Case
{
    const char* name;
    bool* shortcut;
    int preset;
    int blockSize;
};

std::vector<float> render (const Case& c, bool on)
{
    *c.shortcut = on;
    auto processor = std::make_unique<OrvelProcessor>();
    processor->applyPreset (c.preset);
    const auto set = [&processor] (const char* id, float value) { testing_support::setPlain (*processor, id, value); };
    set ("playing", 1.0f);
    set ("grainDelaySend", 0.4f);
    processor->prepareToPlay (48000.0, c.blockSize);

    // Moves at these times (seconds): each channel change starts glides and new decisions.
    struct Move
    {
        double at;
        const char* id;
        float value;
    };
    const Move moves[] = {
        { 0.4, "padMute", 1.0f },          { 0.7, "padMute", 0.0f },        { 0.9, "bassSolo", 1.0f },
        { 1.2, "bassSolo", 0.0f },         { 1.3, "grainPan", -0.7f },      { 1.5, "textureHP", 200.0f },
        { 1.6, "asterFilterMode", 6.0f },  { 1.8, "padFilterCutoff", 300.0f }, { 1.9, "grainFilterDrive", 9.0f },
        { 2.1, "textureFilterMode", 0.0f }, { 2.3, "orbVolume", 0.2f },     { 2.5, "textureHP", 0.0f },
        // The live input's channel moves while it rests in silence, then the input sounds.
        { 0.5, "mix", 0.7f },
    };
    constexpr double inputFrom = 1.0;

    std::vector<float> result;
    juce::AudioBuffer<float> buffer (juce::jmax (2, processor->getTotalNumInputChannels()), c.blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < 3 * 48000; done += c.blockSize)
    {
        for (const auto& move : moves)
        {
            const auto n = (int) (move.at * 48000.0);
            if (done <= n && n < done + c.blockSize)
                set (move.id, move.value);
        }
        buffer.clear();
        for (int ch = 0; ch < processor->getTotalNumInputChannels(); ++ch)
            for (int i = 0; i < c.blockSize; ++i)
                if (done + i >= (int) (inputFrom * 48000.0))
                    buffer.setSample (ch, i, 0.3f * (float) std::sin (0.01 * (done + i) * (ch + 1)));
        midi.clear();
        processor->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            result.insert (result.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + c.blockSize);
        for (int channel = 0; channel < OrvelProcessor::numMixerChannels; ++channel)
        {
            result.push_back (processor->channelPeaks[channel].load());
            result.push_back (processor->channelRms[channel].load());
        }
    }
    *c.shortcut = true;
    return result;
}
}

class MixerShortcuts : public ::testing::TestWithParam<Case>
{
};

TEST_P (MixerShortcuts, KeepTheBitsOfThePlainForm)
{
    const auto plain = render (GetParam(), false);
    const auto taken = render (GetParam(), true);
    ASSERT_EQ (plain.size(), taken.size());
    size_t differ = 0;
    while (differ < plain.size() && std::memcmp (&plain[differ], &taken[differ], sizeof (float)) == 0)
        ++differ;
    EXPECT_EQ (differ, plain.size()) << "first difference at value " << differ << ": " << taken[differ] << " for " << plain[differ];
    float loudest = 0.0f;
    for (size_t i = 0; i < plain.size(); ++i)
        loudest = std::max (loudest, std::abs (plain[i]));
    EXPECT_GT (loudest, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Cases, MixerShortcuts,
                          ::testing::Values (Case { "blockSkipsPreset3", &StereoMixer::blockSkips, 3, 128 },
                                             Case { "blockSkipsPreset40Block16", &StereoMixer::blockSkips, 40, 16 },
                                             Case { "filtersTogetherPreset3", &StereoMixer::filtersTogether, 3, 128 },
                                             Case { "filtersTogetherPreset101Block100", &StereoMixer::filtersTogether, 101, 100 }),
                          [] (const auto& test) { return std::string (test.param.name); });
