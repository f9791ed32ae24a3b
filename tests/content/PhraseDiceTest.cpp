// Phrase dice and the performance dice: degree shapes, pedal bass, the loop-closing voicing and
// what a roll writes into the custom phrase.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/PhraseDice.h"

#include <vector>

using testing_support::plainValue;
using testing_support::setPlain;

namespace
{
std::vector<int> first (const int (&values)[PhraseDice::maxSteps], int count)
{
    return { values, values + count };
}
}

TEST (PhraseDice, DegreeShapesByLengthAndScale)
{
    struct Case { int scale, length, row, variant; std::vector<int> degrees; };
    const Case cases[] = {
        // Minor, template 5, 2, 3, 4.
        { 0, 1, 0, 0, { 0 } },
        { 0, 2, 0, 0, { 0, 5 } },
        { 0, 3, 0, 0, { 0, 5, 4 } },
        { 0, 4, 0, 0, { 0, 5, 3, 4 } },
        { 0, 5, 0, 0, { 0, 5, 2, 3, 4 } },
        { 0, 6, 0, 0, { 0, 5, 3, 0, 2, 4 } },
        { 0, 7, 0, 0, { 0, 5, 3, 0, 2, 3, 4 } },
        { 0, 8, 0, 0, { 0, 5, 3, 4, 0, 2, 3, 4 } },
        // Lengths outside 1..8 clamp.
        { 0, 0, 0, 0, { 0 } },
        { 0, 12, 0, 0, { 0, 5, 3, 4, 0, 2, 3, 4 } },
        // First and last template degrees equal (3, 5, 2, 3): the middle chord is t2.
        { 0, 3, 1, 0, { 0, 2, 3 } },
        // t1 = t3 (5, 3, 4, 3): the fifth step repeats t0.
        { 0, 6, 1, 1, { 0, 5, 4, 0, 5, 3 } },
        { 1, 4, 2, 1, { 0, 5, 2, 4 } },    // major: the common table
        { 3, 4, 1, 0, { 0, 3, 2, 3 } },    // dorian: the common table
        { 2, 4, 0, 0, { 0, 1, 4, 3 } },    // minor pentatonic: 1, 2, 4, 3
        { 2, 8, 2, 1, { 0, 3, 2, 1, 0, 4, 2, 1 } },
        { 4, 4, 0, 0, { 0, 5, 1, 4 } },    // lydian: 5, 2, 1, 4
        { 4, 5, 1, 1, { 0, 5, 4, 1, 4 } },
    };
    for (const auto& c : cases)
    {
        const auto phrase = PhraseDice::make (c.scale, c.length, c.row, c.variant);
        const int n = (int) c.degrees.size();
        EXPECT_EQ (first (phrase.chordDegree, n), c.degrees) << c.scale << " " << c.length << " " << c.row << " " << c.variant;
        for (int i = n; i < PhraseDice::maxSteps; ++i)
            EXPECT_EQ (phrase.chordDegree[i] + phrase.inversion[i] + phrase.bassRole[i], 0) << "step " << i << " past the phrase";
    }
}

TEST (PhraseDice, PedalUnderChordsHoldingTheTonicAndTheRaisedThird)
{
    // Minor row 2 (3, 2, 5, 4): IV and VI hold the tonic.
    const auto minor = PhraseDice::make (0, 8, 2, 0);
    EXPECT_EQ (first (minor.chordDegree, 8), (std::vector<int> { 0, 3, 5, 4, 0, 2, 5, 4 }));
    EXPECT_EQ (first (minor.bassRole, 8), (std::vector<int> { 0, 2, 2, 0, 0, 0, 2, 0 }));

    // Pentatonic counts five notes to the octave: degrees 1 and 3 hold the tonic.
    const auto pentatonic = PhraseDice::make (2, 5, 2, 1);
    EXPECT_EQ (first (pentatonic.chordDegree, 5), (std::vector<int> { 0, 3, 4, 2, 1 }));
    EXPECT_EQ (first (pentatonic.bassRole, 5), (std::vector<int> { 0, 2, 0, 0, 2 }));

    // Only row 0, variant 1 moves the bass on the fifth eighth-note slot; no other row has a pedal.
    for (int row = 0; row < 3; ++row)
        for (int variant = 0; variant < 2; ++variant)
        {
            const auto phrase = PhraseDice::make (0, 8, row, variant);
            for (int slot = 0; slot < 8; ++slot)
                EXPECT_EQ (phrase.bassInterval[slot], row == 0 && variant == 1 && slot == 4 ? 2 : 0) << row << variant << slot;
            if (row < 2)
                EXPECT_EQ (first (phrase.bassRole, 8), std::vector<int> (8, 0));
        }
}

TEST (PhraseDice, InversionsMinimiseTheVoiceMovementOfTheWholeLoop)
{
    // Worked by hand (length 2) and by exhaustive search over every inversion assignment: each
    // minimum is unique. For I - VI in minor: starting I in second inversion (cost 12) against
    // VI in root position moves 1 semitone in the sorted voices, so 12 + 2 x 92 = 196 wins.
    struct Case { int scale, length, row, variant; std::vector<int> inversions; };
    const Case cases[] = {
        { 0, 1, 0, 0, { 0 } },
        { 0, 2, 0, 0, { 2, 0 } },
        { 0, 4, 0, 0, { 2, 0, 0, 0 } },
        { 0, 8, 0, 0, { 2, 0, 0, 0, 2, 1, 1, 1 } },
        { 2, 4, 0, 0, { 2, 2, 0, 0 } },
        { 4, 4, 0, 0, { 2, 0, 1, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto phrase = PhraseDice::make (c.scale, c.length, c.row, c.variant);
        EXPECT_EQ (first (phrase.inversion, c.length), c.inversions) << c.scale << " " << c.length;
        // No randomness inside: the same inputs give the same phrase.
        const auto again = PhraseDice::make (c.scale, c.length, c.row, c.variant);
        EXPECT_EQ (first (again.inversion, 8), first (phrase.inversion, 8));
    }
}

namespace
{
const char* phraseId (int step, int field) { return OrvelProcessor::indexedId ("phrase", step, field); }

int styleIndex (const juce::String& name)
{
    for (int s = 0; s < PhraseDice::numStyles; ++s)
        if (name == PhraseDice::styles[s].name)
            return s;
    return -1;
}
}

TEST (PerformanceDice, NeverTheSameStyleTwiceAndOneUndoStepEach)
{
    OrvelProcessor processor;
    processor.preset = 7;
    int previous = -1;
    for (int roll = 0; roll < 24; ++roll)
    {
        const size_t steps = processor.undoStack.size();
        const int style = styleIndex (processor.rollPerformance());
        ASSERT_GE (style, 0);
        EXPECT_NE (style, previous) << "roll " << roll;
        EXPECT_EQ (processor.lastDiceStyle, style);
        previous = style;

        ASSERT_EQ (processor.undoStack.size(), std::min (steps + 1, OrvelProcessor::undoLimit));
        EXPECT_EQ (processor.undoStack.back().label, juce::String ("Roll Dice"));
        EXPECT_EQ (processor.preset.load(), -1);
        EXPECT_FLOAT_EQ (plainValue (processor, "customPhrase"), 1.0f);
        EXPECT_FLOAT_EQ (plainValue (processor, "lfo1Target"), (float) PhraseDice::styles[style].lfoTarget);
    }
}

TEST (PerformanceDice, JourneyBecomesAPhraseWithASparseBass)
{
    // Degrees of each style (template row) and variant at length 8, worked from the common table.
    const std::vector<int> degrees[3][2] = {
        { { 0, 5, 3, 4, 0, 2, 3, 4 }, { 0, 2, 3, 4, 0, 5, 3, 4 } },
        { { 0, 3, 2, 3, 0, 5, 2, 3 }, { 0, 5, 4, 3, 0, 3, 4, 3 } },
        { { 0, 3, 5, 4, 0, 2, 5, 4 }, { 0, 5, 2, 4, 0, 1, 2, 4 } },
    };
    // LFO 1 rate at tempo 72: one cycle per style cycle (4 or 8 bars of 4 beats).
    const float rates[3] = { 72.0f / 960.0f, 72.0f / 1920.0f, 72.0f / 1920.0f };
    const float clocks[3] = { 5.0f, 6.0f, 6.0f };

    for (int roll = 0; roll < 6; ++roll)
    {
        OrvelProcessor processor;
        setPlain (processor, "progression", 11.0f);   // UNDERTOW: eight chords
        setPlain (processor, "bars", 2.0f);
        setPlain (processor, "tempo", 72.0f);
        setPlain (processor, "phraseLength", 3.0f);
        setPlain (processor, "bassGlide", 90.0f);
        const auto before = processor.editState();

        const int style = styleIndex (processor.rollPerformance());
        ASSERT_GE (style, 0);
        SCOPED_TRACE (PhraseDice::styles[style].name);

        EXPECT_FLOAT_EQ (plainValue (processor, "phraseLength"), 8.0f);
        std::vector<int> written;
        for (int i = 0; i < 8; ++i)
        {
            written.push_back ((int) plainValue (processor, phraseId (i, 0)));
            EXPECT_FLOAT_EQ (plainValue (processor, phraseId (i, 1)), 1.0f) << "2 BARS";
            EXPECT_FLOAT_EQ (plainValue (processor, phraseId (i, 4)), (float) PhraseDice::styles[style].bassSteps[i]);
        }
        EXPECT_TRUE (written == degrees[style][0] || written == degrees[style][1]);
        EXPECT_FLOAT_EQ (plainValue (processor, "bassPattern"), 1.0f);
        EXPECT_NEAR (plainValue (processor, "lfo1Rate"), rates[style], 1.0e-6f);
        EXPECT_FLOAT_EQ (plainValue (processor, OrvelProcessor::indexedId ("lfoClock", 0, 0)), clocks[style]);
        EXPECT_FLOAT_EQ (plainValue (processor, OrvelProcessor::indexedId ("lfoRestart", 0, 0)), 1.0f);
        EXPECT_FLOAT_EQ (plainValue (processor, "lfo1Shape"), 0.0f);
        EXPECT_NEAR (plainValue (processor, "lfo1Depth"), PhraseDice::styles[style].lfoDepth, 1.0e-6f);
        EXPECT_FLOAT_EQ (plainValue (processor, "bassGlide"), 0.0f);

        processor.undo();
        EXPECT_TRUE (OrvelProcessor::sameSound (processor.editState(), before));
    }
}

TEST (PerformanceDice, MidiBassAndLockedRhythmKeepTheBassFields)
{
    struct Case { const char* what; const char* setting; };
    const Case cases[] = { { "MIDI bass", "bassMode" }, { "rhythm lock", "lockRhythm" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OrvelProcessor processor;
        setPlain (processor, c.setting, 1.0f);
        setPlain (processor, "customPhrase", 1.0f);
        setPlain (processor, "phraseLength", 8.0f);
        setPlain (processor, "tempo", 30.0f);
        for (int i = 0; i < 8; ++i)
        {
            setPlain (processor, phraseId (i, 3), 3.0f);   // REST
            setPlain (processor, phraseId (i, 4), 4.0f);   // SLIDE: no style writes it
            setPlain (processor, phraseId (i, 5), 6.0f);   // DOWN OCT
            setPlain (processor, phraseId (i, 1), 5.0f);
        }

        for (int roll = 0; roll < 4; ++roll)
        {
            processor.rollPerformance();
            for (int i = 0; i < 8; ++i)
            {
                EXPECT_FLOAT_EQ (plainValue (processor, phraseId (i, 3)), 3.0f) << i;
                EXPECT_FLOAT_EQ (plainValue (processor, phraseId (i, 4)), 4.0f) << i;
                EXPECT_FLOAT_EQ (plainValue (processor, phraseId (i, 5)), 6.0f) << i;
                EXPECT_FLOAT_EQ (plainValue (processor, phraseId (i, 1)), 5.0f) << "a phrase already on keeps its lengths";
            }
            EXPECT_FLOAT_EQ (plainValue (processor, "bassPattern"), 0.0f);
            // At tempo 30 every style's cycle is slower than the lowest rate.
            EXPECT_NEAR (plainValue (processor, "lfo1Rate"), processor.lastDiceStyle == 0 ? 30.0f / 960.0f : 0.025f, 1.0e-6f);
        }
    }
}
