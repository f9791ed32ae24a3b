// Harmony timelines rendered through the real processor: chord steps, plan, trackers, evolution.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int samplesPerBeat = 24000; // at 120 BPM

struct HarmonyFixture : ::testing::Test
{
    OrvelProcessor processor;

    void SetUp() override
    {
        processor.prepareToPlay (rate, 512);
        set ("tempo", 120.0f);
        set ("playing", 1.0f);
    }

    void set (const char* id, float plain) { testing_support::setPlain (processor, id, plain); }

    // Renders up to (not including) the sample at which the clock reaches `beat` plus a small
    // step into it, so the harmony state reflects that beat.
    void renderToBeat (double beat)
    {
        const auto target = (int64_t) (beat * samplesPerBeat) + 1;
        const auto done = (int64_t) std::llround (processor.clockBeats * samplesPerBeat);
        auto remaining = target - done;
        while (remaining > 0)
        {
            const int n = (int) std::min<int64_t> (remaining, 512);
            testing_support::renderBlocks (processor, n, 1);
            remaining -= n;
        }
    }

    // One entry per bar: the chord step and degree just after each bar line.
    std::vector<std::pair<int, int>> stepsPerBar (int bars)
    {
        std::vector<std::pair<int, int>> steps;
        for (int bar = 0; bar < bars; ++bar)
        {
            renderToBeat (bar * 4.0);
            steps.emplace_back (processor.chordStep.load(), processor.chordDegree.load());
        }
        return steps;
    }

    void setPhraseRow (int row, int degree, int lengthIndex)
    {
        set (OrvelProcessor::indexedId ("phrase", row, 0), (float) degree);
        set (OrvelProcessor::indexedId ("phrase", row, 1), (float) lengthIndex);
    }
};
}

TEST_F (HarmonyFixture, JourneyWalksItsRowAtBarsPerChord)
{
    set ("progression", 11.0f); // "UNDERTOW": eight chords
    set ("bars", 2.0f);
    const int expected[] = { 0, 5, 6, 2, 3, 1, 4, 5, 0, 5 };
    const auto steps = stepsPerBar (20);
    for (int bar = 0; bar < 20; ++bar)
    {
        EXPECT_EQ (steps[(size_t) bar].first, (bar / 2) % 8) << "bar " << bar;
        EXPECT_EQ (steps[(size_t) bar].second, expected[(bar / 2) % 10]) << "bar " << bar;
    }
}

TEST_F (HarmonyFixture, CustomPhraseMapsBarsToStepsAndTakesAQueuedStepAtTheNextBar)
{
    set ("customPhrase", 1.0f);
    set ("phraseLength", 3.0f);
    setPhraseRow (0, 0, 0);
    setPhraseRow (1, 3, 1);
    setPhraseRow (2, 4, 0);
    const auto steps = stepsPerBar (5);
    const int expected[] = { 0, 1, 1, 2, 0 };
    for (int bar = 0; bar < 5; ++bar)
        EXPECT_EQ (steps[(size_t) bar].first, expected[bar]) << "bar " << bar;
    EXPECT_EQ (steps[1].second, 3);

    // Four one-bar steps; queue step 3 during bar 10: bar 11 plays step 3, then the phrase goes on.
    set ("phraseLength", 4.0f);
    setPhraseRow (1, 3, 0);
    setPhraseRow (3, 6, 0);
    renderToBeat (10 * 4.0 + 1.0);
    EXPECT_EQ (processor.chordStep.load(), 2); // bar 10 of a 4-bar phrase
    processor.queuedPhraseStep = 3;
    renderToBeat (10 * 4.0 + 3.0);
    EXPECT_EQ (processor.chordStep.load(), 2) << "a queued step waits for the bar line";
    renderToBeat (11 * 4.0);
    EXPECT_EQ (processor.chordStep.load(), 3);
    EXPECT_EQ (processor.chordDegree.load(), 6);
    renderToBeat (12 * 4.0);
    EXPECT_EQ (processor.chordStep.load(), 0);

    // A step beyond the phrase length is discarded.
    processor.queuedPhraseStep = 5;
    renderToBeat (13 * 4.0);
    EXPECT_EQ (processor.chordStep.load(), 1);
    EXPECT_EQ (processor.queuedPhraseStep.load(), -1);
}

TEST_F (HarmonyFixture, PhrasePlanPartsAcrossTheCycle)
{
    set ("phrasePlan", 1.0f); // 16 bars
    renderToBeat (60.0);
    testing_support::renderBlocks (processor, 1, 1); // the plan reads the clock at block start
    EXPECT_EQ (processor.planPart.load(), 3);
    EXPECT_NEAR (processor.planProgress.load(), 0.9375f, 1e-4f);
    EXPECT_TRUE (processor.harmonyBlock.planLastBar);
    EXPECT_FLOAT_EQ (processor.harmonyBlock.planFactor, 0.44f);
    renderToBeat (64.1);
    testing_support::renderBlocks (processor, 1, 1);
    EXPECT_EQ (processor.planPart.load(), 0);
    EXPECT_FLOAT_EQ (processor.harmonyBlock.planFactor, 0.32f);

    set ("phrasePlan", 0.0f);
    renderToBeat (65.0);
    EXPECT_EQ (processor.planPart.load(), -1);
}

TEST_F (HarmonyFixture, OwnClockPadChangesOnlyAtItsSlotBoundariesAfterTheSpreadDelay)
{
    set ("evolveOn", 1.0f);
    set ("progression", 1.0f); // I - VI - IV - V: 0, 5, 3, 4
    set ("bars", 1.0f);
    set ("followPad", 1.0f);    // "OWN CLOCK"
    set ("evolvePadRate", 4.0f); // "2 BARS": 8 beats
    const int pad = 2;

    renderToBeat (4.5);
    EXPECT_EQ (processor.layerTrackers[pad].current, 0) << "the chord of beat 4 waits for the slot";
    EXPECT_EQ (processor.layerTrackers[0].current, 5) << "grains follow the chord at once";
    renderToBeat (8.0);
    EXPECT_EQ (processor.layerTrackers[pad].current, 3);
    renderToBeat (15.9);
    EXPECT_EQ (processor.layerTrackers[pad].current, 3);
    renderToBeat (16.0);
    EXPECT_EQ (processor.layerTrackers[pad].current, 0);

    // With spread 2 the pad waits 1.1 beats: at beat 24 the chord of beat 20 (0.. cycle: 0,5,3,4)
    // has waited long enough, the one of beat 24 has not.
    set ("harmonySpread", 2.0f);
    renderToBeat (24.0);
    EXPECT_EQ (processor.layerTrackers[pad].current, 5);
    EXPECT_EQ (processor.layerRoots[pad].load(), 5);
}

TEST_F (HarmonyFixture, TonicAndHoldModes)
{
    set ("evolveOn", 1.0f);
    set ("progression", 1.0f);
    set ("bars", 1.0f);
    renderToBeat (5.0);
    set ("followGrains", 2.0f); // "TONIC"
    set ("followPad", 3.0f);    // "HOLD" on chord 5
    renderToBeat (13.0);
    EXPECT_EQ (processor.layerTrackers[0].current, 0);
    EXPECT_EQ (processor.layerTrackers[2].current, 5);
    EXPECT_EQ (processor.transitionsWaiting.load(), 0);
}

TEST_F (HarmonyFixture, EvolutionOffPublishesRestingValues)
{
    // Evolution first moves every value away from its resting one.
    set ("evolveOn", 1.0f);
    set ("evolveGrains", 1.0f);
    set ("evolvePad", 1.0f);
    set ("evolveRate", 0.0f); // a step every beat
    renderToBeat (8.0);
    ASSERT_GE (processor.grainTargetNote.load(), 0);
    ASSERT_GE (processor.padVoicing.load(), 0);
    ASSERT_GT (processor.grainEnergy.load(), 0.0f);
    ASSERT_GT (processor.padEnergy.load(), 0.0f);

    set ("evolveOn", 0.0f);
    renderToBeat (9.0);
    EXPECT_EQ (processor.grainTargetNote.load(), -1);
    EXPECT_EQ (processor.padVoicing.load(), -1);
    EXPECT_EQ (processor.grainEnergy.load(), 0.0f);
    EXPECT_EQ (processor.padEnergy.load(), 0.0f);
}

TEST_F (HarmonyFixture, AtmosphereAStepsOnItsBarClock)
{
    set ("evolveTextureRateA", 2.0f); // "2 BARS"
    renderToBeat (0.5);
    // Seed 1739: tone row (0 + 1739) mod 4 = 3, column 0; level 0.87.
    EXPECT_EQ (processor.textureChords[0].textureChordTone, 0);
    EXPECT_FLOAT_EQ (processor.textureChords[0].textureEvolveValue, 0.87f);
    renderToBeat (8.5); // bar 2: slot 1, row 3 column 1 = 2, level 1.06
    EXPECT_EQ (processor.textureChords[0].textureChordTone, 2);
    EXPECT_FLOAT_EQ (processor.textureChords[0].textureEvolveValue, 1.06f);
}

TEST_F (HarmonyFixture, HarmonicGrainPitchFollowsTheSampleRoot)
{
    set ("harmonic", 1.0f);
    set ("scale", 1.0f); // major
    set ("root", 0.0f);  // C
    struct Case { float sampleNote, offset; };
    for (const auto c : { Case { 48.0f, 0.0f }, Case { 50.0f, -2.0f } })
    {
        set ("sampleNote", c.sampleNote);
        testing_support::renderBlocks (processor, 64, 1);
        EXPECT_FLOAT_EQ (processor.harmonyNow.grainPitch, c.offset) << c.sampleNote;
    }
}

TEST (HarmonyTimeline, SameSeedSameTimelineOtherSeedAnother)
{
    auto timeline = [] (int seed)
    {
        OrvelProcessor processor;
        auto set = [&] (const char* id, float plain) { testing_support::setPlain (processor, id, plain); };
        set ("seed", (float) seed);
        set ("tempo", 180.0f);
        set ("playing", 1.0f);
        set ("evolveOn", 1.0f);
        set ("evolveGrains", 1.0f);
        set ("evolvePad", 1.0f);
        set ("evolveRate", 0.0f); // a step every beat
        set ("progression", 9.0f);
        set ("bars", 1.0f);
        processor.prepareToPlay (48000.0, 512);
        std::vector<int> values;
        for (int block = 0; block < 1200; ++block)
        {
            testing_support::renderBlocks (processor, 512, 1);
            values.push_back (processor.harmonyNow.grainStep * 100 + processor.harmonyNow.padVoicingLevel * 10
                              + processor.chordDegree.load());
        }
        return values;
    };
    const auto first = timeline (1739);
    EXPECT_EQ (first, timeline (1739));
    EXPECT_NE (first, timeline (42));
}
