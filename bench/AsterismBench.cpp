// Collision engine alone at 48 kHz in blocks of 128: the default field, and a field that keeps
// all 64 modal voices sounding.
#include "Bench.h"

#include "engine/AsterismEngine.h"

#include <cmath>
#include <memory>

namespace
{
// The parameter defaults as the callback passes them, with the transport playing.
AsterismEngine::Settings defaultSettings()
{
    AsterismEngine::Settings s;
    s.active = true;
    s.gain = 1.0f;
    s.probability = 0.85f;
    return s;
}

// Fast rotation with the drift macro up, eight particles, every impact a note, no wall repeat
// limit and the longest release with the bloom macro up: the voice pool stays full.
AsterismEngine::Settings worstCaseSettings()
{
    auto s = defaultSettings();
    s.balls = 8;
    s.rotation = 100.0f * 1.8f;
    s.bounce = 100.0f;
    s.probability = 1.0f;
    s.orbRelease = 12.0f * 2.0f;
    s.sensitivity = 1.0f;
    return s;
}

void runAsterismCase (const char* name, const AsterismEngine::Settings& s)
{
    auto engine = std::make_unique<AsterismEngine>();
    engine->prepare (48000.0);
    float sink = 0.0f;
    long long voices = 0, samples = 0;
    const auto line = timeBlocks (name, 48000.0, 128, 20.0, [&] (int numSamples)
    {
        engine->beginBlock (numSamples);
        for (int n = 0; n < numSamples; ++n)
        {
            float l, r;
            engine->tick (l, r, s);
            sink += l + r;
        }
        voices += engine->activeVoices();
        ++samples;
    });
    printLine (line);
    char text[96];
    std::snprintf (text, sizeof (text), "mean sounding voices %.1f", samples > 0 ? (double) voices / (double) samples : 0.0);
    printNote (name, text);
    if (! std::isfinite (sink))
        printNote (name, "output was not finite");
}
}

BENCH_ENGINE_CASE ("asterism engine: default settings", "AsterismEngine::tick*")
{
    runAsterismCase ("asterism engine: default settings", defaultSettings());
}

BENCH_ENGINE_CASE ("asterism engine: 64 voices", "AsterismEngine::tick*")
{
    runAsterismCase ("asterism engine: 64 voices", worstCaseSettings());
}
