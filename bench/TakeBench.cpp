// A long take of the default patch rendered faster than real time: how full the audio ring gets and how fast the writer thread writes. The take goes to a temporary HOME and is
// deleted afterwards.
#include "Bench.h"

#include <JuceHeader.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/OrvelProcessor.h"

namespace
{
// `pace` 0 renders as fast as the processor goes, else at that many times real time.
void benchTake (const std::string& name, double pace)
{
    // The Uuid gives each run its own folder, so benches running side by side cannot write into or
    // delete each other's take.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("orvel-take-bench-" + juce::Uuid().toString());
    home.createDirectory();
    // Copied into a String because the pointer getenv returns may no longer hold the old value
    // after the setenv below.
    const juce::String previousHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    // Set before the processor exists, so that no path can be worked out from the real HOME first.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        // Declared before the processor and so destroyed after it; this scope ends both before
        // HOME is put back and the folder deleted.
        juce::ScopedJuceInitialiser_GUI framework;
        OrvelProcessor processor;
        if (auto* playing = processor.parameters.getParameter ("playing"))
            playing->setValueNotifyingHost (1.0f);
        constexpr int blockSize = 512;
        constexpr double seconds = 600.0;
        processor.prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // Runs before the record press and before the clock starts, so it counts in neither
        // `rendered` nor the wall time.
        processor.processBlock (buffer, midi);
        if (processor.pressRecord() != OrvelProcessor::RecordResult::started)
        {
            printNote (name, "could not start a take");
            return;
        }

        const auto wallStart = std::chrono::steady_clock::now();
        double rendered = 0.0;
        auto line = timeBlocks (name, 48000.0, blockSize, seconds, [&] (int n)
        {
            // The last argument avoids reallocation: a block shorter than 512 reuses the memory
            // already held.
            buffer.setSize (2, n, false, false, true);
            midi.clear();
            processor.processBlock (buffer, midi);
            rendered += n / 48000.0;
            // The deadline comes from the start time and all audio rendered so far, so a late
            // wake-up does not add up over the take. At pace 4 a 512-frame block (10.67 ms) is due
            // every 2.67 ms; when rendering is behind, the sleep returns at once.
            if (pace > 0.0)
                std::this_thread::sleep_until (wallStart + std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                                                                  std::chrono::duration<double> (rendered / pace)));
        });
        // Includes the pacing sleeps: at pace 4, 600 s of audio take at least 150 s.
        const double renderWall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        processor.clearTake(); // drains the ring and closes the files
        const double totalWall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        printLine (line);

        const auto& recorder = processor.recorder;
        // Read after clearTake, so frames still in the ring when rendering ended are counted too.
        const double frames = (double) recorder.framesWritten.load();
        // Worked out from the frame count, so it covers sample data only, not file headers.
        const double bytes = frames * PerformanceRecorder::frameFloats * sizeof (float);
        char text[400];
        std::snprintf (text, sizeof (text),
                       "%.0f frames in %.1f s wall (x%.1f real time, %.1f s more to close); ring high water %llu frames = %.2f%% of %llu; %s",
                       frames, renderWall, frames / 48000.0 / renderWall, totalWall - renderWall,
                       (unsigned long long) recorder.ringHighWater,
                       100.0 * (double) recorder.ringHighWater / (double) PerformanceRecorder::audioRingFrames,
                       (unsigned long long) PerformanceRecorder::audioRingFrames,
                       recorder.diskError.load() ? "DISK ERROR" : "no disk error");
        printNote (name + ": ring", text);
        // Rates divide by the writer's own seconds, not wall time: 48,000,000 frames in 10 s would
        // be 4,800,000 frames/s, or x100.
        std::snprintf (text, sizeof (text), "%.0f MB in %.2f s of writing: %.0f MB/s = %.0f frames/s = x%.0f real time at 48 kHz; longest pass %.1f ms",
                       bytes / 1.0e6, recorder.writerSeconds.load(), bytes / 1.0e6 / recorder.writerSeconds.load(),
                       (double) recorder.writerFrames.load() / recorder.writerSeconds.load(),
                       (double) recorder.writerFrames.load() / recorder.writerSeconds.load() / 48000.0,
                       1000.0 * recorder.writerLongestPass.load());
        printNote (name + ": writer", text);
        processor.releaseResources();
    }

    setenv ("HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();
}
}

BENCH_CASE ("take 10 minutes full speed block 512") { benchTake ("take 10 minutes full speed block 512", 0.0); }
BENCH_CASE ("take 10 minutes 4x real time block 512") { benchTake ("take 10 minutes 4x real time block 512", 4.0); }
