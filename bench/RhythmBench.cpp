// The drum machine and the bass voice alone at 48 kHz in blocks of 128, at 120 BPM.
#include "Bench.h"

#include "engine/BassVoice.h"
#include "engine/LoFiDrums.h"

#include <cmath>

namespace
{
// At 120 BPM a beat lasts 24000 samples, so a block of 128 moves the clock by about 0.0053 beats.
constexpr double beatsPerSample = 120.0 / (60.0 * 48000.0);

void runDrumCase (const char* name, float density, float variation, float drive)
{
    LoFiDrums drums;
    LoFiDrums::Settings s;
    s.enabled = true;
    s.density = density;
    s.variation = variation;
    s.drive = drive;
    drums.setSettings (s);

    double beats = 0.0;
    // Summing the output keeps the engine's work from being optimised away. A NaN or infinity
    // never turns finite again by adding to it, so one check after the run covers every sample.
    float sink = 0.0f;
    const auto line = timeBlocks (name, 48000.0, 128, 20.0, [&] (int numSamples)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            // The clock lives outside the lambda and runs on from block to block. It moves before
            // the tick, so the first tick already sees one sample's worth of beats.
            beats += beatsPerSample;
            const auto out = drums.tick (beats, 0, 24);
            sink += out.left + out.right;
        }
    });
    printLine (line);
    if (! std::isfinite (sink))
        printNote (name, "output was not finite");
}

void runBassCase (const char* name, int voice)
{
    BassVoice bass;
    bass.setTimbre (0.25f, voice);
    bass.configure (0, 0, -2, 0.0f, 18.0f, 120.0f);

    double beats = 0.0;
    float sink = 0.0f;
    const auto line = timeBlocks (name, 48000.0, 128, 20.0, [&] (int numSamples)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            beats += beatsPerSample;
            // The first argument steps every 8 beats, or 4 seconds, and wraps after 56: beat 20
            // gives 2, beat 60 gives 0. The note call runs on every sample, so its cost is timed
            // together with the synthesis.
            bass.generatedNote ((int) (beats / 8.0) % 7, 0, false, 0, 0, beats, true);
            sink += bass.synthesise (true, false);
        }
    });
    printLine (line);
    if (! std::isfinite (sink))
        printNote (name, "output was not finite");
}
}

BENCH_ENGINE_CASE ("lo-fi drums engine: default settings", "LoFiDrums::tick*")
{
    runDrumCase ("lo-fi drums engine: default settings", 0.45f, 0.4f, 0.0f);
}

BENCH_ENGINE_CASE ("lo-fi drums engine: full density, drive", "LoFiDrums::tick*")
{
    runDrumCase ("lo-fi drums engine: full density, drive", 1.0f, 1.0f, 1.0f);
}

BENCH_ENGINE_CASE ("bass voice engine: sine", "BassVoice::synthesise*")
{
    runBassCase ("bass voice engine: sine", 0);
}

BENCH_ENGINE_CASE ("bass voice engine: folded sub", "BassVoice::synthesise*")
{
    runBassCase ("bass voice engine: folded sub", 1);
}
