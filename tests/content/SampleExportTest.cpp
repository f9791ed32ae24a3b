// Sample export: round trips, the trim region, and failures that leave the target alone.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/SampleFixtures.h"
#include "content/OrvelFiles.h"

#include <cstring>

using namespace sample_fixtures;

namespace
{
using testing_support::bitsOf;

void setTrims (OrvelProcessor& processor, float start, float end)
{
    for (auto [id, value] : { std::pair { "trimStart", start }, std::pair { "trimEnd", end } })
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        EXPECT_NEAR (processor.parameters.getRawParameterValue (id)->load(), value, 1.0e-6f) << id;
    }
}

void expectStereoWav (const WavContents& written, double rate, int bits, int frames)
{
    EXPECT_EQ (written.rate, rate);
    EXPECT_EQ (written.channels, 2);
    EXPECT_EQ (written.bits, bits);
    ASSERT_EQ (written.audio.getNumSamples(), frames);
}

// Values beyond the 16-bit grid and outside [-1, 1], which only a float file keeps.
float fine (int channel, int frame)
{
    return (float) std::sin (0.001 * (frame + 1) * (channel + 3)) * (frame % 17 == 0 ? 1.75f : 0.9f);
}
}

TEST (SampleExport, FloatRoundTripIsBitExact)
{
    TemporaryFolder folder;
    OrvelProcessor processor;
    processor.installSample (makeBuffer (3000, fine), 44100.0, "Fine");
    const auto target = folder["whole.wav"];

    ASSERT_EQ (processor.exportSample (target, false, true), juce::String());
    const auto written = readWav (target);
    expectStereoWav (written, 44100.0, 32, 3000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ (bitsOf (written.audio.getSample (ch, i)), bitsOf (fine (ch, i))) << ch << " " << i;
    EXPECT_EQ (folder.entries(), juce::StringArray ({ "whole.wav" }));
}

TEST (SampleExport, IntegerRoundTripIsWithinOneStepAndMonoBecomesStereo)
{
    TemporaryFolder folder;
    ASSERT_TRUE (writeWav (folder["mono.wav"], 22050.0, 1, 2000, 32, [] (int, int frame)
    {
        return (float) std::sin (0.01 * frame) * 0.99f;
    }));
    OrvelProcessor processor;
    ASSERT_EQ (processor.loadSample (folder["mono.wav"]), juce::String());
    const auto asset = processor.currentSample();

    const auto target = folder["export.wav"];
    ASSERT_EQ (processor.exportSample (target, false, false), juce::String());
    const auto written = readWav (target);
    expectStereoWav (written, 22050.0, 24, 2000);
    const float step = 1.0f / 8388608.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2000; ++i)
            ASSERT_NEAR (written.audio.getSample (ch, i), asset->buffer.getSample (0, i), step) << ch << " " << i;
}

TEST (SampleExport, TrimRegion)
{
    TemporaryFolder folder;
    OrvelProcessor processor;
    processor.installSample (makeBuffer (1000, fine), 48000.0, "Thousand");
    const auto target = folder["region.wav"];

    struct Case { float start, end; int firstFrame, frames; bool written; };
    const Case cases[] = {
        { 0.25f, 0.75f, 250, 500, true },
        { 0.0f, 1.0f, 0, 1000, true },    // the full range is the whole sample
        { 0.5f, 0.504f, 500, 4, true },   // 4 frames: the shortest region written
        { 0.5f, 0.503f, 500, 3, false },  // 3 frames: refused
        { 0.6f, 0.4f, 0, 0, false },      // end before start
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " .. " + juce::String (c.end));
        setTrims (processor, c.start, c.end);
        target.deleteFile();
        const auto result = processor.exportSample (target, true, true);
        if (! c.written)
        {
            EXPECT_EQ (result, juce::String ("The selected region is too short."));
            EXPECT_FALSE (target.exists());
            continue;
        }
        ASSERT_EQ (result, juce::String());
        const auto written = readWav (target);
        expectStereoWav (written, 48000.0, 32, c.frames);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.frames; ++i)
                ASSERT_EQ (written.audio.getSample (ch, i), fine (ch, c.firstFrame + i));
    }

    // The whole-sample export ignores the trims.
    setTrims (processor, 0.25f, 0.75f);
    ASSERT_EQ (processor.exportSample (target, false, true), juce::String());
    EXPECT_EQ (readWav (target).audio.getNumSamples(), 1000);
}

TEST (SampleExport, NothingToExport)
{
    TemporaryFolder folder;
    OrvelProcessor processor;
    processor.installSample (makeBuffer (3), 48000.0, "Three");
    EXPECT_EQ (processor.exportSample (folder["x.wav"], false, true), juce::String ("Load or record audio first."));
    std::atomic_store (&processor.sampleAsset, std::shared_ptr<const OrvelProcessor::SampleAsset>());
    EXPECT_EQ (processor.exportSample (folder["x.wav"], false, false), juce::String ("Load or record audio first."));
    EXPECT_TRUE (folder.entries().isEmpty());
}

// Every failure leaves the target as it was and no temporary file behind.
TEST (SampleExport, FailuresLeaveTargetAndFolderUntouched)
{
    TemporaryFolder folder;
    OrvelProcessor processor;
    processor.installSample (makeBuffer (500, fine), 48000.0, "Five hundred");

    // A missing folder: nothing can be opened, nothing is created.
    EXPECT_EQ (processor.exportSample (folder["missing"].getChildFile ("x.wav"), false, true),
               juce::String ("Cannot open output file."));
    EXPECT_TRUE (folder.entries().isEmpty());

    // A folder in the target's place, empty or not, survives and the written temporary file goes.
    const auto emptyFolder = folder["empty.wav"], fullFolder = folder["full.wav"];
    ASSERT_TRUE (emptyFolder.createDirectory());
    ASSERT_TRUE (fullFolder.createDirectory());
    ASSERT_TRUE (fullFolder.getChildFile ("keep.txt").replaceWithText ("keep"));
    for (const auto& target : { emptyFolder, fullFolder })
    {
        EXPECT_EQ (processor.exportSample (target, false, false), juce::String ("Cannot finalize WAV file."));
        EXPECT_TRUE (target.isDirectory());
    }
    EXPECT_EQ (folder.entries(), juce::StringArray ({ "empty.wav", "full.wav" }));
    EXPECT_EQ (fullFolder.getChildFile ("keep.txt").loadFileAsString(), juce::String ("keep"));
    EXPECT_EQ (emptyFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A refused export leaves an existing file alone; a successful one replaces it whole.
    const auto existing = folder["existing.wav"];
    ASSERT_TRUE (existing.replaceWithText ("previous contents"));
    setTrims (processor, 0.5f, 0.5f);
    EXPECT_EQ (processor.exportSample (existing, true, true), juce::String ("The selected region is too short."));
    EXPECT_EQ (existing.loadFileAsString(), juce::String ("previous contents"));
    ASSERT_EQ (processor.exportSample (existing, false, true), juce::String());
    EXPECT_EQ (readWav (existing).audio.getNumSamples(), 500);
    EXPECT_EQ (folder.entries(), juce::StringArray ({ "empty.wav", "existing.wav", "full.wav" }));
}

// The last step of an export: a failed replace touches neither the target nor the finished file,
// and never reports a replace it did not make.
TEST (SampleExport, ReplaceIsOneRenameOrNothing)
{
    TemporaryFolder folder;
    const auto target = folder["song.wav"], finished = folder[".song_temp.wav"];

    // The finished file has gone missing: the user's file stays whole, nothing is created.
    ASSERT_TRUE (target.replaceWithText ("the user's take"));
    EXPECT_FALSE (OrvelFiles::replaceByRename (finished, target));
    EXPECT_EQ (target.loadFileAsString(), juce::String ("the user's take"));
    EXPECT_EQ (folder.entries(), juce::StringArray ({ "song.wav" }));

    // A folder in the target's place stays, with what it holds; so does the finished file.
    const auto occupied = folder["folder.wav"];
    ASSERT_TRUE (occupied.getChildFile ("keep.txt").create());
    ASSERT_TRUE (finished.replaceWithText ("new audio"));
    EXPECT_FALSE (OrvelFiles::replaceByRename (finished, occupied));
    EXPECT_TRUE (occupied.getChildFile ("keep.txt").existsAsFile());
    EXPECT_EQ (finished.loadFileAsString(), juce::String ("new audio"));

    // Success: the target holds the finished file, which is gone from its hidden name.
    EXPECT_TRUE (OrvelFiles::replaceByRename (finished, target));
    EXPECT_EQ (target.loadFileAsString(), juce::String ("new audio"));
    EXPECT_EQ (folder.entries(), juce::StringArray ({ "folder.wav", "song.wav" }));
}
