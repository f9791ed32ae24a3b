// The waveform preview through the real processor: starting, replacing and stopping the player,
// its failure texts, and what the audio callback makes of it (rate, fades, duck, peaks).
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/SampleFixtures.h"
#include "content/SoundLibrary.h"
#include "engine/AllocationWatch.h"

#include <cmath>
#include <thread>

using namespace sample_fixtures;

namespace
{
const juce::String fileUnavailable = "Audio output is unavailable. Check your audio settings.";
const juce::String sourceUnavailable = "Audio output is unavailable.";
const juce::String cannotDecode = "Cannot decode this file. Choose WAV, AIFF, FLAC or MP3.";

// A playing processor with a fixed seed: two of them render the same audio block for block.
struct Player
{
    OrvelProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    explicit Player (double rate = 48000.0, int blockSize = 480)
    {
        processor.prepareToPlay (rate, blockSize);
        testing_support::setPlain (processor, "seed", 42.0f);
        testing_support::setPlain (processor, "playing", 1.0f);
        buffer.setSize (juce::jmax (2, processor.getTotalNumInputChannels()), blockSize);
    }

    const juce::AudioBuffer<float>& block()
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        return buffer;
    }
};

// What a preview must never touch.
struct Untouched
{
    std::shared_ptr<const OrvelProcessor::SampleAsset> sample;
    int factorySource;
    size_t undoSteps;
    std::vector<float> values;

    explicit Untouched (OrvelProcessor& p)
        : sample (p.currentSample()), factorySource (p.factorySource.load()), undoSteps (p.undoStack.size())
    {
        for (auto* parameter : p.getParameters())
            values.push_back (parameter->getValue());
    }

    bool operator== (const Untouched& other) const
    {
        return sample == other.sample && factorySource == other.factorySource && undoSteps == other.undoSteps
            && values == other.values;
    }
};

// The preview's weight at read position `pos` of a preview of `len` frames that fades over `fade`.
double weight (double pos, double len, double fade)
{
    return 0.4 * std::min ({ (len - pos) / fade, pos / fade, 1.0 });
}
}

TEST (WaveformPreview, StartsReplacesAndStopsWithoutTouchingTheSound)
{
    TemporaryFolder folder;
    ASSERT_TRUE (writeWav (folder["first.wav"], 44100.0, 1, 3000, 16));
    ASSERT_TRUE (writeWav (folder["second.wav"], 22050.0, 2, 500, 16));
    Player player;
    auto& p = player.processor;
    const Untouched before (p);

    EXPECT_EQ (p.startWaveformPreview (folder["first.wav"]), "");
    EXPECT_TRUE (p.previewPlaying.load());
    EXPECT_EQ (p.previewSourceRate, 44100.0) << "a file keeps its own rate";
    ASSERT_EQ (p.previewBuffer.getNumChannels(), 2);
    ASSERT_EQ (p.previewBuffer.getNumSamples(), 3000);
    for (int n = 0; n < 3000; n += 7)
        ASSERT_EQ (p.previewBuffer.getSample (1, n), pattern (0, n)) << "a mono file plays on both sides";

    player.block();
    EXPECT_NEAR (p.previewPosition, 480 * 44100.0 / 48000.0, 1e-6);

    // A second file replaces the first at once and starts from its beginning.
    EXPECT_EQ (p.startWaveformPreview (folder["second.wav"]), "");
    EXPECT_TRUE (p.previewPlaying.load());
    EXPECT_EQ (p.previewPosition, 0.0);
    EXPECT_EQ (p.previewSourceRate, 22050.0);
    ASSERT_EQ (p.previewBuffer.getNumSamples(), 500);
    EXPECT_EQ (p.previewBuffer.getSample (1, 3), pattern (1, 3));

    p.stopWaveformPreview();
    EXPECT_FALSE (p.previewPlaying.load());
    EXPECT_EQ (p.previewBuffer.getNumSamples(), 0);
    p.stopWaveformPreview(); // stopping an idle player is harmless
    EXPECT_FALSE (p.previewPlaying.load());
    player.block();

    // A factory source plays at 48000 Hz, bit for bit what the library synthesises.
    EXPECT_EQ (p.previewFactorySource (7), "");
    EXPECT_TRUE (p.previewPlaying.load());
    EXPECT_EQ (p.previewSourceRate, 48000.0);
    const auto [left, right] = SoundLibrary::generate (7);
    ASSERT_EQ (p.previewBuffer.getNumSamples(), (int) left.size());
    for (size_t n = 0; n < left.size(); ++n)
    {
        ASSERT_EQ (p.previewBuffer.getSample (0, (int) n), left[n]) << n;
        ASSERT_EQ (p.previewBuffer.getSample (1, (int) n), right[n]) << n;
    }
    player.block();

    EXPECT_TRUE (Untouched (p) == before) << "no preview changes the sample, a parameter or the history";

    // Releasing the audio ends the preview.
    p.releaseResources();
    EXPECT_FALSE (p.previewPlaying.load());
    EXPECT_EQ (p.previewBuffer.getNumSamples(), 0);
}

TEST (WaveformPreview, FailuresReportTheirTextAndLeaveThePlayerAsItWas)
{
    TemporaryFolder folder;
    ASSERT_TRUE (writeWav (folder["good.wav"], 48000.0, 2, 1000, 16));
    folder["junk.wav"].replaceWithText ("not audio");

    {
        OrvelProcessor idle; // never prepared: no audio output
        EXPECT_EQ (idle.startWaveformPreview (folder["good.wav"]), fileUnavailable);
        EXPECT_EQ (idle.previewFactorySource (0), sourceUnavailable);
        EXPECT_FALSE (idle.previewPlaying.load());
        EXPECT_EQ (idle.previewBuffer.getNumSamples(), 0);
    }

    Player player;
    auto& p = player.processor;
    ASSERT_EQ (p.startWaveformPreview (folder["good.wav"]), "");
    player.block();
    const double position = p.previewPosition;

    // A file that fails to decode gives the import's own text; the running preview goes on.
    for (const auto& name : { "junk.wav", "missing.wav" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (p.startWaveformPreview (folder[name]), cannotDecode);
        EXPECT_TRUE (p.previewPlaying.load());
        EXPECT_EQ (p.previewBuffer.getNumSamples(), 1000);
        EXPECT_EQ (p.previewPosition, position);
    }

    p.releaseResources();
    EXPECT_EQ (p.startWaveformPreview (folder["good.wav"]), fileUnavailable);
    EXPECT_EQ (p.previewFactorySource (3), sourceUnavailable);
    EXPECT_FALSE (p.previewPlaying.load());
}

// The host may release the processor while the message thread synthesises a source or decodes a
// file: the preview must not start on audio that is gone.
TEST (WaveformPreview, AReleaseDuringTheWorkKeepsThePlayerIdle)
{
    TemporaryFolder folder;
    ASSERT_TRUE (writeWav (folder["long.wav"], 48000.0, 2, 48000, 16));
    Player player;
    auto& p = player.processor;

    {
        // The synthesis reserves its 12 seconds of audio (over 2 MB per side) first.
        AllocationWatch release (1 << 20, [&p] { p.releaseResources(); });
        EXPECT_EQ (p.previewFactorySource (0), sourceUnavailable);
        EXPECT_TRUE (release.fired());
    }
    EXPECT_FALSE (p.previewPlaying.load());
    EXPECT_EQ (p.previewBuffer.getNumSamples(), 0);

    p.prepareToPlay (48000.0, 480);
    {
        AllocationWatch release (48000 * sizeof (float), [&p] { p.releaseResources(); });
        EXPECT_EQ (p.startWaveformPreview (folder["long.wav"]), fileUnavailable);
        EXPECT_TRUE (release.fired());
    }
    EXPECT_FALSE (p.previewPlaying.load());
    EXPECT_EQ (p.previewBuffer.getNumSamples(), 0);

    p.prepareToPlay (48000.0, 480);
    EXPECT_EQ (p.previewFactorySource (0), "") << "prepared again, it plays";
}

// A 24 kHz preview at a 48 kHz output: half a frame per output sample, interpolated, faded in and
// out over 8 ms of its own rate, mixed at 0.4 over the instrument at 0.6.
TEST (WaveformPreview, TheMixFollowsThePreviewsRateFadesAndDuck)
{
    TemporaryFolder folder;
    constexpr int frames = 1000;
    ASSERT_TRUE (writeWav (folder["slow.wav"], 24000.0, 2, frames, 16));
    Player reference, player;
    auto& p = player.processor;
    ASSERT_EQ (p.startWaveformPreview (folder["slow.wav"]), "");

    const double fade = 0.008 * 24000.0; // 192 frames, under half the preview
    int n = 0;
    float instrumentPeak = 0.0f;
    for (int b = 0; b < 6; ++b)
    {
        const auto& expected = reference.block();
        const auto& heard = player.block();
        float blockPeak[2] = {};
        for (int i = 0; i < heard.getNumSamples(); ++i, ++n)
        {
            const double pos = n * 0.5;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float instrument = expected.getSample (ch, i);
                instrumentPeak = std::max (instrumentPeak, std::abs (instrument));
                float want = instrument;
                if (pos < frames)
                {
                    const int j = (int) pos;
                    const double frac = pos - j;
                    const double a = pattern (ch, j), z = pattern (ch, std::min (frames - 1, j + 1));
                    const double w = weight (pos, frames, fade);
                    want = (float) (instrument * (1.0 - w) + (a + (z - a) * frac) * w);
                }
                ASSERT_NEAR (heard.getSample (ch, i), want, 2e-6) << "sample " << n << " side " << ch;
                blockPeak[ch] = std::max (blockPeak[ch], std::abs (heard.getSample (ch, i)));
            }
        }
        EXPECT_GE (p.outputPeakLeft.load(), blockPeak[0]) << "block " << b;
        EXPECT_GE (p.outputPeakRight.load(), blockPeak[1]) << "block " << b;
        EXPECT_EQ (p.previewPlaying.load(), n < 2 * frames) << "a 1000-frame preview lasts 2000 samples";
    }
    EXPECT_GT (instrumentPeak, 1e-3f) << "the instrument was playing under the preview";
}

// At full weight the instrument is heard at 60 % of its level; the fades of a 48 kHz preview span
// 384 samples, and a preview of 100 frames fades over half its length each way.
TEST (WaveformPreview, ASilentPreviewDucksTheInstrument)
{
    TemporaryFolder folder;
    const auto silence = [] (int, int) { return 0.0f; };
    ASSERT_TRUE (writeWav (folder["quiet.wav"], 48000.0, 2, 4800, 16, silence));
    ASSERT_TRUE (writeWav (folder["short.wav"], 48000.0, 2, 100, 16, silence));

    struct Case { const char* file; int at; float gain; };
    for (const auto& c : { Case { "quiet.wav", 0, 1.0f }, Case { "quiet.wav", 192, 0.8f },
                           Case { "quiet.wav", 384, 0.6f }, Case { "quiet.wav", 2400, 0.6f },
                           Case { "quiet.wav", 4800 - 192, 0.8f }, Case { "quiet.wav", 4800, 1.0f },
                           Case { "short.wav", 25, 0.8f }, Case { "short.wav", 50, 0.6f },
                           Case { "short.wav", 75, 0.8f }, Case { "short.wav", 100, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.file << " at " << c.at);
        constexpr int blockSize = 96;
        Player reference (48000.0, blockSize), player (48000.0, blockSize);
        for (int b = 0; b < 250; ++b) // half a second, for the instrument to sound
        {
            reference.block();
            player.block();
        }
        ASSERT_EQ (player.processor.startWaveformPreview (folder[c.file]), "");
        for (int b = 0; b < c.at / blockSize; ++b)
        {
            reference.block();
            player.block();
        }
        const auto& expected = reference.block();
        const auto& heard = player.block();
        const int i = c.at % blockSize;
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_GT (std::abs (expected.getSample (ch, i)), 1e-4f);
            EXPECT_NEAR (heard.getSample (ch, i), expected.getSample (ch, i) * c.gain, 1e-6f);
        }
    }
}

// The audio thread never waits for the message thread: a held lock skips the preview for a block.
TEST (WaveformPreview, ABusyLockSkipsTheBlock)
{
    TemporaryFolder folder;
    ASSERT_TRUE (writeWav (folder["a.wav"], 48000.0, 2, 48000, 16));
    Player reference, player;
    auto& p = player.processor;
    ASSERT_EQ (p.startWaveformPreview (folder["a.wav"]), "");
    player.block();
    reference.block();
    const double position = p.previewPosition;

    std::atomic<bool> held { false }, done { false };
    std::thread holder ([&] {
        const juce::SpinLock::ScopedLockType lock (p.previewLock);
        held = true;
        while (! done)
            std::this_thread::yield();
    });
    while (! held)
        std::this_thread::yield();
    const auto& expected = reference.block();
    const auto& heard = player.block();
    done = true;
    holder.join();

    EXPECT_EQ (p.previewPosition, position);
    EXPECT_TRUE (p.previewPlaying.load());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < heard.getNumSamples(); ++i)
            ASSERT_EQ (heard.getSample (ch, i), expected.getSample (ch, i));
}
