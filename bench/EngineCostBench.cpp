// The whole engine at the rates and block sizes hosts use, stopped with its tails finished,
// ringing out into silence, and the spread of block times (scripts/engine-cost.sh runs them all).
#include "Bench.h"

#include <JuceHeader.h>

#include "content/SoundLibrary.h"
#include "core/OrvelProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
 #include <valgrind/callgrind.h>
 #define ORVEL_DUMP_COUNTS(name) CALLGRIND_DUMP_STATS_AT (name)
#else
 #define ORVEL_DUMP_COUNTS(name) ((void) 0)
#endif

namespace
{
void setPlain (OrvelProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

struct Rig
{
    Rig (double rate, int blockSize) : sampleRate (rate), buffer (2, blockSize)
    {
        processor.prepareToPlay (rate, blockSize);
    }
    ~Rig() { processor.releaseResources(); }

    void render (int n)
    {
        // Silence in: the instrument has no input bus and the application opens no inputs.
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();
        processor.processBlock (buffer, midi);
    }

    // Renders `seconds` (uncounted: a cost run zeroes its counts when timing starts).
    void run (double seconds)
    {
        const int blockSize = buffer.getNumSamples();
        for (auto left = (long long) (seconds * sampleRate); left > 0; left -= blockSize)
            render (blockSize);
    }

    // Renders until a whole second of output is exact zeros (at most `limitSeconds`): every
    // tail has finished. Returns the seconds it took.
    double runUntilSilent (double limitSeconds)
    {
        const int blockSize = buffer.getNumSamples();
        long long zeros = 0, done = 0;
        while (zeros < (long long) sampleRate && done < (long long) (limitSeconds * sampleRate))
        {
            render (blockSize);
            done += blockSize;
            const bool silent = buffer.getMagnitude (0, 0, blockSize) == 0.0f && buffer.getMagnitude (1, 0, blockSize) == 0.0f;
            zeros = silent ? zeros + blockSize : 0;
        }
        return (double) done / sampleRate;
    }

    BenchLine time (const std::string& name, double seconds)
    {
        const int blockSize = buffer.getNumSamples();
        return timeBlocks (name, sampleRate, blockSize, seconds, [this] (int n) { render (n); });
    }

    juce::ScopedJuceInitialiser_GUI framework;
    OrvelProcessor processor;
    double sampleRate;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

std::string caseName (const char* what, double rate, int blockSize)
{
    char text[96];
    if (rate == 48000.0)
        std::snprintf (text, sizeof (text), "%s block %d", what, blockSize);
    else
        std::snprintf (text, sizeof (text), "%s %g kHz block %d", what, rate / 1000.0, blockSize);
    return text;
}

// The default patch playing at a rate and block size.
void playing (double rate, int blockSize)
{
    Rig rig (rate, blockSize);
    setPlain (rig.processor, "playing", 1.0f);
    printLine (rig.time (caseName ("engine playing", rate, blockSize), 10.0));
}

// The default patch played for eight seconds, then stopped: the measured part is what the
// tails cost as they ring out into silence (a cost run counts it with --warmup 0 --seconds 60).
void tails (int blockSize)
{
    Rig rig (48000.0, blockSize);
    setPlain (rig.processor, "playing", 1.0f);
    rig.run (8.0);
    setPlain (rig.processor, "playing", 0.0f);
    printLine (rig.time (caseName ("tails into silence", 48000.0, blockSize), 60.0));
}

// Stopped with every tail finished: what the instrument costs while it waits.
void idle (int blockSize)
{
    Rig rig (48000.0, blockSize);
    setPlain (rig.processor, "playing", 1.0f);
    rig.run (8.0);
    setPlain (rig.processor, "playing", 0.0f);
    const double ringing = rig.runUntilSilent (180.0);
    const auto name = caseName ("idle", 48000.0, blockSize);
    char text[96];
    std::snprintf (text, sizeof (text), "tails finished %.1f s after the stop", ringing);
    printNote (name, text);
    printLine (rig.time (name, 10.0));
}

// Block times of a plain run: the median against the rare slow blocks a host hears as dropouts.
void distribution (const std::string& name, int preset)
{
    Rig rig (48000.0, 128);
    if (preset >= 0)
        rig.processor.applyPreset (preset);
    setPlain (rig.processor, "playing", 1.0f);
    std::vector<double> micros;
    micros.reserve (48000 * 30 / 128 + 1);
    rig.run (1.0);
    for (int b = 0; b < 48000 * 30 / 128; ++b)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        rig.render (128);
        micros.push_back (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1e6);
    }
    std::sort (micros.begin(), micros.end());
    const auto at = [&] (double q) { return micros[std::min (micros.size() - 1, (size_t) (q * (double) micros.size()))]; };
    char text[240];
    std::snprintf (text, sizeof (text), "30 s in blocks of 128: median %.2f us, p90 %.2f, p99 %.2f, p99.9 %.2f (%.2fx median), max %.2f",
                   at (0.5), at (0.9), at (0.99), at (0.999), at (0.999) / at (0.5), micros.back());
    printNote (name, text);
}

// Factory presets first to last, each loaded into a fresh processor and played: a cost run
// writes one count per preset (a callgrind dump named after it), so that one process under
// callgrind measures a whole range instead of one start-up per preset.
void presetRange (int first, int last)
{
    for (int p = first; p <= last; ++p)
    {
        Rig rig (48000.0, 128);
        rig.processor.applyPreset (p);
        setPlain (rig.processor, "playing", 1.0f);
        const auto name = "preset " + std::to_string (p) + " block 128";
        printLine (rig.time (name, 10.0));
        ORVEL_DUMP_COUNTS (name.c_str());
    }
}

[[maybe_unused]] const int registered = []
{
    for (int first = 0; first < SoundLibrary::numPresets; first += 15)
    {
        const int last = std::min (first + 14, SoundLibrary::numPresets - 1);
        registerBench (("presets " + std::to_string (first) + " to " + std::to_string (last) + " block 128").c_str(),
                       [first, last] { presetRange (first, last); });
    }
    for (int blockSize : { 16, 32, 64, 128, 256, 512, 1024 })
        registerBench (caseName ("engine playing", 48000.0, blockSize).c_str(), [blockSize] { playing (48000.0, blockSize); });
    for (double rate : { 44100.0, 96000.0 })
        registerBench (caseName ("engine playing", rate, 128).c_str(), [rate] { playing (rate, 128); });
    for (int blockSize : { 16, 128 })
        registerBench (caseName ("idle", 48000.0, blockSize).c_str(), [blockSize] { idle (blockSize); });
    registerBench ("tails into silence block 128", [] { tails (128); });
    registerBench ("block time distribution, default patch", [] { distribution ("block time distribution, default patch", -1); });
    registerBench ("block time distribution, preset 0", [] { distribution ("block time distribution, preset 0", 0); });
    return 0;
}();
}
