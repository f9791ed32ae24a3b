#include "engine/HarmonicMotion.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One tick of a sequence: inputs set before the tick, then the expected choice.
struct Tick
{
    double beats;
    int heldNote;       // -2 leaves heldNote as the last tick left it
    float energy;       // below 0 leaves energy as it is
    int degree;
    float response;
    int move, level;
    float intensity;
};

struct Sequence
{
    const char* name;
    uint32_t seed;
    float tension, release;
    int cycle, repeats;
    std::vector<Tick> ticks;
};

// Expected values pin the per-step hash and the exact order of the draws (rest, follow,
// motif level, lift, intensity); they were worked out independently of this code.
const Sequence sequences[] = {
    { "motif", 1739, 0.0f, 1.0f, 4, 2, {
        { 0, -2, -1, 0, 0, 0, 0, 0.31867194f }, { 1, -2, -1, 0, 0, 4, 1, 0.52636296f },
        { 2, -2, -1, 0, 0, 7, 3, 0.73255390f }, { 3, -2, -1, 0, 0, 2, 2, 0.48599440f },
        { 4, -2, -1, 0, 0, 0, 0, 0.28826386f }, { 5, -2, -1, 0, 0, 4, 2, 0.51590425f },
        { 6, -2, -1, 0, 0, 7, 2, 0.78704017f }, { 7, -2, -1, 0, 0, 2, 2, 0.47936133f },
        { 8, -2, -1, 0, 0, 0, 0, 0.38789397f }, { 9, -2, -1, 0, 0, 2, 2, 0.50574499f } } },
    { "lifts", 1739, 1.0f, 0.0f, 4, 1, {
        { 0, -2, -1, 3, 0, 0, 0, 0.35455924f }, { 1, -2, -1, 3, 0, 6, 3, 0.53893781f },
        { 2, -2, -1, 3, 0, 8, 4, 0.78896463f }, { 3, -2, -1, 3, 0, 8, 4, 0.48406881f },
        { 4, -2, -1, 3, 0, 2, 1, 0.32566899f }, { 5, -2, -1, 3, 0, 6, 3, 0.60803741f },
        { 6, -2, -1, 3, 0, 4, 1, 0.75352865f }, { 7, -2, -1, 3, 0, 8, 4, 0.49020129f } } },
    { "release", 42, 0.5f, 0.5f, 2, 4, {
        { 0, -2, -1, 1, 0, 0, 0, 0.36576262f }, { 1, -2, -1, 1, 0, 8, 4, 0.58705193f },
        { 2, -2, -1, 1, 0, 0, 0, 0.69928229f }, { 3, -2, -1, 1, 0, 4, 1, 0.43798420f },
        { 4, -2, -1, 1, 0, 2, 2, 0.28453523f }, { 5, -2, -1, 1, 0, 8, 4, 0.52615172f },
        { 6, -2, -1, 1, 0, 0, 0, 0.75378442f }, { 7, -2, -1, 1, 0, 4, 1, 0.44005594f },
        { 8, -2, -1, 1, 0, 0, 0, 0.36484519f }, { 9, -2, -1, 1, 0, 8, 4, 0.52239221f },
        { 10, -2, -1, 1, 0, 0, 0, 0.67827141f }, { 11, -2, -1, 1, 0, 4, 1, 0.43769062f } } },
    { "follow", 1739, 0.0f, 1.0f, 4, 2, {
        { 0, -2, -1, 0, 1, 0, 0, 0.31867194f },
        { 1, 63, 0.8f, 0, 1, 2, 1, 0.87036300f },   // E flat: the minor third
        { 2, 67, 0.5f, 0, 1, 4, 2, 0.94755387f },   // G: the fifth
        { 3, 70, 1.0f, 2, 1, 4, 2, 0.86068583f },   // B flat is the fifth of degree 2
        { 5, 62, -1, 0, 0.5f, 4, 1, 0.57265157f },  // the follow draw failed: motif
        { 6, -2, -1, 0, 0.5f, 7, 2, 0.78704017f } } },
    { "back", 1739, 0.0f, 1.0f, 4, 2, {
        { 4, -2, -1, 0, 1, 0, 0, 0.28826386f },
        { 5, -2, 1.0f, 0, 1, 4, 2, 0.94590425f },
        { 2, 60, 1.0f, 0, 1, 7, 3, 0.73255390f } } }, // going back drops energy and held note
};
}

TEST (HarmonicMotion, StepsReplayTheirHashAndDrawOrder)
{
    for (const auto& sequence : sequences)
    {
        HarmonicMotion motion;
        motion.reset (sequence.seed);
        motion.tension = sequence.tension;
        motion.release = sequence.release;
        motion.cycle = sequence.cycle;
        motion.repeats = sequence.repeats;
        for (const auto& t : sequence.ticks)
        {
            if (t.heldNote != -2)
                motion.heldNote = t.heldNote;
            if (t.energy >= 0)
                motion.energy = t.energy;
            motion.tick (t.beats, 0, t.degree, 0, 0, t.response, false);
            EXPECT_EQ (motion.move, t.move) << sequence.name << " beat " << t.beats;
            EXPECT_EQ (motion.level, t.level) << sequence.name << " beat " << t.beats;
            EXPECT_FLOAT_EQ (motion.intensity, t.intensity) << sequence.name << " beat " << t.beats;
            EXPECT_EQ (motion.heldNote, -1);
            EXPECT_EQ (motion.energy, 0.0f);
        }
    }
}

TEST (HarmonicMotion, SecondTickWithinAStepChangesNothing)
{
    HarmonicMotion motion;
    motion.tick (0.0, 2, 0, 0, 0, 1.0f, false);
    motion.tick (4.5, 2, 0, 0, 0, 1.0f, false);
    const auto before = motion;
    motion.heldNote = 64;
    motion.energy = 0.9f;
    motion.tick (7.9, 2, 3, 5, 1, 1.0f, false);
    EXPECT_EQ (motion.move, before.move);
    EXPECT_EQ (motion.level, before.level);
    EXPECT_EQ (motion.intensity, before.intensity);
    EXPECT_EQ (motion.lastStep, 1);
    EXPECT_EQ (motion.heldNote, 64);   // follow inputs wait for the next step
}

TEST (HarmonicMotion, StepLengthClockAndOffset)
{
    struct Case { double beats; int clock; bool offset; int64_t step; };
    const Case cases[] = {
        { 0.0, 0, false, 0 }, { 5.99, 0, false, 5 }, { 8.0, 2, false, 2 }, { 63.9, 6, false, 0 },
        { 130.0, 9, false, 2 },            // clock clamps to 64 beats
        { 1.0, -3, false, 1 },             // and to 1 beat
        { 3.9, 2, true, 0 }, { 6.0, 2, true, 1 }, // boundaries half a step later
        { 1.0, 2, true, 0 },               // never below step 0
    };
    for (const auto& c : cases)
    {
        HarmonicMotion motion;
        motion.tick (c.beats, c.clock, 0, 0, 0, 0.0f, c.offset);
        EXPECT_EQ (motion.lastStep, c.step) << "beats " << c.beats << " clock " << c.clock;
    }
}

TEST (HarmonicMotion, OneMotionFollowsEdgesClockChangesAndResets)
{
    // One motion ticked on: each tick finds its step afresh, however close to an edge and
    // whatever the ticks before it found.
    struct Case { double beats; int clock; bool offset; bool resetFirst; int64_t step; };
    const Case cases[] = {
        { 1.0, 2, true, false, 0 }, { 5.9999999, 2, true, false, 0 }, { 6.0, 2, true, false, 1 },
        { 9.9999999, 2, true, false, 1 }, { 10.0, 2, true, false, 2 },
        { 10.5, 2, false, false, 2 },        // the offset dropped within a step
        { 11.0, 0, false, false, 11 },       // a shorter clock within a step
        { 11.9999999, 0, false, false, 11 }, { 12.0, 0, false, false, 12 },
        { 12.5, 0, false, true, 12 },        // a reset forgets the step: it is found again
        { 3.0, 0, false, false, 3 },         // the transport went back
        { -1.0, 0, false, false, 0 }, { 0.5, 0, false, false, 0 }, { 1.0, 0, false, false, 1 },
    };
    HarmonicMotion motion;
    for (const auto& c : cases)
    {
        if (c.resetFirst)
            motion.reset (1739);
        motion.tick (c.beats, c.clock, 0, 0, 0, 0.0f, c.offset);
        EXPECT_EQ (motion.lastStep, c.step) << "beats " << c.beats << " clock " << c.clock;
    }
}

TEST (HarmonicMotion, FirstStepAfterResetRestsAndNoLiftWithoutTension)
{
    for (uint32_t seed : { 1u, 1739u, 9999u })
    {
        HarmonicMotion motion;
        motion.move = 8;
        motion.level = 4;
        motion.reset (seed);
        motion.heldNote = 67;
        motion.tick (13.0, 0, 2, 0, 0, 1.0f, false);  // step 13, not a cycle start
        EXPECT_EQ (motion.move, 0);
        EXPECT_EQ (motion.level, 0);
        EXPECT_GT (motion.intensity, 0.0f);

        for (int beat = 14; beat < 200; ++beat)
        {
            motion.tick (beat, 0, beat % 7, 0, 1, 0.0f, false);
            EXPECT_LE (motion.move, 7) << "seed " << seed << " beat " << beat;
            EXPECT_LE (motion.level, 3);
            if (beat % motion.cycle == 0)    // release 1: every cycle starts at rest
            {
                EXPECT_EQ (motion.level, 0) << "seed " << seed << " beat " << beat;
            }
            EXPECT_GE (motion.intensity, 0.0f);
            EXPECT_LE (motion.intensity, 1.0f);
        }
    }
}
