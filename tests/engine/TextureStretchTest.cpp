// The texture unit's block forms work out ahead of the samples they are given what does not
// depend on them (the tape's wow, flutter and hiss; the echoes' reads, all-passes and filters)
// and keep it, with the phases' exact runs, for the calls that follow. Here short and uneven
// blocks run against the unit's tick, bit for bit, while something moves with work still
// waiting: levels fading, the tape's wow and flutter, the delay time, the shimmer switched on
// and off, a new seed with samples taken one tick at a time in between, and silences long
// enough for a rest.
#include "engine/TextureFX.h"

#include "EffectSettings.h"
#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }

// Settings and block sizes drawn from a fixed seed: every run takes the same path.
struct Dice
{
    std::minstd_rand engine;
    uint32_t next() { return (uint32_t) engine(); }
    float unit() { return std::uniform_real_distribution<float> (0.0f, 1.0f) (engine); }
    bool chance (float p) { return unit() < p; }
};

// Noise whose level changes every few thousand samples, with a silence long enough for a
// silent insert to come to rest and short gaps that leave it awake.
std::vector<float> input (int total, uint32_t seed)
{
    SignalProbe::Noise noise;
    noise.state += 7919u * seed;
    Dice dice { std::minstd_rand (seed) };
    std::vector<float> x ((size_t) total);
    for (int n = 0; n < total; ++n)
    {
        if (n % 3000 == 0)
            noise.amplitude = dice.chance (0.2f) ? 0.0f : dice.unit();
        const bool longSilence = n >= 32000 && n < 68000;
        x[(size_t) n] = longSilence ? 0.0f : noise.next();
    }
    return x;
}

enum class Move
{
    nothing,
    fades,      // levels the samples glide to: the work ahead stays
    tape,       // the insert's wow, flutter, crinkle and dropout; a send's damping and diffusion
    delayTime,  // the echoes worked out ahead read the old time: dropped
    shimmer,    // on and off, its shifts and second voice
    seedAndTicks  // now and then a new seed; the block unit ticks a few samples on its own
};

void move (Move what, TextureFX::Role role, TextureFX::Settings& s, Dice& d)
{
    const bool insert = role == TextureFX::Role::insert;
    switch (what)
    {
        case Move::nothing:
        case Move::seedAndTicks:
            break;
        case Move::fades:
            if (insert)
            {
                s.hiss = d.chance (0.3f) ? 0.0f : 0.3f * d.unit();
                s.saturation = d.unit();
                s.compression = d.unit();
                s.lowDb = 12.0f * d.unit() - 6.0f;
                s.highDb = 12.0f * d.unit() - 6.0f;
                s.tapeOn = d.chance (0.8f);
                s.bit8 = d.chance (0.2f);
            }
            else
            {
                s.delay = d.unit();
                s.feedback = 0.9f * d.unit();
                s.shimmer = d.unit();
                s.shimmerFeedback = 0.8f * d.unit();
            }
            break;
        case Move::tape:
            if (insert)
            {
                s.wow = d.unit();
                s.flutter = d.unit();
                s.crinkle = d.chance (0.5f) ? 0.0f : d.unit();
                s.dropout = d.chance (0.5f) ? 0.0f : d.unit();
            }
            else
            {
                s.cutoff = 200.0f + 19000.0f * d.unit();
                s.diffusion = d.unit();
            }
            break;
        case Move::delayTime:
            s.delayTime = 5.0f + 995.0f * d.unit();
            break;
        case Move::shimmer:
            s.shimmer = insert ? 0.0f : (d.chance (0.5f) ? 0.0f : 0.9f * d.unit());
            s.dual = d.chance (0.5f);
            s.voice2 = d.unit();
            s.shimmerShift = d.chance (0.5f) ? 12.0f : -7.0f + 2.0f * d.unit();
            s.shimmerShift2 = d.chance (0.5f) ? 7.0f : 24.0f * d.unit() - 12.0f;
            break;
    }
}

TextureFX::Settings startingSettings (TextureFX::Role role)
{
    if (role == TextureFX::Role::insert)
    {
        auto s = EffectSettings::insert();
        s.hiss = 0.0f;  // silent, so it rests in the long silence
        s.compression = 0.6f;
        s.threshold = -30.0f;
        s.saturation = 0.5f;
        s.crinkle = 0.3f;
        s.dropout = 0.4f;
        return s;
    }
    auto s = EffectSettings::send();
    s.delay = 0.5f;
    s.feedback = 0.6f;
    s.shimmer = 0.7f;
    s.shimmerFeedback = 0.5f;
    s.delayTime = 40.0f;
    return s;
}
}

TEST (TextureStretches, ShortAndUnevenBlocksKeepTheTickBits)
{
    struct Unit
    {
        const char* name;
        TextureFX::Role role;
        bool shimmerInput;
    };
    const Unit units[] = { { "insert", TextureFX::Role::insert, false },
                           { "send", TextureFX::Role::send, false },
                           { "send, own shimmer input", TextureFX::Role::send, true } };
    struct Script
    {
        const char* name;
        Move move;
    };
    const Script scripts[] = { { "held settings", Move::nothing }, { "fades", Move::fades },         { "tape", Move::tape },
                               { "delay time", Move::delayTime },   { "shimmer", Move::shimmer }, { "seed and ticks", Move::seedAndTicks } };
    const std::vector<int> patterns[] = { { 16 }, { 1 }, { 3 }, { 8 }, { 24 }, { 100 }, { 128 }, { 16, 5, 16, 16, 40, 2, 128, 16, 7, 64, 1, 33 } };
    // Settings move at the first block from each multiple of this many samples: never at the
    // end of a stretch of work ahead.
    constexpr int every = 700;
    // Long enough for the wow's slow phase to wrap and draw its next segment and dropout depth.
    constexpr int longest = 132000;
    const auto left = input (longest, 1), right = input (longest, 2), shimmerLeft = input (longest, 3), shimmerRight = input (longest, 4);

    for (const auto& unit : units)
        for (const auto& script : scripts)
            for (const auto& pattern : patterns)
            {
                const int total = unit.role == TextureFX::Role::insert ? longest : 96000;
                SCOPED_TRACE (testing::Message() << unit.name << ", " << script.name << ", blocks of " << pattern[0]
                                                 << (pattern.size() > 1 ? " and more" : ""));
                TextureFX perSample { unit.role }, inBlocks { unit.role };
                auto settings = startingSettings (unit.role);
                for (auto* fx : { &perSample, &inBlocks })
                {
                    fx->prepare (rate);
                    fx->setSeed (21);
                    fx->setSettings (settings);
                }
                Dice dice { std::minstd_rand (50) };
                std::vector<float> blockLeft (128), blockRight (128), wetLeft (128), wetRight (128);
                int restingBlocks = 0;
                int ticksLeft = 0;  // samples the block unit takes through its tick
                int nextMove = every;
                for (int start = 0, block = 0; start < total; ++block)
                {
                    if (start >= nextMove)
                    {
                        nextMove += every;
                        move (script.move, unit.role, settings, dice);
                        perSample.setSettings (settings);
                        inBlocks.setSettings (settings);
                        if (script.move == Move::seedAndTicks)
                        {
                            const int what = (int) (dice.next() % 3);  // a seed, ticks, or both
                            if (what != 1)
                            {
                                const auto seed = dice.next();
                                perSample.setSeed (seed);
                                inBlocks.setSeed (seed);
                            }
                            ticksLeft = what != 0 ? 1 + (int) (dice.next() % 40) : 0;
                        }
                    }
                    const int size = std::min (ticksLeft > 0 ? 1 : pattern[(size_t) block % pattern.size()], total - start);
                    restingBlocks += inBlocks.isResting() ? 1 : 0;
                    const auto k0 = (size_t) start;
                    const bool tickOnly = ticksLeft > 0;
                    ticksLeft -= tickOnly ? 1 : 0;
                    if (unit.role == TextureFX::Role::insert)
                    {
                        std::copy_n (left.begin() + start, size, blockLeft.begin());
                        std::copy_n (right.begin() + start, size, blockRight.begin());
                        if (tickOnly)
                            inBlocks.tick (blockLeft[0], blockRight[0]);
                        else
                            inBlocks.tickBlock (blockLeft.data(), blockRight.data(), size);
                    }
                    else if (tickOnly)
                    {
                        float l = left[k0], r = right[k0];
                        const StereoSample shimmer { shimmerLeft[k0], shimmerRight[k0] };
                        inBlocks.tick (l, r, unit.shimmerInput ? &shimmer : nullptr);
                        wetLeft[0] = inBlocks.wet().left;
                        wetRight[0] = inBlocks.wet().right;
                    }
                    else
                        inBlocks.wetBlock (left.data() + k0, right.data() + k0, unit.shimmerInput ? shimmerLeft.data() + k0 : nullptr,
                                           unit.shimmerInput ? shimmerRight.data() + k0 : nullptr, wetLeft.data(), wetRight.data(), size);
                    for (int i = 0; i < size; ++i)
                    {
                        const auto k = k0 + (size_t) i;
                        float l = left[k], r = right[k];
                        const StereoSample shimmer { shimmerLeft[k], shimmerRight[k] };
                        perSample.tick (l, r, unit.shimmerInput ? &shimmer : nullptr);
                        const bool same = unit.role == TextureFX::Role::insert
                                              ? sameBits (blockLeft[(size_t) i], l) && sameBits (blockRight[(size_t) i], r)
                                              : sameBits (wetLeft[(size_t) i], perSample.wet().left)
                                                    && sameBits (wetRight[(size_t) i], perSample.wet().right);
                        ASSERT_TRUE (same) << "sample " << k << " in a block of " << size;
                    }
                    ASSERT_EQ (inBlocks.isResting(), perSample.isResting()) << "after sample " << start + size;
                    start += size;
                }
                if (unit.role == TextureFX::Role::insert && script.move == Move::nothing)
                {
                    EXPECT_GT (restingBlocks, 0) << "the silent insert rests in the long silence";
                }
            }
}
