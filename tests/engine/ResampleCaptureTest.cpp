// Resample capture through the real processor: what it records, its 60-second cap, and how it
// becomes the grains' source.
#include <gtest/gtest.h>

#include "TakeTestSupport.h"

#include <sys/mman.h>
#include <unistd.h>

namespace
{
const juce::String noAudio = "No audio captured. Enable input channels, or record the output.";

// True when every page of the range is in memory: writing there then never waits for the system.
bool resident (const float* data, size_t count)
{
    // mincore wants a page-aligned start, so the range is widened down to the start of its first
    // page and the page count is rounded up. With 4096-byte pages, 8192 bytes at address 4100 run
    // from 4096 to 12292 and touch three pages.
    const auto page = (uintptr_t) sysconf (_SC_PAGESIZE);
    const auto begin = (uintptr_t) data & ~(page - 1);
    const auto end = (uintptr_t) (data + count);
    std::vector<unsigned char> pages ((end - begin + page - 1) / page);
    // A failed query counts as not resident, so the test fails instead of passing unproved.
    if (mincore ((void*) begin, end - begin, pages.data()) != 0)
        return false;
    // The lowest bit of an entry says whether its page is resident; the other bits are masked off.
    return std::all_of (pages.begin(), pages.end(), [] (unsigned char p) { return (p & 1) != 0; });
}
}

class ResampleCapture : public TakeFixture {};

TEST_F (ResampleCapture, TheOutputInstallsAsTheSourceInOneUndoStep)
{
    set ("playing", 1.0f);
    set ("trimStart", 0.2f);
    set ("trimEnd", 0.7f);
    render (4800);
    const auto before = processor.currentSample();
    // Counted after the parameter changes, so the one step expected below is the capture's own.
    const auto stepsBefore = processor.undoStack.size();

    std::vector<float> left, right;
    // Collects the output from here on, without the 4800 samples rendered before. The callback
    // refers to local vectors, so it is replaced as soon as the capture has been rendered.
    onBlock = [&] (const juce::AudioBuffer<float>& buffer)
    {
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            left.push_back (buffer.getSample (0, n));
            right.push_back (buffer.getSample (1, n));
        }
    };
    ASSERT_TRUE (processor.startResample (true));
    render (12345);
    onBlock = [] (const juce::AudioBuffer<float>&) {};

    const auto startedAt = juce::Time::getCurrentTime();
    EXPECT_EQ (processor.finishRecording(), "");
    EXPECT_FALSE (processor.resampling.load());

    const auto sample = processor.currentSample();
    ASSERT_EQ (sample->buffer.getNumSamples(), 12345);
    EXPECT_EQ (sample->sampleRate, 48000.0);
    for (int n = 0; n < 12345; ++n)
    {
        ASSERT_EQ (sample->buffer.getSample (0, n), left[(size_t) n]) << n;
        ASSERT_EQ (sample->buffer.getSample (1, n), right[(size_t) n]) << n;
    }
    // Two silent buffers would also match sample for sample, so the comparison above proves little
    // without this.
    EXPECT_GT (sample->buffer.getMagnitude (0, 12345), 0.01f) << "the instrument was heard";
    // The clock may pass a second between the reading above and the naming: with 10-59-59 read,
    // 11-00-00 is accepted too.
    EXPECT_TRUE (sample->name == "Recording " + startedAt.formatted ("%H-%M-%S")
                 || sample->name == "Recording " + (startedAt + juce::RelativeTime::seconds (1)).formatted ("%H-%M-%S"))
        << sample->name;
    EXPECT_EQ (processor.factorySource.load(), -1);
    EXPECT_EQ (processor.rawValue ("trimStart"), 0.0f);
    EXPECT_EQ (processor.rawValue ("trimEnd"), 1.0f);
    EXPECT_FLOAT_EQ (processor.sampleSeconds.load(), 12345.0f / 48000.0f);

    ASSERT_EQ (processor.undoStack.size(), stepsBefore + 1);
    EXPECT_EQ (processor.undoStack.back().label, "Resample source");
    processor.undo();
    EXPECT_EQ (processor.sampleName(), before->name);
    EXPECT_EQ (processor.currentSample()->buffer.getNumSamples(), before->buffer.getNumSamples());
    EXPECT_FLOAT_EQ (processor.rawValue ("trimStart"), 0.2f);
    EXPECT_EQ (processor.factorySource.load(), 0);
}

TEST_F (ResampleCapture, TheInputIsRecordedAsItArrives)
{
    ASSERT_EQ (processor.getTotalNumInputChannels(), 2) << "the application's input bus";
    // Depends on channel and sample number alone, so the check below can work out each expected
    // value again. Whole numbers from -100 to 99 over 256 are exact in a float, which allows the
    // test for equality: channel 0 starts at -0.390625, channel 1 at -0.36328125.
    const auto input = [] (int channel, int n) { return (float) ((n * 13 + channel * 7) % 200 - 100) / 256.0f; };
    ASSERT_TRUE (processor.startResample (false));
    // 1000 samples in blocks of 480 leave a last block of 40, which has to be captured as well.
    render (1000, 480, input);
    EXPECT_EQ (processor.finishRecording(), "");

    const auto sample = processor.currentSample();
    ASSERT_EQ (sample->buffer.getNumSamples(), 1000);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 1000; ++n)
            ASSERT_EQ (sample->buffer.getSample (ch, n), input (ch, n)) << ch << " " << n;
}

TEST_F (ResampleCapture, FewerThanFourSamplesInstallNothing)
{
    for (const int samples : { 0, 3, 4 })
    {
        SCOPED_TRACE (samples);
        const auto before = processor.currentSample();
        const auto steps = processor.undoStack.size();
        ASSERT_TRUE (processor.startResample (true));
        render (samples, 1);
        const auto result = processor.finishRecording();
        if (samples < 4)
        {
            EXPECT_EQ (result, noAudio);
            EXPECT_EQ (processor.currentSample(), before);
            EXPECT_EQ (processor.undoStack.size(), steps);
        }
        else
        {
            EXPECT_EQ (result, "");
            // The same processor ran the captures of 0 and 3 samples before this one, so exactly 4
            // also shows that nothing of a rejected capture is carried over; three samples left
            // behind would give 7.
            EXPECT_EQ (processor.currentSample()->buffer.getNumSamples(), 4);
            EXPECT_EQ (processor.undoStack.size(), steps + 1);
        }
    }
}

TEST_F (ResampleCapture, ACaptureStopsAtSixtySecondsOfThePreparedRate)
{
    processor.prepareToPlay (8000.0, 512);
    EXPECT_EQ (processor.captureLeft.size(), 480000u);
    set ("playing", 1.0f);
    ASSERT_TRUE (processor.startResample (true));
    // One second more than fits. The cap of 480000 samples falls inside a block, as 937 blocks of
    // 512 make 479744, so just 256 samples of the next block may be written.
    render (8000 * 61, 512);
    EXPECT_FALSE (processor.resampling.load()) << "a full capture ends by itself";
    EXPECT_EQ (processor.capturePosition.load(), 480000u);

    // The capture has already ended by itself, yet its audio still waits to be installed by this
    // call.
    EXPECT_EQ (processor.finishRecording(), "");
    EXPECT_EQ (processor.currentSample()->sampleRate, 8000.0);
    EXPECT_FLOAT_EQ (processor.sampleSeconds.load(), 60.0f);
}

TEST_F (ResampleCapture, BuffersTheAudioThreadWritesAreInMemoryBeforeItWrites)
{
    ASSERT_TRUE (processor.startResample (true));
    // Checked before any block is rendered: afterwards the writes themselves would have brought
    // pages into memory and hidden a missing preparation.
    EXPECT_TRUE (resident (processor.captureLeft.data(), processor.captureLeft.size()));
    EXPECT_TRUE (resident (processor.captureRight.data(), processor.captureRight.size()));

    ASSERT_EQ (processor.pressRecord(), Result::started);
    EXPECT_TRUE (resident (processor.recorder.audioRing.data(), processor.recorder.audioRing.size()));
    processor.clearTake();
}

TEST_F (ResampleCapture, NeedsPreparedAudio)
{
    // A processor of its own, on which prepareToPlay is not called here. Finishing after the
    // refused start gives the same message as a capture that is too short.
    OrvelProcessor unprepared;
    EXPECT_FALSE (unprepared.startResample (true));
    EXPECT_FALSE (unprepared.resampling.load());
    EXPECT_EQ (unprepared.finishRecording(), noAudio);
}
