// The collision engine hands the samples of a run out whole where nothing else is due in them (no
// event, nothing pending, no declick offset, the gain landed), and lets runs of voices that do not
// time out go on past a block's end whatever their envelopes. Both keep the bits of the plain form:
// through a gain that glides and moves, a reset that cuts sounding voices, the field switched off
// and on, ADSR and slowly ramping voices read between blocks, notes held for the step, and a rate
// whose physics steps fall between samples.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/AsterismEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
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

Settings field()
{
    Settings s;
    s.gain = 1.0f;
    s.active = true;
    s.balls = 8;
    s.rotation = 400.0f;
    s.bounce = 100.0f;
    s.swarm = 2.0f;
    s.gravity = 60.0f;
    s.orbRelease = 2.0f;
    return s;
}

// A field of ADSR voices; times in ms, the release in seconds.
Settings adsrField (float attack, float decay, float hold, float sustain, float release)
{
    auto s = field();
    s.orbAdsr = true;
    s.orbAttack = attack;
    s.orbDecay = decay;
    s.orbHold = hold;
    s.orbSustain = sustain;
    s.orbRelease = release;
    return s;
}

struct Case
{
    const char* name;
    double rate;
    Settings settings;
    // Before each block, at `seconds` into the session: may move the settings or the engine.
    void (*move) (AsterismEngine&, Settings&, double seconds, int block) = nullptr;
    double stepsPerSecond = 6.0;
};

void moveGain (AsterismEngine&, Settings& s, double seconds, int)
{
    // The glide in from 0, a landed gain, a jump, and one that moves by a single step.
    s.gain = seconds < 1.0 ? 1.0f : (seconds < 1.8 ? 0.35f : std::nextafter (0.35f, 1.0f));
}

void resetWhileSounding (AsterismEngine& engine, Settings& s, double seconds, int block)
{
    // The cut voices ring on as the declick offset, which decays over many runs of the note
    // started at once.
    if (block % 600 == 300 && seconds > 0.5)
    {
        engine.reset ((uint32_t) block);
        engine.trigger (block % AsterismEngine::maxBalls, s, 0.6f, 0);
    }
}

void switchRhythm (AsterismEngine&, Settings& s, double seconds, int)
{
    // Notes left waiting for their step while the rhythm is free, released by a step of a
    // later block once it is divided again.
    s.rhythmic = (int) (seconds * 40.0) % 3 != 1;
}

void switchField (AsterismEngine&, Settings& s, double seconds, int)
{
    s.active = ! ((seconds > 0.6 && seconds < 1.1) || (seconds > 1.9 && seconds < 2.0));
}

void readVoices (AsterismEngine& engine, Settings&, double, int block)
{
    // A read brings a run that goes on past the block's end to the ticks.
    if (block % 3 == 0)
        (void) engine.voiceAmplitude (block % AsterismEngine::numVoices, 0);
}

struct Record
{
    std::vector<uint32_t> bits;   // per sample the output and events, per block voices and notes
    uint64_t notes = 0;            // notes and bass pulses
};

Record render (const Case& c, bool shortcuts)
{
    const Shortcuts scope (shortcuts);
    auto engine = std::make_unique<AsterismEngine>();
    engine->prepare (c.rate);
    engine->reset (5);
    auto s = c.settings;
    const int sizes[] = { 16, 16, 1, 37, 128, 16, 3, 200, 64, 16 };
    const int stepSamples = (int) (c.rate / c.stepsPerSecond);
    const int total = (int) c.rate * 3;
    Record out;
    auto& record = out.bits;
    int n = 0;
    for (int block = 0; n < total; ++block)
    {
        if (c.move != nullptr)
            c.move (*engine, s, n / c.rate, block);
        const int size = std::min (sizes[block % (int) std::size (sizes)], total - n);
        engine->beginBlock (size);
        for (int i = 0; i < size; ++i, ++n)
        {
            s.stepIndex = n / stepSamples;
            s.stepTick = n > 0 && n % stepSamples == 0;
            float l, r;
            engine->tick (l, r, s);
            record.push_back (bitsOf (l));
            record.push_back (bitsOf (r));
            record.push_back ((uint32_t) (engine->impactCount + 16 * engine->noteEventCount));
            record.push_back (bitsOf (engine->impactLevel));
            record.push_back (bitsOf (engine->pulse));
            out.notes += (uint64_t) engine->noteEventCount + (engine->pulse > 0.0f ? 1 : 0);
        }
        record.push_back ((uint32_t) engine->activeVoices());
        record.push_back ((uint32_t) engine->notesStarted);
        if (block % 5 == 0)
            for (int g = 0; g < AsterismEngine::numGroups; ++g)
                for (int lane = 0; lane < AsterismEngine::groupSize; ++lane)
                {
                    const auto& group = engine->groups[g];
                    record.push_back (bitsOf (group.output.v[lane]));
                    record.push_back (bitsOf (group.fade.v[lane]));
                    record.push_back ((uint32_t) group.age.v[lane]);
                    record.push_back (bitsOf (group.modes[3].amplitude.v[lane]));
                    record.push_back (bitsOf (group.modes[5].re.v[lane]));
                }
    }
    return out;
}
}

TEST (AsterismQuietRuns, RunsHandedOutWholeAndCarriedAcrossBlocksKeepEveryBit)
{
    const auto adsr = adsrField (4.0f, 250.0f, 400.0f, 0.5f, 1.2f);
    auto ramping = field();
    ramping.orbAttack = 60.0f;
    auto held = field();
    held.rhythmic = true;
    auto bassWalls = field();
    for (int w = 0; w < AsterismEngine::maxWalls; w += 2)
        bassWalls.wallRole[w] = 5;
    auto heldBassWalls = bassWalls;
    heldBassWalls.rhythmic = true;

    const Case cases[] = {
        { "a gain that glides, lands and moves", 48000.0, field(), moveGain },
        { "resets that cut sounding voices", 48000.0, field(), resetWhileSounding },
        { "the field switched off and on", 48000.0, field(), switchField },
        { "ADSR voices read between blocks", 48000.0, adsr, readVoices },
        { "plain voices ramping in, read between blocks", 44100.0, ramping, readVoices },
        { "notes held for the step", 48000.0, held },
        { "notes held for short steps, the rhythm switched", 48000.0, field(), switchRhythm, 300.0 },
        { "bass walls' pulses", 44100.0, bassWalls },
        { "bass walls' pulses held for the step", 48000.0, heldBassWalls },
        // Runs whose ADSR voices all sit in one phase take it whole; runs that cross from one
        // phase into the next, or mix voices in different phases, go sample by sample.
        { "ADSR voices holding their sustain", 48000.0, adsrField (1.0f, 3.0f, 2500.0f, 0.6f, 2.0f) },
        { "ADSR voices releasing, read between blocks", 48000.0, adsrField (1.0f, 3.0f, 0.0f, 0.7f, 2.5f), readVoices },
        { "ADSR voices in long decays", 44100.0, adsrField (1.0f, 1500.0f, 100.0f, 0.3f, 1.0f) },
        { "ADSR decays and holds ending inside runs", 44100.0, adsrField (0.2f, 0.7f, 0.5f, 0.4f, 0.3f), readVoices },
        { "ADSR voices ending inside runs", 48000.0, adsrField (0.5f, 1.0f, 20.0f, 0.8f, 0.02f) },
        // Attack and decay of 24 + 2023 samples, attack and hold of 24 + 5094: decays end at, and
        // holds one sample after, a run's last sample before the phasors' renormalisation (ages
        // 1023 mod 1024). A low sustain, so the decay line and the sustain differ there.
        { "ADSR decays ending at a run's last sample", 48000.0, adsrField (0.49f, 42.152f, 200.0f, 0.1f, 0.3f) },
        { "ADSR holds ending a sample after a run", 48000.0, adsrField (0.49f, 1.0f, 105.13f, 0.1f, 0.05f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plain = render (c, false);
        const auto shortcut = render (c, true);
        ASSERT_EQ (shortcut.bits.size(), plain.bits.size());
        EXPECT_EQ (testing_support::firstDifference (shortcut.bits, plain.bits), plain.bits.size());
        EXPECT_GT (plain.notes, 20u);
    }
}

//==============================================================================
// A quiet run taken whole, as the processor takes it, leaves the engine and hands out the
// samples its ticks would, one by one, at rates whose physics steps fall on samples and between
// them, with the field switched off long enough for runs to outgrow a physics step and back on
// inside them.
namespace
{
bool fieldOnAt (int block)
{
    // On for a while, then off and on again every few blocks.
    return block < 400 || block % 7 == 0 || block % 11 == 3;
}

// Per sample the output, per block the physics clock.
std::vector<uint32_t> renderTaken (double rate, int most, bool whole, int& taken)
{
    auto engine = std::make_unique<AsterismEngine>();
    engine->prepare (rate);
    engine->reset (9);
    auto s = field();
    constexpr int blockSize = 48;
    std::vector<uint32_t> bits;
    float runLeft[AsterismEngine::maxRun], runRight[AsterismEngine::maxRun];
    taken = 0;
    for (int block = 0; block < (int) (rate * 3.0) / blockSize; ++block)
    {
        s.active = fieldOnAt (block);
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
            const auto ticks = renderTaken (rate, most, false, none);
            const auto runs = renderTaken (rate, most, true, taken);
            ASSERT_EQ (runs.size(), ticks.size());
            EXPECT_EQ (testing_support::firstDifference (runs, ticks), ticks.size());
            EXPECT_GT (taken, (int) rate / 4);
        }
}
