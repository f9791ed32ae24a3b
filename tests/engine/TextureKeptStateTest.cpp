// The texture unit's block forms leave some of their state where they keep it between calls (the
// tape's modulation inside the work ahead, the filter chains in their vector layouts) and take it
// back only when something else needs it. Against a unit that ticks every sample, bit for bit:
// block sizes that end eights and stretches anywhere, blocks given sample by sample in between,
// a new seed, settings that glide or drop the work ahead, and silences long enough to rest.
#include "engine/TextureFX.h"

#include "EffectSettings.h"
#include "SignalProbe.h"
#include "TextureComparison.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Dice
{
    uint32_t state;
    uint32_t next() { state = state * 1664525u + 1013904223u; return state >> 8; }
    float unit() { return (float) (next() % 10000) / 10000.0f; }
    bool chance (float p) { return unit() < p; }
};

// Noise at changing levels; with `silences`, gaps long enough for the insert to come to rest. The
// `pattern` sets where the sound and the gaps fall, the same for both sides of a signal.
std::vector<float> sound (int total, uint32_t seed, bool silences, uint32_t pattern = 1)
{
    SignalProbe::Noise noise;
    noise.state += 104729u * seed;
    Dice dice { pattern };
    std::vector<float> x ((size_t) total);
    for (int n = 0; n < total;)
    {
        const int length = 3000 + (int) (dice.next() % 9000);
        const float gain = 0.8f * dice.unit() + 0.05f;
        for (int k = 0; k < length && n < total; ++k, ++n)
            x[(size_t) n] = gain * noise.next();
        n += silences && dice.chance (0.3f) ? 45000 + (int) (dice.next() % 8000) : (int) (dice.next() % 40);
    }
    return x;
}

// What happens before a block.
enum class Step
{
    block,     // the block form takes it
    ticks,     // the block unit takes it sample by sample
    seed,      // both units get a new seed, then the block form takes it
    levels,    // both get moved levels (glides start), then the block form takes it
    shift      // both get a new shimmer shift (the work ahead is dropped), then the block form
};
}

TEST (TextureKeptState, BlockFormsKeepTheTickBitsWhateverComesBetweenCalls)
{
    struct Case
    {
        const char* name;
        TextureFX::Role role;
        bool shimmerInput;
        bool silences;
        float levelMoves;  // the share of levels steps taken: the glides must land for long stretches
    };
    const Case cases[] = {
        { "insert", TextureFX::Role::insert, false, false, 0.02f },
        { "insert, resting in silences", TextureFX::Role::insert, false, true, 0.01f },
        { "send", TextureFX::Role::send, false, false, 0.02f },
        { "send, own shimmer input", TextureFX::Role::send, true, false, 0.02f },
    };
    const int blockSizes[] = { 16, 1, 7, 33, 128, 16, 16, 5, 64, 16, 24, 16, 2, 48 };
    constexpr int numSizes = (int) (sizeof (blockSizes) / sizeof (blockSizes[0]));
    constexpr int total = 8 * 48000;

    int caseIndex = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const bool insert = c.role == TextureFX::Role::insert;
        const auto left = sound (total, 11u + (uint32_t) caseIndex, c.silences, 5u + (uint32_t) caseIndex);
        const auto right = sound (total, 23u + (uint32_t) caseIndex, c.silences, 5u + (uint32_t) caseIndex);
        const auto shimmerLeft = sound (total, 37, false), shimmerRight = sound (total, 41, false);
        Dice dice { 900u + (uint32_t) caseIndex++ };

        auto settings = insert ? EffectSettings::insert() : EffectSettings::send();
        if (insert)
        {
            settings.hiss = c.silences ? 0.0f : 0.1f;
            settings.compression = 0.8f;
            settings.threshold = -30.0f;
            settings.ratio = c.silences ? 1.0f : 3.0f;  // a compressor that lets go within the silences
        }
        else
        {
            settings.delay = 0.6f;
            settings.shimmer = 0.7f;
            settings.delayTime = 90.0f;
            settings.feedback = 0.5f;
        }
        TextureFX perSample { c.role }, inBlocks { c.role };
        for (auto* unit : { &perSample, &inBlocks })
        {
            unit->prepare (48000.0);
            unit->setSeed (3);
            unit->setSettings (settings);
        }

        std::vector<float> outLeft (128), outRight (128);
        int counts[5] {};
        int restingBlocks = 0;
        for (int start = 0, blocks = 0; start < total; ++blocks)
        {
            const int size = std::min (blockSizes[blocks % numSizes], total - start);
            // Mostly plain blocks, so that what the eights keep is carried over many calls.
            const float roll = dice.unit();
            Step step = roll < 0.8f ? Step::block : roll < 0.88f ? Step::ticks : roll < 0.92f ? Step::seed : roll < 0.96f ? Step::shift : Step::levels;
            if (step == Step::levels && ! dice.chance (c.levelMoves))
                step = Step::block;
            ++counts[(int) step];
            if (step == Step::seed)
            {
                const auto seed = dice.next();
                perSample.setSeed (seed);
                inBlocks.setSeed (seed);
            }
            if (step == Step::levels)
            {
                // The hiss comes and goes, except where the insert is to rest.
                settings.saturation = dice.unit();
                settings.hiss = insert && ! c.silences && dice.chance (0.5f) ? 0.2f * dice.unit() : 0.0f;
                settings.midDb = 12.0f * dice.unit() - 6.0f;
                settings.feedback = insert ? 0.0f : 0.7f * dice.unit();
                settings.cutoff = 500.0f + 15000.0f * dice.unit();
                perSample.setSettings (settings);
                inBlocks.setSettings (settings);
            }
            if (step == Step::shift)
            {
                settings.shimmerShift = dice.chance (0.5f) ? 12.0f : 7.0f + 5.0f * dice.unit();
                perSample.setSettings (settings);
                inBlocks.setSettings (settings);
            }

            const auto k0 = (size_t) start;
            const texture_comparison::Signal in { left, right, shimmerLeft, shimmerRight, c.shimmerInput };
            if (step == Step::ticks)
                for (int i = 0; i < size; ++i)
                {
                    const auto k = k0 + (size_t) i;
                    outLeft[(size_t) i] = left[k];
                    outRight[(size_t) i] = right[k];
                    const StereoSample shimmer { shimmerLeft[k], shimmerRight[k] };
                    inBlocks.tick (outLeft[(size_t) i], outRight[(size_t) i], c.shimmerInput ? &shimmer : nullptr);
                    if (! insert)
                    {
                        outLeft[(size_t) i] = inBlocks.wet().left;
                        outRight[(size_t) i] = inBlocks.wet().right;
                    }
                }
            else
                texture_comparison::runBlock (inBlocks, insert, in, start, size, outLeft, outRight);
            ASSERT_TRUE (texture_comparison::matchesTicks (perSample, insert, in, start, size, outLeft, outRight))
                << "(step " << (int) step << ")";
            ASSERT_EQ (inBlocks.isResting(), perSample.isResting()) << "after sample " << start + size;
            restingBlocks += inBlocks.isResting() ? 1 : 0;
            start += size;
        }
        if (c.silences)
        {
            EXPECT_GT (restingBlocks, 100) << "the insert rests in the silences";
        }
        for (int step = 0; step < 5; ++step)
            EXPECT_GT (counts[step], step == (int) Step::levels ? 2 : 20) << "step " << step << " came up too rarely to prove anything";
    }
}
