// Whole-processor cases: a patch rendered through processBlock at 48 kHz.
#include "Bench.h"

#include <JuceHeader.h>

#include "core/OrvelProcessor.h"

namespace
{
using PatchSetUp = std::function<void (OrvelProcessor&)>;

void setPlain (OrvelProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

BenchLine measureProcessor (const std::string& name, int blockSize, double seconds, const PatchSetUp& setUp)
{
    juce::ScopedJuceInitialiser_GUI framework;
    OrvelProcessor processor;
    setUp (processor);
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    auto line = timeBlocks (name + " block " + std::to_string (blockSize), 48000.0, blockSize, seconds, [&] (int n)
    {
        // Silence in: the instrument has no input bus and the application opens no inputs, so
        // the block must not carry the last block's output in as live input.
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();
        processor.processBlock (buffer, midi);
    });
    processor.releaseResources();
    return line;
}

void benchProcessor (const std::string& name, int blockSize, double seconds, const PatchSetUp& setUp)
{
    printLine (measureProcessor (name, blockSize, seconds, setUp));
}

// Every layer off: what remains is the frame, its parameter reads and the control plane.
void emptyPatch (OrvelProcessor& processor)
{
    for (auto* id : { "grainOn", "orbOn", "padOn", "textureOn", "textureBOn", "drumsOn" })
        setPlain (processor, id, 0.0f);
    setPlain (processor, "playing", 1.0f);
}

void defaultPatch (OrvelProcessor& processor)
{
    setPlain (processor, "playing", 1.0f);
}

// The default patch with the drums on and the generated bass at full level.
void rhythmPatch (OrvelProcessor& processor)
{
    defaultPatch (processor);
    setPlain (processor, "drumsOn", 1.0f);
    setPlain (processor, "bassLevel", 1.0f);
}

// The default patch with all six LFOs and six routes moving destinations of the grains,
// the drums and the effects (every moved read converts through its range).
void modulatedPatch (OrvelProcessor& processor)
{
    rhythmPatch (processor);
    const float targets[6] = { 1, 2, 30, 31, 28, 38 };  // position, size, drum density, tone, reverb, bass tone
    for (int n = 0; n < 6; ++n)
    {
        setPlain (processor, OrvelProcessor::lfoIds[n][1], (float) (n % 4));
        setPlain (processor, OrvelProcessor::lfoIds[n][2], targets[n]);
        setPlain (processor, OrvelProcessor::lfoIds[n][3], 0.3f);
        setPlain (processor, OrvelProcessor::indexedId ("response", n, 1), targets[5 - n]);
        setPlain (processor, OrvelProcessor::indexedId ("response", n, 2), 0.2f);
    }
}

// The collision instrument alone, with the default patch's settings.
void asterismAlone (OrvelProcessor& processor)
{
    emptyPatch (processor);
    setPlain (processor, "orbOn", 1.0f);
}

// The collision instrument alone keeping all 64 voices sounding: fast rotation, eight particles,
// free rhythm, every impact a note, no wall repeat limit, the longest release.
void asterismFullPool (OrvelProcessor& processor)
{
    asterismAlone (processor);
    setPlain (processor, "rotation", 100.0f);
    setPlain (processor, "drift", 1.0f);
    setPlain (processor, "balls", 8.0f);
    setPlain (processor, "bounce", 100.0f);
    setPlain (processor, "probability", 1.0f);
    setPlain (processor, "orbRelease", 12.0f);
    setPlain (processor, "bloom", 1.0f);
}
}

BENCH_CASE ("every layer off block 16")  { benchProcessor ("every layer off", 16, 10.0, emptyPatch); }
BENCH_CASE ("every layer off block 64")  { benchProcessor ("every layer off", 64, 10.0, emptyPatch); }
BENCH_CASE ("every layer off block 128") { benchProcessor ("every layer off", 128, 10.0, emptyPatch); }
BENCH_CASE ("every layer off block 512") { benchProcessor ("every layer off", 512, 10.0, emptyPatch); }
// What a block costs beyond its samples: the 16-sample block time less 16 samples at the
// per-sample cost of 512-sample blocks.
BENCH_CASE ("frame fixed cost per block")
{
    const auto small = measureProcessor ("every layer off", 16, 10.0, emptyPatch);
    const auto large = measureProcessor ("every layer off", 512, 10.0, emptyPatch);
    const double perSample = large.medianBlockMicros / 512.0;
    const double fixed = small.medianBlockMicros - 16.0 * perSample;
    const double period = 16.0 / 48000.0 * 1e6;
    char text[160];
    std::snprintf (text, sizeof (text), "%.2f us per block = %.1f%% of real time at 16-sample blocks (per sample %.3f us)",
                   fixed, 100.0 * fixed / period, perSample);
    printNote ("frame fixed cost per block", text);
}

BENCH_CASE ("default patch block 32")  { benchProcessor ("default patch", 32, 10.0, defaultPatch); }
BENCH_CASE ("default patch block 128") { benchProcessor ("default patch", 128, 10.0, defaultPatch); }
BENCH_CASE ("default patch block 512") { benchProcessor ("default patch", 512, 10.0, defaultPatch); }
BENCH_CASE ("drums and bass playing block 128") { benchProcessor ("drums and bass playing", 128, 10.0, rhythmPatch); }
BENCH_CASE ("six LFOs and routes block 128") { benchProcessor ("six LFOs and routes", 128, 10.0, modulatedPatch); }

// The bed layers alone, heard through their channels: what they add to every layer off.
BENCH_CASE ("pad alone block 128")
{
    benchProcessor ("pad alone", 128, 10.0, [] (OrvelProcessor& p)
    {
        emptyPatch (p);
        setPlain (p, "padOn", 1.0f);
        setPlain (p, "padVolume", 0.8f);
    });
}

// "ORBITAL DRONE" on A and "CHOIR SHADOW" on B, the costliest types, half blended, with
// their evolution clocks moving the notes every bar.
BENCH_CASE ("atmospheres A and B heaviest block 128")
{
    benchProcessor ("atmospheres A and B heaviest", 128, 10.0, [] (OrvelProcessor& p)
    {
        emptyPatch (p);
        for (auto [id, value] : { std::pair { "textureOn", 1.0f }, { "textureBOn", 1.0f }, { "textureVolume", 0.8f },
                                  { "textureType", 31.0f }, { "textureTypeB", 30.0f }, { "textureBlend", 0.5f },
                                  { "noise", 0.5f }, { "noiseB", 0.5f }, { "evolveTextureRateA", 1.0f },
                                  { "evolveTextureRateB", 1.0f }, { "tempo", 180.0f } })
            setPlain (p, id, value);
    });
}

BENCH_CASE ("asterism alone block 128")          { benchProcessor ("asterism alone", 128, 10.0, asterismAlone); }
BENCH_CASE ("asterism alone, 64 voices block 128") { benchProcessor ("asterism alone, 64 voices", 128, 10.0, asterismFullPool); }
