// Grain engine alone at 48 kHz in blocks of 128, playing a generated 10-second stereo sample.
#include "Bench.h"

#include "engine/GrainEngine.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
void installBenchSample (GrainEngine& engine)
{
    const double rate = 48000.0;
    // Ten seconds at 48 kHz is 480000 frames per side.
    std::vector<float> left ((size_t) (10 * rate)), right (left.size());
    uint32_t noise = 12345;
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double t = (double) i / rate;
        noise ^= noise << 13; noise ^= noise >> 17; noise ^= noise << 5;
        // n lies between -0.5 and just under 0.5, so after the 0.05 scale the noise adds at most
        // 0.025. With the sines at 0.4 and 0.2 the peak stays within 0.625.
        const float n = (float) (noise >> 8) / 16777216.0f - 0.5f;
        left[i] = (float) (0.4 * std::sin (6.283185307 * 220.0 * t) + 0.2 * std::sin (6.283185307 * 331.0 * t)) + 0.05f * n;
        // Other frequencies and the inverted noise keep the right side from being a copy of the
        // left.
        right[i] = (float) (0.4 * std::sin (6.283185307 * 221.5 * t) + 0.2 * std::sin (6.283185307 * 442.0 * t)) - 0.05f * n;
    }
    engine.exchangeSample (left, right, rate);
}

void runGrainCase (const char* name, float density, float size)
{
    auto engine = std::make_unique<GrainEngine>();
    engine->prepare (48000.0);
    installBenchSample (*engine);

    // The parameter defaults as the callback passes them.
    GrainEngine::Settings s;
    s.gain = 1.0f;
    s.envelope = 1;
    s.pitchScatter = 0.1f;
    s.density = density;
    s.size = size;
    s.speedHolds = true;

    float sink = 0.0f;
    const auto line = timeBlocks (name, 48000.0, 128, 20.0, [&] (int numSamples)
    {
        engine->beginBlock (numSamples);
        for (int n = 0; n < numSamples; ++n)
        {
            // Both are outputs of tick and have no starting value of their own.
            float l, r;
            engine->tick (0.0f, 0.0f, l, r, s);
            sink += l + r;
        }
    });
    printLine (line);
    // One infinite or NaN sample leaves the running sum non-finite to the end, so a single check
    // after timing covers the whole run.
    if (! std::isfinite (sink))
        printNote (name, "output was not finite");
}
}

BENCH_ENGINE_CASE ("grain engine: default settings", "GrainEngine::tick*")
{
    runGrainCase ("grain engine: default settings", 18.0f, 350.0f);
}

BENCH_ENGINE_CASE ("grain engine: density 100, size 2000 ms", "GrainEngine::tick*")
{
    // Only density and size differ from the default case, so the extra cost comes from those two.
    runGrainCase ("grain engine: density 100, size 2000 ms", 100.0f, 2000.0f);
}
