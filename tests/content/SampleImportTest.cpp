// Sample import: decoding limits, channel mapping, bad files, the peak overview and the mailbox.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/OrvelFiles.h"
#include "content/SampleFixtures.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

using namespace sample_fixtures;

namespace
{
const juce::String cannotDecode = "Cannot decode this file. Choose WAV, AIFF, FLAC or MP3.";
const juce::String outOfLimits = "Choose an audio file up to 120 seconds.";
const juce::String decodeFailed = "Audio decode failed.";

// Parameters an import resets.
const char* const importedIds[] = { "grainSynthOn", "trimStart", "trimEnd" };

float plainValue (OrvelProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

void setPlainValue (OrvelProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Everything a failed import must leave as it was.
struct SampleState
{
    std::shared_ptr<const OrvelProcessor::SampleAsset> asset;
    OrvelProcessor::SampleHandoff* pending = nullptr;
    float seconds = 0.0f;
    int factorySource = 0;
    std::vector<float> values;

    explicit SampleState (OrvelProcessor& processor)
        : asset (processor.currentSample()), pending (processor.pendingSample.load()),
          seconds (processor.sampleSeconds.load()), factorySource (processor.factorySource.load())
    {
        for (auto* id : importedIds)
            values.push_back (plainValue (processor, id));
    }

    bool operator== (const SampleState& other) const
    {
        return asset == other.asset && pending == other.pending && seconds == other.seconds
            && factorySource == other.factorySource && values == other.values;
    }
};

// A processor holding a known sample, a factory index and moved trims, so an import's changes show.
struct ImportFixture
{
    OrvelProcessor processor;

    ImportFixture()
    {
        processor.installSample (makeBuffer (4800), 48000.0, "Before");
        processor.factorySource = 7;
        setPlainValue (processor, "trimStart", 0.25f);
        setPlainValue (processor, "trimEnd", 0.75f);
        setPlainValue (processor, "grainSynthOn", 1.0f);
    }
};

void expectPlaysAsset (const OrvelProcessor::SampleHandoff& handoff, const OrvelProcessor::SampleAsset& asset)
{
    ASSERT_EQ (handoff.left.size(), (size_t) asset.buffer.getNumSamples());
    ASSERT_EQ (handoff.right.size(), (size_t) asset.buffer.getNumSamples());
    EXPECT_EQ (handoff.sampleRate, asset.sampleRate);
    for (int i = 0; i < asset.buffer.getNumSamples(); ++i)
    {
        ASSERT_EQ (handoff.left[(size_t) i], asset.buffer.getSample (0, i)) << "frame " << i;
        ASSERT_EQ (handoff.right[(size_t) i], asset.buffer.getSample (1, i)) << "frame " << i;
    }
}

bool runTool (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    return process.start (arguments, juce::ChildProcess::wantStdErr)
        && process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
}
}

//==============================================================================
TEST (SampleImport, GeneratedFixtures)
{
    TemporaryFolder folder;
    struct Case
    {
        const char* name;
        double rate;
        int channels, frames, bits;
        juce::String expected;
    };
    const Case cases[] = {
        { "mono.wav", 44100.0, 1, 1000, 16, {} },
        { "six.wav", 48000.0, 6, 64, 32, {} },
        { "exactly120s.wav", 8000.0, 1, 960000, 16, {} },
        { "frameOver120s.wav", 8000.0, 1, 960001, 16, outOfLimits },
        { "threeFrames.wav", 48000.0, 2, 3, 16, outOfLimits },
        { "fourFrames.wav", 48000.0, 2, 4, 16, {} },
        { "rate7999.wav", 7999.0, 2, 100, 16, outOfLimits },
        { "rate8000.wav", 8000.0, 2, 100, 24, {} },
        { "rate384000.wav", 384000.0, 2, 100, 24, {} },
        { "rate384001.wav", 384001.0, 2, 100, 24, outOfLimits },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder[c.name];
        ASSERT_TRUE (writeWav (file, c.rate, c.channels, c.frames, c.bits));

        ImportFixture fixture;
        auto& processor = fixture.processor;
        const SampleState before (processor);
        const auto steps = processor.undoStack.size();

        EXPECT_EQ (processor.loadSample (file), c.expected);
        if (c.expected.isNotEmpty())
        {
            EXPECT_TRUE (SampleState (processor) == before);
            EXPECT_EQ (processor.undoStack.size(), steps);
            continue;
        }
        ASSERT_EQ (processor.undoStack.size(), steps + 1);
        EXPECT_EQ (processor.undoStack.back().label, juce::String ("Import waveform"));

        const auto asset = processor.currentSample();
        ASSERT_NE (asset, nullptr);
        ASSERT_NE (asset, before.asset);
        EXPECT_EQ (asset->name, juce::String (c.name));
        EXPECT_EQ (asset->sampleRate, c.rate);
        ASSERT_EQ (asset->buffer.getNumChannels(), 2);
        ASSERT_EQ (asset->buffer.getNumSamples(), c.frames);
        EXPECT_FLOAT_EQ (processor.sampleSeconds.load(), (float) (c.frames / c.rate));
        EXPECT_EQ (processor.factorySource.load(), -1);
        EXPECT_EQ (processor.sampleName(), juce::String (c.name));

        // A mono file plays on both sides; a wider file gives its first two channels.
        const float tolerance = c.bits == 32 ? 0.0f : 1.0f / (float) (1 << (c.bits - 1));
        for (int i = 0; i < c.frames; ++i)
        {
            ASSERT_NEAR (asset->buffer.getSample (0, i), pattern (0, i), tolerance) << "frame " << i;
            ASSERT_NEAR (asset->buffer.getSample (1, i), pattern (c.channels == 1 ? 0 : 1, i), tolerance) << "frame " << i;
        }

        auto* pending = processor.pendingSample.load();
        ASSERT_NE (pending, nullptr);
        expectPlaysAsset (*pending, *asset);

        // The grain layer plays the sample, over its whole length.
        for (auto* id : importedIds)
            EXPECT_EQ (plainValue (processor, id), juce::String (id) == "trimEnd" ? 1.0f : 0.0f) << id;

        // One step takes the whole import back.
        processor.undo();
        EXPECT_EQ (processor.sampleName(), juce::String ("Before"));
        EXPECT_EQ (processor.factorySource.load(), before.factorySource);
        EXPECT_NEAR (plainValue (processor, "trimStart"), 0.25f, 1.0e-6f);
    }
}

TEST (SampleImport, OtherFormatsTheChooserOffers)
{
    TemporaryFolder folder;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    ASSERT_TRUE (writeAudio (aiff, folder["tone.aiff"], 44100.0, 2, 500, 24));
    ASSERT_TRUE (writeAudio (flac, folder["tone.flac"], 96000.0, 1, 500, 24));

    for (const auto* name : { "tone.aiff", "tone.flac" })
    {
        SCOPED_TRACE (name);
        OrvelProcessor processor;
        EXPECT_EQ (processor.loadSample (folder[name]), juce::String());
        const auto asset = processor.currentSample();
        ASSERT_NE (asset, nullptr);
        ASSERT_EQ (asset->buffer.getNumSamples(), 500);
        const bool mono = juce::String (name) == "tone.flac";
        EXPECT_EQ (asset->sampleRate, mono ? 96000.0 : 44100.0);
        for (int i = 0; i < 500; ++i)
        {
            ASSERT_NEAR (asset->buffer.getSample (0, i), pattern (0, i), 1.0e-6f);
            ASSERT_NEAR (asset->buffer.getSample (1, i), pattern (mono ? 0 : 1, i), 1.0e-6f);
        }
    }
}

TEST (SampleImport, Mp3ThroughTheFrameworkReader)
{
    TemporaryFolder folder;
    const auto wav = folder["sine.wav"], mp3 = folder["sine.mp3"];
    // One second of 440 Hz, louder on the left so a swapped or folded pair shows.
    ASSERT_TRUE (writeWav (wav, 44100.0, 2, 44100, 16, [] (int channel, int frame)
    {
        return (channel == 0 ? 0.5f : 0.25f) * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * frame / 44100.0);
    }));
    ASSERT_TRUE (runTool ({ "lame", "--quiet", "-b", "192", wav.getFullPathName(), mp3.getFullPathName() }))
        << "lame (installed by scripts/setup.sh) must encode the fixture";

    OrvelProcessor processor;
    ASSERT_EQ (processor.loadSample (mp3), juce::String());
    const auto asset = processor.currentSample();
    ASSERT_NE (asset, nullptr);
    EXPECT_EQ (asset->name, juce::String ("sine.mp3"));
    EXPECT_EQ (asset->sampleRate, 44100.0);
    // The decoder keeps the encoder's delay and frame padding: a little longer than the input.
    EXPECT_GE (processor.sampleSeconds.load(), 1.0f);
    EXPECT_LT (processor.sampleSeconds.load(), 1.1f);

    const float leftRms = asset->buffer.getRMSLevel (0, 0, asset->buffer.getNumSamples());
    const float rightRms = asset->buffer.getRMSLevel (1, 0, asset->buffer.getNumSamples());
    EXPECT_NEAR (leftRms, 0.5f / std::sqrt (2.0f), 0.05f);
    EXPECT_NEAR (rightRms, 0.25f / std::sqrt (2.0f), 0.03f);
}

TEST (SampleImport, NonFiniteSamplesBecomeZeroEverywhere)
{
    TemporaryFolder folder;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto file = folder["nonFinite.wav"];
    ASSERT_TRUE (writeWav (file, 48000.0, 2, 64, 32, [=] (int channel, int frame)
    {
        if (frame == 5) return channel == 0 ? nan : -inf;
        if (frame == 9) return channel == 0 ? inf : 0.5f;
        return pattern (channel, frame);
    }));

    OrvelProcessor processor;
    ASSERT_EQ (processor.loadSample (file), juce::String());
    const auto asset = processor.currentSample();
    ASSERT_NE (asset, nullptr);
    EXPECT_EQ (asset->buffer.getSample (0, 5), 0.0f);
    EXPECT_EQ (asset->buffer.getSample (1, 5), 0.0f);
    EXPECT_EQ (asset->buffer.getSample (0, 9), 0.0f);
    EXPECT_EQ (asset->buffer.getSample (1, 9), 0.5f);
    EXPECT_EQ (asset->buffer.getSample (1, 8), pattern (1, 8));
    EXPECT_EQ (asset->peaks[0], 0.5f);
    ASSERT_NE (processor.pendingSample.load(), nullptr);
    expectPlaysAsset (*processor.pendingSample.load(), *asset);
}

// Files cut short anywhere, or filled with noise, must give a message and leave everything as it was
// (or, where the format cannot tell, decode to finite audio).
TEST (SampleImport, TruncatedAndRandomFilesFailCleanly)
{
    TemporaryFolder folder;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    ASSERT_TRUE (writeWav (folder["whole.wav"], 44100.0, 2, 1000, 16));
    ASSERT_TRUE (writeWav (folder["whole32.wav"], 44100.0, 2, 1000, 32));
    ASSERT_TRUE (writeAudio (aiff, folder["whole.aiff"], 44100.0, 2, 1000, 24));
    ASSERT_TRUE (writeAudio (flac, folder["whole.flac"], 44100.0, 2, 20000, 16));

    ImportFixture fixture;
    auto& processor = fixture.processor;

    auto tryImport = [&] (const juce::File& file, bool mustFail)
    {
        const SampleState before (processor);
        const auto result = processor.loadSample (file);
        if (mustFail)
        {
            EXPECT_FALSE (result.isEmpty());
        }
        if (result.isNotEmpty())
        {
            EXPECT_TRUE (result == cannotDecode || result == outOfLimits || result == decodeFailed) << result;
            EXPECT_TRUE (SampleState (processor) == before);
        }
        else
        {
            EXPECT_TRUE (testing_support::allFinite (processor.currentSample()->buffer));
        }
    };

    // Uncompressed data announces its length in the header: any cut must be noticed. The FLAC
    // decoder pads missing frames with silence itself; there only a cut header is an error.
    for (const auto* name : { "whole.wav", "whole32.wav", "whole.aiff", "whole.flac" })
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder[name].loadFileAsData (bytes));
        const auto size = (int) bytes.getSize();
        const bool uncompressed = ! juce::String (name).endsWith (".flac");
        for (int cut : { 0, 3, 11, 12, 20, 36, 44, 54, 60, size / 2, size - 7, size - 1 })
        {
            SCOPED_TRACE (juce::String (name) + " cut to " + juce::String (cut));
            const auto file = folder["cut" + folder[name].getFileExtension()];
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), (size_t) cut));
            tryImport (file, uncompressed || cut < 42);
        }
    }

    // Noise under every name the chooser offers. MP3 has no header to check: its decoder takes
    // any run of bytes that looks like frames, so noise may load there, as finite audio.
    juce::Random random (20240611);
    for (const auto* extension : { ".wav", ".aiff", ".flac", ".mp3", ".ogg" })
        for (int round = 0; round < 12; ++round)
        {
            juce::MemoryBlock noise ((size_t) random.nextInt ({ 1, 8192 }));
            random.fillBitsRandomly (noise.getData(), noise.getSize());
            const auto file = folder[juce::String ("noise") + extension];
            ASSERT_TRUE (file.replaceWithData (noise.getData(), noise.getSize()));
            SCOPED_TRACE (file.getFileName() + " round " + juce::String (round));
            tryImport (file, juce::String (extension) != ".mp3");
        }

    // A name no registered format claims.
    const SampleState before (processor);
    ASSERT_TRUE (writeWav (folder["tone.txt"], 44100.0, 2, 100, 16));
    EXPECT_EQ (processor.loadSample (folder["tone.txt"]), cannotDecode);
    EXPECT_EQ (processor.loadSample (folder["missing.wav"]), cannotDecode);
    EXPECT_TRUE (SampleState (processor) == before);
}

// A file within the limits may still need more memory than is left: the import must fail with a
// message, not end the host, and keep the current sample.
TEST (SampleImport, AllocationFailureLeavesEverythingInPlace)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits do not mix with the sanitizer's shadow memory";
#else
    TemporaryFolder folder;
    const auto file = folder["long.wav"];
    // 120 s at 192 kHz, mono 16-bit: 46 MB on disk, 184 MB as a stereo float buffer, as much again
    // to install. Written with a plain stream: the framework's file streams sync to disk on close.
    constexpr uint32_t frames = 192000 * 120;
    {
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
        auto put = [&] (uint32_t value, int bytes) { for (int b = 0; b < bytes; ++b) out.put ((char) ((value >> (8 * b)) & 0xff)); };
        out.write ("RIFF", 4); put (36 + frames * 2, 4); out.write ("WAVEfmt ", 8);
        put (16, 4); put (1, 2); put (1, 2); put (192000, 4); put (192000 * 2, 4); put (2, 2); put (16, 2);
        out.write ("data", 4); put (frames * 2, 4);
        std::vector<char> silence (1 << 20, 0);
        for (uint32_t written = 0; written < frames * 2; written += (uint32_t) silence.size())
            out.write (silence.data(), (std::streamsize) std::min<uint32_t> ((uint32_t) silence.size(), frames * 2 - written));
        ASSERT_TRUE (out.good());
    }

    ImportFixture fixture;
    auto& processor = fixture.processor;
    const SampleState before (processor);

    auto importWithin = [&] (size_t headroomBytes)
    {
        rlimit original {};
        getrlimit (RLIMIT_AS, &original);
        size_t pages = 0;
        juce::StringArray statm;
        statm.addTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", {});
        pages = (size_t) statm[0].getLargeIntValue();
        rlimit limited = original;
        limited.rlim_cur = (rlim_t) (pages * (size_t) getpagesize() + headroomBytes);
        setrlimit (RLIMIT_AS, &limited);
        const auto result = processor.loadSample (file);
        setrlimit (RLIMIT_AS, &original);
        return result;
    };

    constexpr size_t megabyte = 1 << 20;
    EXPECT_EQ (importWithin (100 * megabyte), decodeFailed); // the decode buffer does not fit
    EXPECT_TRUE (SampleState (processor) == before);
    EXPECT_EQ (importWithin (280 * megabyte), decodeFailed); // the buffer fits, the hand-off copy does not
    EXPECT_TRUE (SampleState (processor) == before);

    EXPECT_EQ (processor.loadSample (file), juce::String());
    EXPECT_EQ (processor.currentSample()->buffer.getNumSamples(), (int) frames);
#endif
}

//==============================================================================
TEST (SampleAssets, PeakOverviewRepeatsShortSamplesAndIsZeroWhenEmpty)
{
    OrvelProcessor processor;
    // Frame f is (f + 1) / 16 on the left and -(f + 1) / 8 on the right: the right is larger.
    processor.installSample (makeBuffer (10, [] (int channel, int frame)
    {
        return channel == 0 ? (float) (frame + 1) / 16.0f : -(float) (frame + 1) / 8.0f;
    }), 48000.0, "Ten");
    auto asset = processor.currentSample();
    for (int bin = 0; bin < 1024; ++bin)
        ASSERT_EQ (asset->peaks[(size_t) bin], (float) (10 * bin / 1024 + 1) / 8.0f) << "bin " << bin;
    EXPECT_EQ (asset->peaks[102], 1.0f / 8.0f);
    EXPECT_EQ (asset->peaks[103], 2.0f / 8.0f);

    processor.installSample (juce::AudioBuffer<float> (2, 0), 44100.0, "Empty");
    asset = processor.currentSample();
    for (float peak : asset->peaks)
        ASSERT_EQ (peak, 0.0f);
    EXPECT_EQ (processor.sampleSeconds.load(), 0.0f);
    EXPECT_EQ (processor.sampleName(), juce::String ("Empty"));

    std::atomic_store (&processor.sampleAsset, std::shared_ptr<const OrvelProcessor::SampleAsset>());
    EXPECT_EQ (processor.sampleName(), juce::String ("No sample loaded"));
}

// Bins of 13 frames: each bin's loudest frame sits at a different place in it (any of four
// neighbours, or the odd one after them), on either side and with either sign; non-finite
// values in the last frames become zeros and never count.
TEST (SampleAssets, PeakOverviewFindsTheLoudestFrameAnywhereInItsBin)
{
    constexpr int perBin = 13, frames = 1024 * perBin;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    OrvelProcessor processor;
    processor.installSample (makeBuffer (frames, [=] (int channel, int frame)
    {
        const int bin = frame / perBin;
        if (frame >= frames - 3)
            return channel == 0 ? nan : -inf;
        if (frame % perBin == bin % perBin && channel == bin % 2)
            return (bin % 3 == 0 ? -1.0f : 1.0f) * (float) (bin + 1) / 2048.0f;
        return 1.0f / 4096.0f;
    }), 48000.0, "Bins");
    const auto asset = processor.currentSample();
    for (int bin = 0; bin < 1024; ++bin)
    {
        // The last bin's loudest frame, 9 of 13 (1023 % 13), comes before the cut values.
        ASSERT_EQ (asset->peaks[(size_t) bin], (float) (bin + 1) / 2048.0f) << "bin " << bin;
    }
    for (int frame = frames - 3; frame < frames; ++frame)
    {
        EXPECT_EQ (asset->buffer.getSample (0, frame), 0.0f);
        EXPECT_EQ (asset->buffer.getSample (1, frame), 0.0f);
    }
}

// The mailbox through the real audio callback: one block takes the pending record at most.
struct MailboxFixture
{
    OrvelProcessor processor;

    MailboxFixture()
    {
        processor.prepareToPlay (48000.0, 64);
        testing_support::renderBlocks (processor, 64, 1); // takes whatever the constructor installed
        // The timer frees what the engine gave back.
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([this] { return processor.retiredSample.load() == nullptr; }));
    }

    void install (int frames, float value, double rate)
    {
        processor.installSample (makeBuffer (frames, [=] (int, int) { return value; }), rate, juce::String (value));
    }

    void expectEnginePlays (int frames, float value, double rate)
    {
        const auto& engine = processor.grainEngine;
        ASSERT_EQ (engine.sampleLeft.size(), (size_t) frames);
        ASSERT_EQ (engine.sampleRight.size(), (size_t) frames);
        EXPECT_EQ (engine.sampleLeft.front(), value);
        EXPECT_EQ (engine.sampleRight.back(), value);
        EXPECT_EQ (engine.sampleRate, rate);
    }
};

TEST (SampleMailbox, SecondInstallReplacesARecordNeverTaken)
{
    MailboxFixture fixture;
    auto& processor = fixture.processor;
    ASSERT_EQ (processor.pendingSample.load(), nullptr);
    ASSERT_EQ (processor.retiredSample.load(), nullptr);

    fixture.install (100, 0.1f, 48000.0);
    fixture.install (200, 0.2f, 44100.0);
    testing_support::renderBlocks (processor, 64, 1);
    fixture.expectEnginePlays (200, 0.2f, 44100.0);
    EXPECT_EQ (processor.pendingSample.load(), nullptr);
    ASSERT_NE (processor.retiredSample.load(), nullptr);

    // The engine's previous vectors wait in the retired record; the timer frees them.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return processor.retiredSample.load() == nullptr; }));
    testing_support::renderBlocks (processor, 64, 2);
    fixture.expectEnginePlays (200, 0.2f, 44100.0);
}

TEST (SampleMailbox, PendingRecordWaitsWhileOldDataIsRetired)
{
    MailboxFixture fixture;
    auto& processor = fixture.processor;
    fixture.install (100, 0.1f, 48000.0);
    testing_support::renderBlocks (processor, 64, 1);
    ASSERT_NE (processor.retiredSample.load(), nullptr);

    // An install frees the retired record itself, so the next block takes the new sample.
    fixture.install (200, 0.2f, 48000.0);
    EXPECT_EQ (processor.retiredSample.load(), nullptr);
    testing_support::renderBlocks (processor, 64, 1);
    fixture.expectEnginePlays (200, 0.2f, 48000.0);
    ASSERT_NE (processor.retiredSample.load(), nullptr);

    // A record that arrives while old data still waits (a block ran between an install's
    // clean-up and its hand-off) stays pending, block after block, until the timer has run.
    auto* late = new OrvelProcessor::SampleHandoff { std::vector<float> (300, 0.3f), std::vector<float> (300, 0.3f), 32000.0 };
    delete processor.pendingSample.exchange (late);
    testing_support::renderBlocks (processor, 64, 3);
    fixture.expectEnginePlays (200, 0.2f, 48000.0);
    EXPECT_EQ (processor.pendingSample.load(), late);

    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return processor.retiredSample.load() == nullptr; }));
    testing_support::renderBlocks (processor, 64, 1);
    fixture.expectEnginePlays (300, 0.3f, 32000.0);
    EXPECT_EQ (processor.pendingSample.load(), nullptr);
}

//==============================================================================
TEST (OrvelFiles, CancelledChooserImportsNothing)
{
    juce::FileChooser chooser ("Load audio", {}, "*.wav;*.aif;*.aiff;*.flac;*.mp3", false);
    int calls = 0;
    const auto result = OrvelFiles::importSelection (chooser, [&] (const juce::File&)
    {
        ++calls;
        return juce::String ("imported");
    });
    EXPECT_EQ (result, juce::String());
    EXPECT_EQ (calls, 0);
}
