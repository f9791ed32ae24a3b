// The mix stage writes the master's samples to the host's channels: a stereo buffer takes them
// straight, a lone channel (both sides one buffer, which keeps the right) through the mix lanes.
// Through host blocks of changing length (some longer than the prepared size), with the master gain gliding and the mix moving, every
// output bit, the output peaks, the scope and a capture of the output match mixing sample by sample.
#include <gtest/gtest.h>

#include "TakeTestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Rendered
{
    std::vector<float> output, meters, scope, captured;
};

struct Case
{
    const char* name;
    int channels;
    std::vector<int> lengths;  // host blocks, taken in turn
};

Rendered render (const Case& c, bool inStretches)
{
    SilenceShortcuts::enabled = inStretches;
    auto processor = std::make_unique<OrvelProcessor>();
    const auto set = [&processor] (const char* id, float value) { testing_support::setPlain (*processor, id, value); };
    set ("playing", 1.0f);
    set ("mix", 0.7f);  // the live input plays on its channel
    set ("grainDelaySend", 0.4f);
    processor->prepareToPlay (48000.0, 128);

    Rendered run;
    const int longest = *std::max_element (c.lengths.begin(), c.lengths.end());
    std::vector<std::vector<float>> data ((size_t) c.channels, std::vector<float> ((size_t) longest));
    std::vector<float*> pointers;
    for (auto& channel : data)
        pointers.push_back (channel.data());
    juce::MidiBuffer midi;
    const int total = 48000;
    for (int b = 0, done = 0; done < total; ++b)
    {
        const int n = c.lengths[(size_t) b % c.lengths.size()];
        const auto at = [done, n] (double seconds)
        {
            const auto s = (int) (seconds * 48000.0);
            return done <= s && s < done + n;
        };
        if (at (0.2))
        {
            EXPECT_TRUE (processor->startResample (true));
        }
        if (at (0.35))
            set ("gain", 0.3f);      // the master gain glides
        if (at (0.6))
            set ("fxWidth", 1.3f);
        if (at (0.8))
            set ("grainSolo", 1.0f);

        juce::AudioBuffer<float> buffer (pointers.data(), c.channels, n);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, 0.3f * (float) std::sin (0.01 * (done + i) * (ch + 1)));
        processor->processBlock (buffer, midi);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < n; ++i)
                run.output.push_back (buffer.getSample (ch, i));
        run.meters.push_back (processor->outputPeakLeft.load());
        run.meters.push_back (processor->outputPeakRight.load());
        done += n;
    }
    for (const auto& x : processor->scope)
        run.scope.push_back (x.load());
    const auto captured = (size_t) processor->capturePosition.load();
    run.captured.assign (processor->captureLeft.begin(), processor->captureLeft.begin() + (long) captured);
    SilenceShortcuts::enabled = true;
    return run;
}

size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && std::memcmp (&a[i], &b[i], sizeof (float)) == 0)
        ++i;
    return i == a.size() && i == b.size() ? SIZE_MAX : i;
}

class MixOutputChannels : public ::testing::TestWithParam<Case>
{
protected:
    testing_support::ScopedTemporaryHome home;
};
}

TEST_P (MixOutputChannels, MatchTheSampleWiseMix)
{
    const auto sampleBySample = render (GetParam(), false);
    const auto inStretches = render (GetParam(), true);

    float loudest = 0.0f;
    for (const float x : sampleBySample.output)
        loudest = std::max (loudest, std::abs (x));
    EXPECT_GT (loudest, 0.01f);
    EXPECT_GT (sampleBySample.captured.size(), 24000u);
    EXPECT_EQ (firstDifference (inStretches.output, sampleBySample.output), SIZE_MAX);
    EXPECT_EQ (firstDifference (inStretches.meters, sampleBySample.meters), SIZE_MAX);
    EXPECT_EQ (firstDifference (inStretches.scope, sampleBySample.scope), SIZE_MAX);
    EXPECT_EQ (firstDifference (inStretches.captured, sampleBySample.captured), SIZE_MAX);
}

INSTANTIATE_TEST_SUITE_P (Buffers, MixOutputChannels,
                          ::testing::Values (Case { "Stereo", 2, { 16, 1, 7, 33, 128, 5, 64, 31 } }, Case { "Lone", 1, { 16, 1, 7, 33, 128, 5, 64, 31 } },
                                             Case { "StereoBlock16", 2, { 16 } },
                                             // blocks longer than the prepared 128 mix in stretches from inside them
                                             Case { "StereoLongerThanPrepared", 2, { 300, 16, 200, 129 } }),
                          [] (const auto& test) { return std::string (test.param.name); });
