// The mixer and everything after it run over stretches of the block after the sample loop: a
// session through every path of the mix (layer sends, echoes, the return's width, drive and
// tremolo, a solo fading the other channels (the pad's designer voices among them), the return's solo ducking the sources, a take
// starting inside a block, a resample capture, host blocks longer than the prepared
// size) renders the same bits, meters and captured audio as mixing sample by sample.
#include <gtest/gtest.h>

#include "TakeTestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <cstring>
#include <vector>

namespace
{
struct MixRender
{
    std::vector<float> output, meters, captured;
    uint64_t takeFrames = 0;
};

struct Case
{
    const char* name;
    int preparedBlock, hostBlock;
    int preset = -1;  // a factory preset first (its designer pad voices ask for the pad's silence)
};

class MixQueue : public ::testing::TestWithParam<Case>
{
protected:
    testing_support::ScopedTemporaryHome home; // the takes go under its Music folder

    static MixRender render (const Case& c, bool inStretches)
    {
        SilenceShortcuts::enabled = inStretches;
        auto processor = std::make_unique<OrvelProcessor>();
        if (c.preset >= 0)
            processor->applyPreset (c.preset);
        const auto set = [&processor] (const char* id, float value) { testing_support::setPlain (*processor, id, value); };
        set ("playing", 1.0f);
        set ("mix", 0.7f);  // the live input plays on its channel
        set ("bassLevel", 0.8f);
        set ("drumsOn", 1.0f);
        set ("grainDelaySend", 0.5f);
        set ("padShimmerSend", 0.4f);
        set ("inputSpaceSend", 0.6f);
        set ("fxWidth", 1.4f);
        set ("fxDrive", 0.3f);
        set ("fxTremolo", 0.5f);
        set ("fxTremoloRate", 2.0f);
        set ("recordTail", 0.1f);
        set ("recordAlign", 1.0f);  // the take starts at a bar, inside a block
        set ("tempo", 190.0f);      // bars 1.263 s apart
        processor->prepareToPlay (48000.0, c.preparedBlock);

        MixRender result;
        juce::AudioBuffer<float> buffer (juce::jmax (2, processor->getTotalNumInputChannels()), c.hostBlock);
        juce::MidiBuffer midi;
        const int total = 3 * 48000;
        for (int done = 0; done < total; done += c.hostBlock)
        {
            const auto at = [done, &c] (double seconds)
            {
                const auto n = (int) (seconds * 48000.0);
                return done <= n && n < done + c.hostBlock;
            };
            if (at (0.3))
            {
                EXPECT_TRUE (processor->startResample (true));
            }
            if (at (0.8))
                set ("grainSolo", 1.0f);  // the other sources fade to silence
            if (at (1.5))
            {
                EXPECT_EQ (processor->pressRecord(), OrvelProcessor::RecordResult::started);
            }
            if (at (1.4))
                set ("grainSolo", 0.0f);
            if (at (1.7))
                set ("returnSolo", 1.0f);  // the duck fades the sources out
            if (at (2.0))
                set ("returnSolo", 0.0f);
            if (at (2.7))
            {
                EXPECT_EQ (processor->pressRecord(), OrvelProcessor::RecordResult::stopQueued);
            }

            buffer.clear();
            for (int ch = 0; ch < processor->getTotalNumInputChannels(); ++ch)
                for (int i = 0; i < c.hostBlock; ++i)
                    buffer.setSample (ch, i, 0.3f * (float) std::sin (0.01 * (done + i) * (ch + 1)));
            processor->processBlock (buffer, midi);
            for (int i = 0; i < c.hostBlock; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    result.output.push_back (buffer.getSample (ch, i));
            for (int channel = 0; channel < OrvelProcessor::numMixerChannels; ++channel)
            {
                result.meters.push_back (processor->channelPeaks[channel].load());
                result.meters.push_back (processor->channelRms[channel].load());
            }
            result.meters.push_back (processor->outputPeakLeft.load());
            result.meters.push_back (processor->inputPeak.load());
        }
        const auto captured = (size_t) processor->capturePosition.load();
        result.captured.assign (processor->captureLeft.begin(), processor->captureLeft.begin() + (long) captured);
        result.takeFrames = processor->recorder.framesWritten.load();
        SilenceShortcuts::enabled = true;
        return result;
    }
};

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
}

TEST_P (MixQueue, MixingInStretchesKeepsEveryBit)
{
    const auto sampleBySample = render (GetParam(), false);
    const auto inStretches = render (GetParam(), true);

    EXPECT_GT (sampleBySample.captured.size(), 48000u);
    EXPECT_GT (sampleBySample.takeFrames, 0u);
    EXPECT_TRUE (sameBits (inStretches.output, sampleBySample.output));
    EXPECT_TRUE (sameBits (inStretches.meters, sampleBySample.meters));
    EXPECT_TRUE (sameBits (inStretches.captured, sampleBySample.captured));
    EXPECT_EQ (inStretches.takeFrames, sampleBySample.takeFrames);
}

INSTANTIATE_TEST_SUITE_P (Blocks, MixQueue,
                          ::testing::Values (Case { "block128", 128, 128 }, Case { "block16", 16, 16 }, Case { "block1024", 1024, 1024 },
                                             Case { "hostBlockLongerThanPrepared", 128, 300 },
                                             Case { "preset20", 128, 128, 20 }),
                          [] (const auto& test) { return std::string (test.param.name); });
