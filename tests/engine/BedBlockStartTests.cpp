// The listener's inline block start (BedEngine::Ahead::beginBlock) against the engine's own:
// runs and counted samples left over from the block before are caught up the same way.
#include "engine/BedAhead.h"
#include "engine/BedEngine.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using testing_support::bitsOf;

// Blocks told one length and left after fewer samples, the rest taken ahead (the pad's and the
// texture's runs rendered, some samples only counted): the engine started inline gives every
// sample's bits and the state of the engine started by its own call.
TEST (BedBlockStart, TheInlineStartCatchesUpWhatTheBlockBeforeLeft)
{
    struct Block
    {
        int told, played, counted;   // the length told, samples played, of them counted
    };
    const Block blocks[] = { { 64, 20, 12 }, { 48, 48, 0 }, { 64, 9, 9 }, { 32, 31, 0 }, { 64, 40, 30 }, { 16, 3, 0 } };
    for (const bool texture : { true, false })
    {
        SCOPED_TRACE (texture ? "texture open" : "texture closed");
        BedEngine engines[2];
        for (auto& engine : engines)
        {
            engine.prepare (48000.0);
            engine.reseed (61u);
            engine.rendersInRuns = true;
        }
        BedEngine::Settings s;
        s.scale = 1;
        s.padOn = true;
        s.padAttack = 0.01f;
        s.textureOn = texture;
        s.textureType = 17;
        s.textureDensity = 0.8f;
        s.noise = 0.4f;
        for (int b = 0; b < 400; ++b)
        {
            const auto& block = blocks[b % (int) std::size (blocks)];
            engines[0].beginBlock (block.told);
            BedEngine::Ahead::beginBlock (engines[1], block.told);
            for (auto& engine : engines)
            {
                engine.setHeard (true, true);
                if (b % 50 == 0)
                {
                    s.chordDegree = (b / 50) % 5;
                    engine.setSettings (s);
                }
            }
            // The second engine's samples from its runs, the first `counted` only counted.
            const int padReady = engines[1].padAhead (block.told);
            const int textureReady = BedEngine::Ahead::asleep (engines[1]) ? padReady : engines[1].textureAhead();
            const int ahead = std::min (padReady, textureReady);
            const float* pad[2] { engines[1].padAheadSamples (0), engines[1].padAheadSamples (1) };
            for (int n = 0; n < block.played; ++n)
            {
                float plain[4], started[4];
                engines[0].tick (plain[0], plain[1], plain[2], plain[3]);
                if (n < block.counted && n < ahead)
                {
                    engines[1].takeAhead();
                    started[0] = pad[0][n];
                    started[1] = pad[1][n];
                    for (int i = 0; i < 2; ++i)
                        ASSERT_EQ (bitsOf (plain[i]), bitsOf (started[i])) << "block " << b << ", sample " << n << ", pad " << i;
                    continue;
                }
                // A listener settles what it counted before it ticks again (within a block).
                engines[1].settleAhead();
                engines[1].tick (started[0], started[1], started[2], started[3]);
                for (int i = 0; i < 4; ++i)
                    ASSERT_EQ (bitsOf (plain[i]), bitsOf (started[i])) << "block " << b << ", sample " << n << ", output " << i;
            }
        }
        // The next block's start leaves the engines where their listeners are.
        engines[0].beginBlock (1);
        BedEngine::Ahead::beginBlock (engines[1], 1);
        EXPECT_EQ (bitsOf (engines[0].padGate), bitsOf (engines[1].padGate));
        EXPECT_EQ (std::memcmp (engines[0].phases, engines[1].phases, sizeof (engines[0].phases)), 0);
        EXPECT_EQ (bitsOf (engines[0].motionPhase), bitsOf (engines[1].motionPhase));
    }
}
