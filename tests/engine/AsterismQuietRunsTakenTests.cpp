// A quiet run taken whole leaves the engine and hands out the samples its ticks would, one by
// one, at rates whose physics steps fall on samples and between them, with the field switched
// off long enough for runs to outgrow a physics step and back on inside them.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/AsterismEngine.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using testing_support::bitsOf;

AsterismEngine::Settings ringingField()
{
    AsterismEngine::Settings s;
    s.gain = 1.0f;
    s.active = true;
    s.balls = 8;
    s.rotation = 400.0f;
    s.bounce = 100.0f;
    s.swarm = 2.0f;
    s.gravity = 60.0f;
    s.orbRelease = 4.0f;
    return s;
}

bool fieldOn (int block)
{
    // On for a while, then off and on again every few blocks.
    return block < 400 || block % 7 == 0 || block % 11 == 3;
}

// Per sample the output, per block the physics clock.
std::vector<uint32_t> render (double rate, int most, bool whole, int& taken)
{
    auto engine = std::make_unique<AsterismEngine>();
    engine->prepare (rate);
    engine->reset (9);
    auto s = ringingField();
    constexpr int blockSize = 48;
    std::vector<uint32_t> bits;
    float runLeft[AsterismEngine::maxRun], runRight[AsterismEngine::maxRun];
    taken = 0;
    for (int block = 0; block < (int) (rate * 3.0) / blockSize; ++block)
    {
        s.active = fieldOn (block);
        engine->beginBlock (blockSize);
        int runRead = 0, runCount = 0;
        for (int i = 0; i < blockSize; ++i)
        {
            float l, r;
            if (runRead < runCount)
            {
                l = runLeft[runRead];
                r = runRight[runRead++];
            }
            else
            {
                engine->tick (l, r, s);
                runRead = runCount = 0;
                if (whole)
                    runCount = engine->takeQuietRun (s, std::min (most, blockSize - 1 - i), runLeft, runRight);
                taken += runCount;
            }
            bits.push_back (bitsOf (l));
            bits.push_back (bitsOf (r));
        }
        uint64_t clock;
        std::memcpy (&clock, &engine->physicsCountdown, sizeof (clock));
        bits.push_back ((uint32_t) clock);
        bits.push_back ((uint32_t) (clock >> 32));
    }
    return bits;
}
}

TEST (AsterismQuietRunsTaken, TakenWholeTheyLeaveWhatTheTicksLeave)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
        for (const int most : { AsterismEngine::maxRun, 5 })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, at most " + std::to_string (most));
            int none = 0, taken = 0;
            const auto ticks = render (rate, most, false, none);
            const auto runs = render (rate, most, true, taken);
            ASSERT_EQ (runs.size(), ticks.size());
            EXPECT_EQ (testing_support::firstDifference (runs, ticks), ticks.size());
            EXPECT_GT (taken, (int) rate / 4);
        }
}
