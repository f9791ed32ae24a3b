// Soak run: the processor renders on its own thread, as a host's audio thread does, while this
// thread (the message thread) loads presets, rolls dice, imports samples, moves parameters,
// captures and recalls scenes, saves and restores state and undoes, for a given time. Built
// with ThreadSanitizer or AddressSanitizer it shows races and memory faults between the two.
//
//   orvel_soak [SECONDS] [SEED]       (scripts/soak.sh builds and runs it; default 600 s)
//
// Exit code 0 when every rendered sample was finite; 1 at the first one that was not.
#include <JuceHeader.h>

#include "content/SoundLibrary.h"
#include "core/OrvelProcessor.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maximumBlock = 1024;
// Hosts change the block size between calls up to what they prepared; odd sizes included.
constexpr int blockSizes[] = { 128, 16, 1024, 333, 1, 64, 517, 256 };

struct AudioThread
{
    explicit AudioThread (OrvelProcessor& p) : processor (p) {}

    void start() { thread = std::thread ([this] { run(); }); }
    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, maximumBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        uint64_t block = 0;
        while (running)
        {
            const int n = blockSizes[(block / 64) % std::size (blockSizes)];
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            midi.clear();
            // Now and then a note and a controller, as a keyboard would send them.
            if (block % 97 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (int) (block % 24), (juce::uint8) 100), 0);
            if (block % 97 == 40)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (int) ((block - 40) % 24)), 0);
            if (block % 53 == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (int) (block % 128)), 0);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
            {
                const float* data = buffer.getReadPointer (ch);
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (data[i]))
                    {
                        if (! nonFinite.exchange (true))
                            std::fprintf (stderr, "soak: sample %d of block %llu (channel %d) is not finite\n", i,
                                          (unsigned long long) block, ch);
                        running = false;
                    }
                peak = std::max (peak.load(), buffer.getMagnitude (ch, 0, n));
            }
            ++block;
            blocks = block;
            samples += (uint64_t) n;
        }
    }

    OrvelProcessor& processor;
    std::thread thread;
    std::atomic<bool> running { true }, nonFinite { false };
    std::atomic<uint64_t> blocks { 0 }, samples { 0 };
    std::atomic<float> peak { 0.0f };
};

// Short sample files of different shapes to import: mono, stereo at another rate, and the
// shortest sample the instrument takes.
std::vector<juce::File> writeSampleFiles (const juce::File& folder, std::mt19937& random)
{
    struct Shape { const char* name; int channels; double rate; int frames; };
    const Shape shapes[] = { { "mono.wav", 1, 44100.0, 44100 }, { "stereo.wav", 2, 96000.0, 150000 },
                             { "tiny.wav", 1, 48000.0, OrvelProcessor::minimumSampleFrames } };
    std::vector<juce::File> files;
    std::uniform_real_distribution<float> noise (-0.8f, 0.8f);
    juce::WavAudioFormat wav;
    for (const auto& shape : shapes)
    {
        juce::AudioBuffer<float> buffer (shape.channels, shape.frames);
        for (int ch = 0; ch < shape.channels; ++ch)
            for (int i = 0; i < shape.frames; ++i)
                buffer.setSample (ch, i, noise (random));
        const auto file = folder.getChildFile (shape.name);
        auto* stream = new juce::FileOutputStream (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, shape.rate, (unsigned) shape.channels,
                                                                              24, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            continue;
        }
        writer->writeFromAudioSampleBuffer (buffer, 0, shape.frames);
        writer.reset();
        files.push_back (file);
    }
    return files;
}

// The edits a player and a host make, chosen at random.
struct MessageThreadEdits
{
    MessageThreadEdits (OrvelProcessor& p, uint32_t seed, std::vector<juce::File> files)
        : processor (p), random (seed), sampleFiles (std::move (files)) {}

    int pick (int count) { return std::uniform_int_distribution<int> (0, count - 1) (random); }
    float unit() { return std::uniform_real_distribution<float> (0.0f, 1.0f) (random); }

    void moveParameters()
    {
        const auto& all = processor.getParameters();
        processor.beginEdit ("Soak moves");
        for (int k = 0, count = 1 + pick (12); k < count; ++k)
        {
            auto* parameter = all[pick (all.size())];
            // Keep the transport on: a stopped transport renders little.
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == "playing")
                continue;
            const float value = pick (4) == 0 ? (float) pick (2) : unit();
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (value);
            parameter->endChangeGesture();
        }
        processor.endEdit();
    }

    void keepPlaying()
    {
        if (auto* playing = processor.parameters.getParameter ("playing"); playing != nullptr && playing->getValue() < 0.5f)
            playing->setValueNotifyingHost (1.0f);
    }

    void step()
    {
        switch (pick (16))
        {
            case 14:
                // An audition: a rolled patch heard, then kept or taken back.
                processor.beginPreview();
                processor.rollAmbientPatch ((uint32_t) random());
                if (pick (2) == 0) processor.keepPreview(); else processor.revertPreview();
                ++counts[1];
                break;
            case 15:
                // A factory source previewed over the output, then stopped.
                if (previewing) processor.stopWaveformPreview(); else processor.previewFactorySource (pick (SoundLibrary::numSources));
                previewing = ! previewing;
                ++counts[2];
                break;
            case 0: processor.applyPreset (pick (SoundLibrary::numPresets)); ++counts[0]; break;
            case 1: processor.rollPerformance(); ++counts[1]; break;
            case 2: processor.rollAmbientPatch ((uint32_t) random()); ++counts[1]; break;
            case 3: processor.makeVariation(); ++counts[1]; break;
            case 4:
                if (! sampleFiles.empty())
                    processor.loadSample (sampleFiles[(size_t) pick ((int) sampleFiles.size())]);
                ++counts[2];
                break;
            case 5: processor.loadFactorySample (pick (SoundLibrary::numSources)); ++counts[2]; break;
            case 6: case 7: moveParameters(); ++counts[3]; break;
            case 8: processor.captureScene (pick (2)); ++counts[4]; break;
            case 9: processor.recallScene (pick (2)); ++counts[4]; break;
            case 10:
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                saved = state;
                ++counts[5];
                break;
            }
            case 11:
                if (saved.getSize() > 0)
                    processor.setStateInformation (saved.getData(), (int) saved.getSize());
                ++counts[5];
                break;
            case 12: processor.undo(); ++counts[6]; break;
            default: processor.redo(); ++counts[6]; break;
        }
        keepPlaying();
    }

    OrvelProcessor& processor;
    std::mt19937 random;
    std::vector<juce::File> sampleFiles;
    juce::MemoryBlock saved;
    bool previewing = false;
    // presets, dice and auditions, imports and previews, parameter moves, scenes, state, undo and redo
    long counts[7] {};
};
}

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 600.0;
    const auto seed = (uint32_t) (argc > 2 ? std::strtoul (argv[2], nullptr, 10) : 23u);

    juce::ScopedJuceInitialiser_GUI framework;
    const auto folder = juce::File::createTempFile ("orvel-soak");
    folder.createDirectory();
    std::mt19937 fileRandom (seed);
    auto files = writeSampleFiles (folder, fileRandom);

    int status = 0;
    {
        OrvelProcessor processor;
        processor.prepareToPlay (sampleRate, maximumBlock);
        if (auto* playing = processor.parameters.getParameter ("playing"))
            playing->setValueNotifyingHost (1.0f);

        AudioThread audio (processor);
        MessageThreadEdits edits (processor, seed, std::move (files));
        audio.start();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        double nextReport = 60.0;
        long steps = 0;
        while (audio.running && juce::Time::getMillisecondCounterHiRes() - start < seconds * 1000.0)
        {
            edits.step();
            ++steps;
            // Timers and async updates the edits queued run here, as in the application.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
            const double elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
            if (elapsed >= nextReport)
            {
                std::printf ("soak: %.0f s, %llu blocks, %ld edits\n", elapsed, (unsigned long long) audio.blocks.load(), steps);
                std::fflush (stdout);
                nextReport += 60.0;
            }
        }
        audio.stop();
        processor.releaseResources();

        const auto& c = edits.counts;
        std::printf ("soak: %.1f s of audio in %llu blocks while %ld edits ran (presets %ld, dice %ld, imports %ld, "
                     "parameter moves %ld, scenes %ld, state %ld, undo/redo %ld); peak %.3f\n",
                     (double) audio.samples.load() / sampleRate, (unsigned long long) audio.blocks.load(), steps,
                     c[0], c[1], c[2], c[3], c[4], c[5], c[6], (double) audio.peak.load());
        if (audio.nonFinite)
        {
            std::printf ("soak: FAILED, the output was not finite\n");
            status = 1;
        }
    }
    folder.deleteRecursively();
    return status;
}
