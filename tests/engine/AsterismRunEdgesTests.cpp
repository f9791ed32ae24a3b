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

// Every particle at a wall and moving out through it: the next physics step strikes.
void aimAtWalls (AsterismEngine& engine)
{
    for (auto& b : engine.balls)
        b = { 0.9f, 0.0f, 3.0f, 0.5f };
}

// A field held for short steps: off for a while with its voices ringing in long runs, then on
// again at a block's first sample (blocks of 128) whose physics step strikes at once. The notes
// wait for a step while the voices' run still has samples to hand out: no quiet run may start
// over them, or the step would pass them by.
void waitForTheStep (AsterismEngine& engine, Settings& s, int n, bool first)
{
    if (! first)
        return;
    const int phase = n % 12800;
    if (phase == 0)
    {
        s.active = false;
        for (int j = 0; j < 4; ++j)
            engine.trigger (j, s, 0.7f, j);
    }
    if (phase == 2048)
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
// offset must sound from the very next sample. The notes start between blocks.
void resetMidBlock (AsterismEngine& engine, Settings& s, int n, bool first)
{
    if (first && n % 3072 == 0)
        for (int j = 0; j < 3; ++j)
            engine.trigger (j, s, 0.8f, j);
    if (n % 3072 == 1581)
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
        { "notes waiting for the step when a run could go quiet", held, { 128 }, waitForTheStep, 40 },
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
