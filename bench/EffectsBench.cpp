// Effects engines alone: stereo, 48 kHz, 128-sample blocks, default and extreme settings.
#include "Bench.h"

#include "../tests/engine/EffectSettings.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// At this rate a block of 128 frames lasts about 2.67 ms, and the 20 seconds asked of each case
// come to 7500 blocks.
constexpr double rate = 48000.0;
constexpr int blockSize = 128;
constexpr double seconds = 20.0;

// Deterministic pink-ish test signal at about -12 dBFS, so compressors and saturation work.
struct Signal
{
    // The xorshift below maps zero to zero for good, so the seed must not be zero. Being fixed, it
    // gives each case the same input.
    uint32_t state = 22222;
    // One filter memory per side. Both sides draw from the single state in turn, so left and right
    // get different noise.
    float smooth[2] {};
    float next (int side)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dropping the low 8 bits leaves 24, which a float holds exactly. The result spans -1 up
        // to just under 1: a shifted value of 8388608 becomes 0.5, then 0.
        const float white = (float) (state >> 8) * (1.0f / 16777216.0f) * 2.0f - 1.0f;
        smooth[side] += (white - smooth[side]) * 0.2f;
        return smooth[side] * 0.6f;
    }
};

// Times `processBlock (left, right, n)` on blocks of the signal, in place.
template <typename BlockFn>
void runBlocks (const char* name, BlockFn&& processBlock)
{
    // One second of input, made before timing and replayed block by block.
    Signal signal;
    // 48000 frames are exactly 375 blocks of 128, so the replay wraps without leaving out a tail.
    const size_t length = (size_t) rate;
    std::vector<float> inLeft (length), inRight (length);
    for (size_t i = 0; i < length; ++i)
    {
        inLeft[i] = signal.next (0);
        inRight[i] = signal.next (1);
    }

    // Work buffers for one block; n must not exceed blockSize, because the copies below do not
    // check it.
    std::vector<float> left (blockSize), right (blockSize);
    size_t position = 0;
    float sink = 0.0f;
    const auto line = timeBlocks (name, rate, blockSize, seconds, [&] (int n)
    {
        // Tested before the copy, so a block never reads past the input. The block at 47872 ends
        // exactly at 48000 and still runs; the next one starts again at 0.
        if (position + (size_t) n > length)
            position = 0;
        // The callback overwrites its buffers, so it works on a copy and the stored input stays
        // intact for the next pass.
        std::copy_n (inLeft.begin() + (long) position, n, left.begin());
        std::copy_n (inRight.begin() + (long) position, n, right.begin());
        position += (size_t) n;
        processBlock (left.data(), right.data(), n);
        // Reading the output gives it a use, so the optimiser cannot drop the processing as dead
        // work.
        sink += left[0] + right[(size_t) n - 1];
    });
    printLine (line);
    // NaN is the only value unequal to itself, and once it enters the sum it stays there.
    if (sink != sink)
        printNote (name, "produced NaN");
}

// Adapts a per-sample function to the block form. The samples go in by reference, so what tickOne
// writes is the output that runBlocks reads.
template <typename TickFn>
void run (const char* name, TickFn&& tickOne)
{
    runBlocks (name, [&] (float* left, float* right, int n)
    {
        for (int i = 0; i < n; ++i)
            tickOne (left[i], right[i]);
    });
}

// Times `engine` alone, prepared and then given `settings`.
template <typename Engine, typename SettingsType>
void bench (const char* name, Engine engine, const SettingsType& settings)
{
    // The engine was taken by value, so state built up here ends with the case.
    engine.prepare (rate);
    engine.setSettings (settings);
    run (name, [&] (float& l, float& r) { EffectSettings::tick (engine, l, r); });
}

TextureFX::Settings fullDefaults() { return {}; }
SpaceReverb::Settings reverbDefaults()
{
    SpaceReverb::Settings s;
    // The gains are derived before the settings leave this function, since bench passes settings
    // on as they are.
    s.deriveGains();
    return s;
}
}

// The processor's three texture units: the grain insert, the send units, and a unit with
// every section running.
BENCH_ENGINE_CASE ("fx/texture insert default", "TextureFX::tick*")
{
    // The pattern names the member function being exercised, so a case that drives process instead
    // of tick needs a different one.
    bench ("fx/texture insert default", TextureFX (TextureFX::Role::insert), EffectSettings::insert());
}

BENCH_ENGINE_CASE ("fx/texture insert extreme", "TextureFX::tick*")
{
    bench ("fx/texture insert extreme", TextureFX (TextureFX::Role::insert), EffectSettings::extreme (EffectSettings::insert()));
}

BENCH_ENGINE_CASE ("fx/texture send default", "TextureFX::tick*")
{
    bench ("fx/texture send default", TextureFX (TextureFX::Role::send), EffectSettings::send());
}

BENCH_ENGINE_CASE ("fx/texture send extreme", "TextureFX::tick*")
{
    bench ("fx/texture send extreme", TextureFX (TextureFX::Role::send), EffectSettings::extreme (EffectSettings::send()));
}

BENCH_ENGINE_CASE ("fx/texture full default", "TextureFX::tick*")
{
    bench ("fx/texture full default", TextureFX(), fullDefaults());
}

BENCH_ENGINE_CASE ("fx/texture full extreme", "TextureFX::tick*")
{
    bench ("fx/texture full extreme", TextureFX(), EffectSettings::extreme (fullDefaults()));
}

BENCH_ENGINE_CASE ("fx/space reverb default", "SpaceReverb::tick*")
{
    bench ("fx/space reverb default", SpaceReverb(), reverbDefaults());
}

BENCH_ENGINE_CASE ("fx/space reverb extreme", "SpaceReverb::tick*")
{
    bench ("fx/space reverb extreme", SpaceReverb(), EffectSettings::extremeReverb());
}

BENCH_ENGINE_CASE ("fx/voice filter off", "VoiceFilter::tick*")
{
    bench ("fx/voice filter off", VoiceFilter(), VoiceFilter::Settings {});
}

BENCH_ENGINE_CASE ("fx/voice filter low pass 24 driven", "VoiceFilter::tick*")
{
    // The values are positional and follow the field order of Settings; reordering those fields
    // would change this case without an error.
    bench ("fx/voice filter low pass 24 driven", VoiceFilter(), VoiceFilter::Settings { 2, 20000.0f, 1.0f, 12.0f, 1.0f });
}

// The run entry the mixer's block stage calls: held, and with the cutoff moving every block.
BENCH_ENGINE_CASE ("fx/voice filter low pass 24 driven, in runs", "VoiceFilter::process*")
{
    VoiceFilter filter;
    filter.prepare (rate);
    // Same values as the per-sample case above, so the two results compare the process path with
    // the tick path.
    filter.setSettings ({ 2, 20000.0f, 1.0f, 12.0f, 1.0f });
    runBlocks ("fx/voice filter low pass 24 driven, in runs", [&] (float* left, float* right, int n) { filter.process (left, right, n); });
}

BENCH_ENGINE_CASE ("fx/voice filter gliding cutoff, in runs", "VoiceFilter::process*")
{
    VoiceFilter filter;
    filter.prepare (rate);
    int block = 0;
    runBlocks ("fx/voice filter gliding cutoff, in runs", [&] (float* left, float* right, int n)
    {
        // The second value climbs from 400 to 2380 in steps of 20, then falls back to 400 after
        // 100 blocks, about 0.27 s. New settings arrive before each block, so their update cost is
        // part of the time.
        filter.setSettings ({ 2, 400.0f + 20.0f * (float) (block++ % 100), 0.5f, 0.0f, 1.0f });
        filter.process (left, right, n);
    });
}

BENCH_ENGINE_CASE ("fx/voice filter gliding cutoff", "VoiceFilter::tick*")
{
    VoiceFilter filter;
    filter.prepare (rate);
    int block = 0;
    runBlocks ("fx/voice filter gliding cutoff", [&] (float* left, float* right, int n)
    {
        filter.setSettings ({ 2, 400.0f + 20.0f * (float) (block++ % 100), 0.5f, 0.0f, 1.0f });
        for (int i = 0; i < n; ++i)
        {
            // Both inputs are read into the argument before either buffer is written, so working
            // in place is sound.
            const StereoSample y = filter.tick ({ left[i], right[i] });
            left[i] = y.left;
            right[i] = y.right;
        }
    });
}
