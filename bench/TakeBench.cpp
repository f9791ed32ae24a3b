// A long take of the default patch rendered as fast as the processor goes: how full the audio
// ring gets and how fast the writer thread writes. The take goes to a temporary HOME and is
// deleted afterwards.
#include "Bench.h"

#include <JuceHeader.h>

#include <chrono>
#include <cstdlib>

#include "core/OrvelProcessor.h"

BENCH_CASE ("take 10 minutes default patch block 512")
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("orvel-take-bench-" + juce::Uuid().toString());
    home.createDirectory();
    const juce::String previousHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI framework;
        OrvelProcessor processor;
        if (auto* playing = processor.parameters.getParameter ("playing"))
            playing->setValueNotifyingHost (1.0f);
        constexpr int blockSize = 512;
        constexpr double seconds = 600.0;
        processor.prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        if (processor.pressRecord() != OrvelProcessor::RecordResult::started)
        {
            printNote ("take 10 minutes", "could not start a take");
            return;
        }

        const auto wallStart = std::chrono::steady_clock::now();
        auto line = timeBlocks ("take 10 minutes default patch block 512", 48000.0, blockSize, seconds, [&] (int n)
        {
            buffer.setSize (2, n, false, false, true);
            midi.clear();
            processor.processBlock (buffer, midi);
        });
        const double renderWall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        processor.clearTake(); // drains the ring and closes the files
        const double totalWall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        printLine (line);

        const auto& recorder = processor.recorder;
        const double frames = (double) recorder.framesWritten.load();
        const double bytes = frames * PerformanceRecorder::frameFloats * sizeof (float);
        char text[400];
        std::snprintf (text, sizeof (text),
                       "%.0f frames in %.1f s wall (x%.1f real time, %.1f s more to close); ring high water %llu frames = %.2f%% of %llu; %s",
                       frames, renderWall, seconds / renderWall, totalWall - renderWall,
                       (unsigned long long) recorder.ringHighWater,
                       100.0 * (double) recorder.ringHighWater / (double) PerformanceRecorder::audioRingFrames,
                       (unsigned long long) PerformanceRecorder::audioRingFrames,
                       recorder.diskError.load() ? "DISK ERROR" : "no disk error");
        printNote ("take ring", text);
        std::snprintf (text, sizeof (text), "%.0f MB in %.2f s of writing: %.0f MB/s = %.0f frames/s = x%.0f real time at 48 kHz; longest pass %.1f ms",
                       bytes / 1.0e6, recorder.writerSeconds.load(), bytes / 1.0e6 / recorder.writerSeconds.load(),
                       (double) recorder.writerFrames.load() / recorder.writerSeconds.load(),
                       (double) recorder.writerFrames.load() / recorder.writerSeconds.load() / 48000.0,
                       1000.0 * recorder.writerLongestPass.load());
        printNote ("take writer throughput", text);
        processor.releaseResources();
    }

    setenv ("HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();
}
