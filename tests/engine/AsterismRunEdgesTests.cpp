// Edges of the collision engine's runs that a session rarely reaches: a note left waiting for
// its step when a quiet run could start, voices fading out inside a run that goes on past the
// block's end (it is rendered again only to the block's end), and a reset in the middle of a
// block, which must end a quiet run. Each keeps the bits of the plain, sample-by-sample form.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/AsterismEngine.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using testing_support::bitsOf;
using Settings = AsterismEngine::Settings;

struct Shortcuts
{
    explicit Shortcuts (bool on) { AsterismEngine::blockShortcuts = on; }
    ~Shortcuts() { AsterismEngine::blockShortcuts = true; }
};

struct Case
{
    const char* name;
    Settings settings;
    std::vector<int> blockSizes;
    // Before sample n's tick (`first` at a block's first sample): may move the settings or the engine.
    void (*before) (AsterismEngine&, Settings&, int n, bool first);
    int stepSamples = 4000;
};

struct Record
{
    std::vector<uint32_t> bits;
    uint64_t notes = 0;   // started from outside or by the field
};

Record render (const Case& c, bool shortcuts)
{
    const Shortcuts scope (shortcuts);
    auto engine = std::make_unique<AsterismEngine>();
    engine->prepare (48000.0);
    engine->reset (7);
    auto s = c.settings;
    Record out;
    const int total = 48000;
    for (int n = 0, block = 0; n < total; ++block)
    {
        const int size = std::min (c.blockSizes[(size_t) block % c.blockSizes.size()], total - n);
        engine->beginBlock (size);
        for (int i = 0; i < size; ++i, ++n)
        {
            const auto started = engine->notesStarted;
            c.before (*engine, s, n, i == 0);
            s.stepIndex = n / c.stepSamples;
            s.stepTick = n > 0 && n % c.stepSamples == 0;
            float l, r;
            engine->tick (l, r, s);
            out.bits.push_back (bitsOf (l));
            out.bits.push_back (bitsOf (r));
            out.bits.push_back ((uint32_t) (engine->impactCount + 16 * engine->noteEventCount));
            out.notes += engine->notesStarted > started ? engine->notesStarted - started : 0;
        }
        out.bits.push_back ((uint32_t) engine->activeVoices());
        out.bits.push_back ((uint32_t) engine->notesStarted);
    }
    return out;
}

Settings ringing (float release)
{
    Settings s;
    s.gain = 1.0f;
    s.balls = 8;
    s.rotation = 300.0f;
    s.bounce = 100.0f;
    s.gravity = 40.0f;
    s.orbRelease = release;
    return s;
}

// Every particle at a wall and moving out through it, none cooling down and no wall resting:
// the next physics step strikes.
void aimAtWalls (AsterismEngine& engine)
{
    for (auto& b : engine.balls)
        b = { 0.9f, 0.0f, 3.0f, 0.5f };
    std::fill (std::begin (engine.cooldown), std::end (engine.cooldown), 0.0f);
    std::fill (std::begin (engine.wallTimers), std::end (engine.wallTimers), 0.0f);
}

// A field held for steps of 7 samples: off for a while with its voices ringing in long runs,
// then on again at a block's first sample (blocks of 100, so the runs of 64 go on past their
// ends; the sample is mostly no step) whose physics step strikes at once. The notes wait for a
// step while the voices' run still has samples to hand out: no quiet run may start over them,
// or the step would pass them by.
void waitForTheStep (AsterismEngine& engine, Settings& s, int n, bool first)
{
    if (! first)
        return;
    const int phase = n % 6400;
    if (phase == 0)
    {
        s.active = false;
        for (int j = 0; j < 4; ++j)
            engine.trigger (j, s, 0.7f, j);
    }
    if (phase == 1000)
    {
        s.active = true;
        engine.physicsCountdown = 0.0;
        aimAtWalls (engine);
    }
}

// Short plain notes fading out at any sample, started from outside every few blocks, with the
// voices read at every block's start (which brings a run that goes on to the ticks).
void fadeAndRead (AsterismEngine& engine, Settings& s, int n, bool first)
{
    if (! first)
        return;
    (void) engine.voiceAmplitude ((n / 7) % AsterismEngine::numVoices, 0);
    if (n % 5 == 0)
        engine.trigger (n % AsterismEngine::maxBalls, s, 0.3f + 0.05f * (float) (n % 9), n % 3);
}

// A reset in the middle of a block (of 128) while voices ring in a quiet run: the cut voices'
// offset must sound from the very next sample. The notes start between blocks; the offset of
// one reset has decayed away before the next.
void resetMidBlock (AsterismEngine& engine, Settings& s, int n, bool first)
{
    if (first && n % 3072 == 0)
        for (int j = 0; j < 3; ++j)
            engine.trigger (j, s, 0.8f, j);
    if (n % 8192 == 6116)
        engine.reset ((uint32_t) n);
}
}

TEST (AsterismRunEdges, RunsKeepEveryBitAtTheirRareEdges)
{
    auto held = ringing (3.0f);
    held.rhythmic = true;
    auto fading = ringing (0.01f);
    auto ringingOn = ringing (2.0f);
    ringingOn.active = false;   // no physics: only the engine's own notes, started from outside

    const Case cases[] = {
        { "notes waiting for the step when a run could go quiet", held, { 100 }, waitForTheStep, 7 },
        { "voices fading out inside runs that go on past a block's end", fading, { 16, 37, 5, 64 }, fadeAndRead },
        { "a reset in the middle of a block", ringingOn, { 128 }, resetMidBlock },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plain = render (c, false);
        const auto shortcut = render (c, true);
        ASSERT_EQ (shortcut.bits.size(), plain.bits.size());
        EXPECT_EQ (testing_support::firstDifference (shortcut.bits, plain.bits), plain.bits.size());
        EXPECT_GT (plain.notes, 5u);
    }
}

// A quiet run taken at once (as the processor takes the layer's samples ahead) against the ticks
// it stands for: the field switched off and on at blocks' starts while voices ring on in runs
// past the blocks' ends, its physics clock put a few samples short of a step, so that a step
// falls inside a run.
TEST (AsterismRunEdges, AQuietRunTakenAtOnceIsTheTicksItStandsFor)
{
    auto ticked = std::make_unique<AsterismEngine>(), taken = std::make_unique<AsterismEngine>();
    for (auto* engine : { ticked.get(), taken.get() })
    {
        engine->prepare (48000.0);
        engine->reset (3);
    }
    auto s = ringing (2.0f);
    std::vector<float> left, right;
    int takenFrom = 0, takes = 0, samplesTaken = 0;
    const int blockSize = 100;
    for (int n = 0; n < 48000; ++n)
    {
        const int i = n % blockSize;
        if (i == 0)
        {
            const int block = n / blockSize;
            s.active = block % 7 < 3;
            for (auto* engine : { ticked.get(), taken.get() })
            {
                if (block % 40 == 0)
                    for (int j = 0; j < 3; ++j)
                        engine->trigger (j, s, 0.6f, j);
                if (block % 7 == 0)
                    engine->physicsCountdown = 1.5 + (double) (block % 11) * 3.0;
                engine->beginBlock (blockSize);
            }
        }
        s.stepIndex = n / 4000;
        float l, r;
        ticked->tick (l, r, s);
        float gotLeft, gotRight;
        if (n - takenFrom < (int) left.size())
        {
            gotLeft = left[(size_t) (n - takenFrom)];
            gotRight = right[(size_t) (n - takenFrom)];
        }
        else
        {
            taken->tick (gotLeft, gotRight, s);
            left.assign (64, 0.0f);
            right.assign (64, 0.0f);
            const int count = taken->takeQuietRun (s, std::min (64, blockSize - 1 - i), left.data(), right.data());
            left.resize ((size_t) count);
            right.resize ((size_t) count);
            takenFrom = n + 1;
            takes += count > 0 ? 1 : 0;
            samplesTaken += count;
        }
        ASSERT_EQ (bitsOf (gotLeft), bitsOf (l)) << "sample " << n;
        ASSERT_EQ (bitsOf (gotRight), bitsOf (r)) << "sample " << n;
        if (n - takenFrom == (int) left.size() - 1 || i == blockSize - 1)
        {
            // Where nothing is left to hand out, the engines stand alike (but for the rhythm step,
            // which the next tick takes).
            if (n + 1 - takenFrom >= (int) left.size())
            {
                ASSERT_EQ (taken->physicsCountdown, ticked->physicsCountdown) << "sample " << n;
                ASSERT_EQ (taken->activeVoices(), ticked->activeVoices()) << "sample " << n;
            }
        }
    }
    EXPECT_GT (takes, 100);
    EXPECT_GT (samplesTaken, 10000);
}
