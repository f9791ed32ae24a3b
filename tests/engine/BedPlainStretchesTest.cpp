// The bed without designer voices takes its samples in stretches rendered ahead once a block is
// long enough: the pad and both atmospheres heard, textures of every kind of signal, the blend,
// noise, a muted pad and textures falling asleep and waking, over chords that change within
// blocks, in blocks of every length. The output keeps every bit of the plain per-sample path.
#include "engine/SilenceShortcuts.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::firstDifference;
using testing_support::playSession;
using testing_support::TimedMove;

namespace
{
std::vector<uint32_t> render (const std::vector<TimedMove>& moves, const std::vector<int>& blocks, bool shortcuts)
{
    auto processor = testing_support::playingProcessor (-1, shortcuts);
    int longest = 0;
    for (int length : blocks)
        longest = std::max (longest, length);
    processor->prepareToPlay (48000.0, longest);
    std::vector<uint32_t> bits;
    playSession (*processor, blocks, 3.0, bits, moves);
    SilenceShortcuts::enabled = true;
    return bits;
}

// The pad and both atmospheres heard, then B, the blend and noise coming in, the pad muted and
// back, the texture shut and opened again, the pad's gate closed; textures of types a and b.
std::vector<TimedMove> bedMoves (float a, float b)
{
    return {
        { 0.0, "bars", 1.0f },          { 0.0, "tempo", 233.0f },      { 0.0, "padVolume", 0.8f },   { 0.0, "textureVolume", 0.8f },
        { 0.0, "padOn", 1.0f },         { 0.0, "textureOn", 1.0f },    { 0.0, "textureType", a },    { 0.0, "textureTypeB", b },
        { 0.8, "textureBOn", 1.0f },    { 0.8, "textureBlend", 0.4f }, { 0.8, "noise", 0.3f },       { 1.4, "padMute", 1.0f },
        { 1.9, "padMute", 0.0f },       { 1.9, "textureOn", 0.0f },    { 2.4, "textureOn", 1.0f },   { 2.4, "padOn", 0.0f },
    };
}

std::string describe (const std::vector<int>& blocks)
{
    std::string text;
    for (int length : blocks)
        text += (text.empty() ? "" : " ") + std::to_string (length);
    return text;
}
}

TEST (BedPlainStretches, StretchesWithoutDesignerVoicesKeepTheBits)
{
    struct Textures
    {
        float a, b;   // texture types of atmospheres A and B
    };
    // Plain noise and events, the extended types, the pitched ones.
    const Textures textures[] = { { 0.0f, 3.0f }, { 18.0f, 24.0f }, { 27.0f, 33.0f } };
    const std::vector<int> blockPatterns[] = { { 32 }, { 100 }, { 128 }, { 1000 }, { 16 } };
    for (const auto& t : textures)
    {
        const auto moves = bedMoves (t.a, t.b);
        for (const auto& blocks : blockPatterns)
        {
            SCOPED_TRACE ("textures " + std::to_string ((int) t.a) + " and " + std::to_string ((int) t.b) + ", block "
                          + std::to_string (blocks.front()));
            const auto plain = render (moves, blocks, false);
            const auto shortcuts = render (moves, blocks, true);
            ASSERT_EQ (plain.size(), shortcuts.size());
            EXPECT_EQ (firstDifference (plain, shortcuts), plain.size());
        }
    }
}

// Short and odd blocks: a stretch that starts at a block's first sample, one that starts after
// it, blocks of a single sample and blocks that change length from one to the next.
TEST (BedPlainStretches, EveryBlockLengthKeepsThePerSampleBits)
{
    struct Case
    {
        float textureA, textureB;   // plain noise and events, the extended types, the pitched ones
        std::vector<int> blocks;    // block lengths, in turn
    };
    const Case cases[] = {
        { 0.0f, 3.0f, { 16 } },  { 27.0f, 33.0f, { 16 } },  { 18.0f, 24.0f, { 1 } },   { 0.0f, 3.0f, { 7 } },
        { 27.0f, 33.0f, { 24 } }, { 18.0f, 24.0f, { 33 } }, { 27.0f, 33.0f, { 128 } }, { 0.0f, 3.0f, { 24, 7, 33, 16, 1, 128 } },
        { 27.0f, 33.0f, { 16, 23, 24, 31, 32 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("textures " + std::to_string ((int) c.textureA) + " and " + std::to_string ((int) c.textureB) + ", blocks "
                      + describe (c.blocks));
        const auto moves = bedMoves (c.textureA, c.textureB);
        const auto plain = render (moves, c.blocks, false);
        const auto shortcuts = render (moves, c.blocks, true);
        ASSERT_EQ (plain.size(), shortcuts.size());
        EXPECT_EQ (firstDifference (plain, shortcuts), plain.size());
    }
}
