// The whole engine at the rates and block sizes hosts use, stopped with its tails finished,
// ringing out into silence, and the spread of block times (scripts/engine-cost.sh runs them all).
#include "Bench.h"

#include <JuceHeader.h>

#include "content/SoundLibrary.h"
#include "core/OrvelProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
 #include <valgrind/callgrind.h>
 #define ORVEL_DUMP_COUNTS(name) CALLGRIND_DUMP_STATS_AT (name)
 #define ORVEL_ZERO_BLOCK_COUNTS() CALLGRIND_ZERO_STATS
#else
 #define ORVEL_DUMP_COUNTS(name) ((void) 0)
 #define ORVEL_ZERO_BLOCK_COUNTS() ((void) 0)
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
        addToFingerprint (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), n);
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

// Block times of plain runs: the median against the rare slow blocks a host hears as dropouts.
// One pass's times carry the machine's own noise (preemption, other work on a shared core); the
// same seed and state render the same blocks every pass, so each block's least time over several
// passes is the work the block itself asks for. Both are reported, with the slowest blocks by
// that least time, so that a spike in the work can be found (block indices count from the first
// timed block, after one second of warm-up).
void distribution (const std::string& name, int preset)
{
    constexpr int numBlocks = 48000 * 30 / 128, passes = 5;
    std::vector<double> least ((size_t) numBlocks, 1.0e30), first;
    for (int pass = 0; pass < passes; ++pass)
    {
        Rig rig (48000.0, 128);
        if (preset >= 0)
            rig.processor.applyPreset (preset);
        setPlain (rig.processor, "playing", 1.0f);
        rig.run (1.0);
        for (int b = 0; b < numBlocks; ++b)
        {
            const auto start = juce::Time::getHighResolutionTicks();
            rig.render (128);
            const double micros = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1e6;
            least[(size_t) b] = std::min (least[(size_t) b], micros);
            if (pass == 0)
                first.push_back (micros);
        }
    }
    const auto report = [&] (const char* what, std::vector<double> micros)
    {
        std::sort (micros.begin(), micros.end());
        const auto at = [&] (double q) { return micros[std::min (micros.size() - 1, (size_t) (q * (double) micros.size()))]; };
        char text[300];
        std::snprintf (text, sizeof (text), "%s: median %.2f us, p90 %.2f, p99 %.2f, p99.9 %.2f (%.2fx median), max %.2f", what, at (0.5),
                       at (0.9), at (0.99), at (0.999), at (0.999) / at (0.5), micros.back());
        printNote (name, text);
    };
    report ("30 s in blocks of 128, one pass", first);
    report ("each block's least time over 5 passes", least);

    std::vector<int> order ((size_t) numBlocks);
    for (int b = 0; b < numBlocks; ++b)
        order[(size_t) b] = b;
    std::partial_sort (order.begin(), order.begin() + 12, order.end(), [&] (int a, int b) { return least[(size_t) a] > least[(size_t) b]; });
    std::string slowest = "slowest blocks by least time:";
    for (int k = 0; k < 12; ++k)
    {
        char item[48];
        std::snprintf (item, sizeof (item), " %d (%.1f)", order[(size_t) k], least[(size_t) order[(size_t) k]]);
        slowest += item;
    }
    printNote (name, slowest);
}

// The instructions of single blocks, by the indices the distribution reports (ORVEL_BLOCKS, a
// comma-separated list): under callgrind each listed block is counted and dumped on its own,
// named after its index, so a slow block's work can be read function by function.
void blockCounts (int preset)
{
    std::vector<int> wanted;
    if (const char* list = std::getenv ("ORVEL_BLOCKS"))
        for (const auto& item : juce::StringArray::fromTokens (list, ",", ""))
            wanted.push_back (item.getIntValue());
    std::sort (wanted.begin(), wanted.end());
    Rig rig (48000.0, 128);
    if (preset >= 0)
        rig.processor.applyPreset (preset);
    setPlain (rig.processor, "playing", 1.0f);
    rig.run (1.0);
    for (int b = 0; ! wanted.empty() && b <= wanted.back(); ++b)
    {
        const bool counted = std::binary_search (wanted.begin(), wanted.end(), b);
        if (counted)
            ORVEL_ZERO_BLOCK_COUNTS();
        rig.render (128);
        if (counted)
            ORVEL_DUMP_COUNTS (("block " + std::to_string (b)).c_str());
    }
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
    registerBench ("block counts, default patch", [] { blockCounts (-1); });
    registerBench ("block counts, preset 0", [] { blockCounts (0); });
    return 0;
}();
}
