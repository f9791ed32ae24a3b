// Bed engines alone at 48 kHz in blocks of 128: the pad, a closed pad, and the two atmospheres.
#include "Bench.h"

#include "engine/BedEngine.h"

#include <cmath>
#include <memory>
#include <string>

// One sample of both atmospheres as the callback runs them (A inside the pad engine's tick);
// counted as one function so that the nested texture tick is not toggled off.
__attribute__ ((noinline)) float benchAtmospheres (BedEngine& a, BedEngine& b)
{
    float pl, pr, al, ar, bl, br;
    a.tick (pl, pr, al, ar);
    b.tickTexture (bl, br);
    return pl + pr + al + ar + bl + br;
}

namespace
{
BedEngine::Settings chord()
{
    BedEngine::Settings s;
    s.scale = 1;
    s.padAttack = 0.02f;
    return s;
}

template <typename Render>
void runBedCase (const char* name, BedEngine& engine, Render&& render, const std::function<void (int)>& everyBlock = {})
{
    float sink = 0.0f;
    int blocks = 0;
    const auto line = timeBlocks (name, 48000.0, 128, 20.0, [&] (int numSamples)
    {
        if (everyBlock)
            everyBlock (blocks++);
        for (int n = 0; n < numSamples; ++n)
            sink += render();
    });
    printLine (line);
    if (! std::isfinite (sink))
        printNote (name, "output was not finite");
    (void) engine;
}

void runPad (const char* name, bool on)
{
    auto engine = std::make_unique<BedEngine>();
    engine->prepare (48000.0);
    auto s = chord();
    s.padOn = true;
    engine->setSettings (s);
    if (! on)
    {
        // Let it sound, then close it for good.
        for (int n = 0; n < 48000; ++n)
        {
            float l, r, tl, tr;
            engine->tick (l, r, tl, tr);
        }
        s.padOn = false;
        s.padRelease = 0.05f;
        engine->setSettings (s);
    }
    // The callback applies the record once per block.
    runBedCase (name, *engine, [&]
    {
        float l, r, tl, tr;
        engine->tick (l, r, tl, tr);
        return l + r + tl + tr;
    }, [&] (int) { engine->setSettings (s); });
}
}

BENCH_ENGINE_CASE ("bed engine: pad", "BedEngine::tick*")   { runPad ("bed engine: pad", true); }
BENCH_ENGINE_CASE ("bed engine: pad closed", "BedEngine::tick*") { runPad ("bed engine: pad closed", false); }

namespace
{
// Both atmospheres at their costliest types ("CHOIR SHADOW" and "BOWED AIR"), everything else
// at its defaults; then the same with noise beds on and notes changing every 0.2 s, so that a
// cross-fade always runs. The pad is off.
void runAtmospheres (const char* name, bool busy)
{
    auto a = std::make_unique<BedEngine>(), b = std::make_unique<BedEngine>();
    a->prepare (48000.0);
    b->prepare (48000.0);
    b->reseed (5091003u);
    auto s = chord();
    s.textureOn = true;
    s.textureEvolve = busy;
    s.noise = busy ? 0.5f : 0.0f;
    auto sa = s, sb = s;
    sa.textureType = 30;
    sb.textureType = 27;
    runBedCase (name, *a, [&] { return benchAtmospheres (*a, *b); }, [&] (int block)
    {
        if (busy)
            sa.textureChordTone = sb.textureChordTone = (block / 75) % 8;
        a->setSettings (sa);
        b->setTextureSettings (sb);
    });
}
}

BENCH_ENGINE_CASE ("bed engine: atmospheres A and B heaviest", "benchAtmospheres*")
{
    runAtmospheres ("bed engine: atmospheres A and B heaviest", false);
}

BENCH_ENGINE_CASE ("bed engine: atmospheres A and B heaviest, busy", "benchAtmospheres*")
{
    runAtmospheres ("bed engine: atmospheres A and B heaviest, busy", true);
}

// One atmosphere per type, to find the costliest.
BENCH_CASE ("bed engine: each texture type")
{
    for (int type = 0; type < BedEngine::numTextures; ++type)
    {
        auto engine = std::make_unique<BedEngine>();
        engine->prepare (48000.0);
        auto s = chord();
        s.textureOn = true;
        s.textureEvolve = true;
        s.textureType = type;
        const std::string name = std::string ("bed engine: texture ") + BedEngine::textureNames[type];
        runBedCase (name.c_str(), *engine, [&]
        {
            float l, r;
            engine->tickTexture (l, r);
            return l + r;
        }, [&] (int block)
        {
            s.textureChordTone = (block / 75) % 8;
            engine->setTextureSettings (s);
        });
    }
}
