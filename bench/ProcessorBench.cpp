// Whole-processor cases: the current patch rendered through processBlock.
#include "Bench.h"

#include <JuceHeader.h>

#include "core/OrvelProcessor.h"

namespace
{
void benchProcessor (const std::string& name, int blockSize, double seconds)
{
    juce::ScopedJuceInitialiser_GUI framework;
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    printLine (timeBlocks (name, 48000.0, blockSize, seconds, [&] (int n)
    {
        buffer.setSize (2, n, false, false, true);
        midi.clear();
        processor.processBlock (buffer, midi);
    }));
    processor.releaseResources();
}
}

BENCH_CASE ("processor default patch block 16")  { benchProcessor ("processor default patch block 16", 16, 10.0); }
BENCH_CASE ("processor default patch block 128") { benchProcessor ("processor default patch block 128", 128, 10.0); }
BENCH_CASE ("processor default patch block 512") { benchProcessor ("processor default patch block 512", 512, 10.0); }
