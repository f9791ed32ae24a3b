// Factory presets: applying one on the message thread (synthesis of its source included), and each
// preset playing through the processor at 48 kHz.
#include "Bench.h"

#include <JuceHeader.h>

#include "content/SoundLibrary.h"
#include "core/OrvelProcessor.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
 #include <valgrind/callgrind.h>
 #define PRESET_BENCH_ZERO_COUNTS() CALLGRIND_ZERO_STATS
#else
 #define PRESET_BENCH_ZERO_COUNTS() ((void) 0)
#endif

namespace
{
// Loads the preset, then plays it from its first bar: the sample is installed at the first block.
void playPreset (int preset, int blockSize, double seconds)
{
    juce::ScopedJuceInitialiser_GUI framework;
    OrvelProcessor processor;
    processor.applyPreset (preset);
    if (auto* playing = processor.parameters.getParameter ("playing"))   // presets are heard playing
        playing->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    printLine (timeBlocks ("preset " + std::to_string (preset) + " block " + std::to_string (blockSize), 48000.0,
                           blockSize, seconds, [&] (int n)
    {
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();
        processor.processBlock (buffer, midi);
        addToFingerprint (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), n);
    }));
    processor.releaseResources();
}

// One load from a processor holding the preset before it, the way a player steps through a bank.
void applyOnce (int preset)
{
    juce::ScopedJuceInitialiser_GUI framework;
    OrvelProcessor processor;
    processor.applyPreset (preset > 0 ? preset - 1 : 1);
    // Only the measured load counts: the one before it goes through the same function.
    PRESET_BENCH_ZERO_COUNTS();
    const double seconds = cpuSecondsOf ([&] { processor.applyPreset (preset); });
    addMeasuredCalls (1);
    char text[160];
    std::snprintf (text, sizeof (text), "%9.4f ms per call (median of 1)", seconds * 1e3);
    printNote ("apply preset " + std::to_string (preset), text);
}

// One case of each kind per preset (the registry copies the names).
[[maybe_unused]] const int registered = []
{
    for (int p = 0; p < SoundLibrary::numPresets; ++p)
    {
        registerBench (("preset " + std::to_string (p) + " block 128").c_str(), [p] { playPreset (p, 128, 10.0); });
        registerBench (("apply preset " + std::to_string (p)).c_str(), [p] { applyOnce (p); }, "OrvelProcessor::applyPreset*");
    }
    return 0;
}();
}

// Every preset applied in turn on one processor: CPU milliseconds per load, median and worst.
BENCH_CASE ("apply every preset")
{
    juce::ScopedJuceInitialiser_GUI framework;
    OrvelProcessor processor;
    std::vector<std::pair<double, int>> millis;
    for (int p = 0; p < SoundLibrary::numPresets; ++p)
        millis.push_back ({ cpuSecondsOf ([&] { processor.applyPreset (p); }) * 1e3, p });
    std::sort (millis.begin(), millis.end());
    char text[200];
    std::snprintf (text, sizeof (text), "median %.1f ms, worst %.1f ms (preset %d), over %d presets",
                   millis[millis.size() / 2].first, millis.back().first, millis.back().second, (int) millis.size());
    printNote ("apply every preset", text);
}
