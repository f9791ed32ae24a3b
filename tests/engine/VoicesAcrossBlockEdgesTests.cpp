// The collision, bass, drum and evolution layers carry what they worked out in one block into the
// next where nothing they read moved at the edge. Played in short and uneven blocks, with
// parameters, chords, the key, the tempo and the transport moving, the output keeps every bit of
// the plain form (every shortcut off, each sample decided in full).
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/OrvelProcessor.h"
#include "engine/AsterismEngine.h"
#include "engine/SilenceShortcuts.h"

#include <string>
#include <vector>

namespace
{
using testing_support::TimedMove;

struct EdgeCase
{
    const char* name;
    int preset;   // -1: the default patch
    std::vector<TimedMove> moves;
};

std::vector<uint32_t> render (const EdgeCase& c, const std::vector<int>& lengths, bool shortcuts)
{
    AsterismEngine::blockShortcuts = shortcuts;
    auto processor = testing_support::playingProcessor (c.preset, shortcuts);
    processor->prepareToPlay (48000.0, 1024);
    std::vector<uint32_t> bits;
    testing_support::playSession (*processor, lengths, 4.0, bits, c.moves, {}, [&]
    {
        const auto& e = processor->asterismEngine;
        bits.push_back ((uint32_t) e.stepIndex);
        bits.push_back (e.stepFired ? 1u : 0u);
        bits.push_back ((uint32_t) e.notesStarted);
        bits.push_back ((uint32_t) e.bounceCount);
    });
    AsterismEngine::blockShortcuts = true;
    SilenceShortcuts::enabled = true;
    return bits;
}
}

TEST (VoicesAcrossBlockEdges, UnevenBlocksWithEverythingMovingKeepThePlainBits)
{
    // The collision layer alone, rhythm steps short at a quick tempo, so runs meet block edges
    // often; the transport stops and starts (the clock goes back to the bar), the field and the
    // rhythm switch.
    const std::vector<TimedMove> collision {
        { 0.0, "grainOn", 0.0f }, { 0.0, "padOn", 0.0f }, { 0.0, "textureOn", 0.0f }, { 0.0, "textureBOn", 0.0f },
        { 0.0, "drumsOn", 0.0f }, { 0.0, "bassLevel", 0.0f }, { 0.0, "orbOn", 1.0f }, { 0.0, "balls", 6.0f },
        { 0.0, "orbRelease", 1.5f }, { 0.0, "tempo", 170.0f }, { 0.7, "rhythm", 3.0f }, { 1.2, "playing", 0.0f },
        { 1.3, "playing", 1.0f }, { 1.9, "rhythm", 5.0f }, { 2.4, "orbOn", 0.0f }, { 2.6, "orbOn", 1.0f },
        { 3.1, "rhythm", 0.0f }, { 3.3, "tempo", 90.0f },
        // The designer's impact voices take the layer over and hand it back.
        { 0.0, "designAster1Shape", 3.0f }, { 0.0, "designAster1Level", 1.0f }, { 0.0, "instrument", 11.0f },
        { 0.5, "instrument", 17.0f }, { 1.5, "instrument", 11.0f }, { 2.8, "instrument", 17.0f }, { 3.5, "instrument", 11.0f },
    };
    const EdgeCase cases[] = {
        { "the collision layer alone", -1, collision },
        { "the default patch, key, tempo and transport moving", -1,
          { { 0.5, "root", 3.0f }, { 0.9, "tempo", 140.0f }, { 1.4, "scale", 2.0f }, { 1.8, "playing", 0.0f },
            { 1.85, "playing", 1.0f }, { 2.3, "bassPattern", 1.0f }, { 2.7, "drumDensity", 0.8f }, { 3.2, "evolveGrains", 0.7f } } },
        { "preset 3, chords and levels moving", 3,
          { { 0.4, "harmonyTension", 0.9f }, { 1.0, "orbOn", 0.0f }, { 1.3, "orbOn", 1.0f }, { 1.7, "bassLevel", 0.2f },
            { 2.2, "playing", 0.0f }, { 2.25, "playing", 1.0f }, { 2.9, "seed", 7.0f } } },
    };
    const std::vector<std::vector<int>> patterns { { 16 }, { 16, 1, 7, 33, 128, 16, 16, 5 }, { 128, 3, 16, 64 } };
    for (const auto& c : cases)
        for (const auto& lengths : patterns)
        {
            SCOPED_TRACE (std::string (c.name) + ", blocks from " + std::to_string (lengths[0]) + " in "
                          + std::to_string (lengths.size()));
            const auto plain = render (c, lengths, false);
            const auto quick = render (c, lengths, true);
            ASSERT_EQ (quick.size(), plain.size());
            EXPECT_EQ (testing_support::firstDifference (quick, plain), plain.size());
        }
}
