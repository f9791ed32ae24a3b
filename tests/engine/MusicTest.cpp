#include "engine/Music.h"

#include <gtest/gtest.h>

TEST (Music, ScaleNoteUsesFloorDivisionForNegativeDegrees)
{
    struct Case { int degree, scale, expected; };
    const Case cases[] = {
        { 0, 0, 0 }, { 6, 0, 10 }, { 7, 0, 12 }, { -1, 0, -2 }, { -7, 0, -12 }, { -8, 0, -14 },
        { -1, 1, -1 }, { 5, 2, 12 }, { -1, 2, -2 }, { -5, 2, -12 }, { -6, 2, -14 }, { 4, 2, 10 },
        { 3, 4, 6 },                       // lydian's raised fourth
        { 3, 7, 6 }, { 2, -1, 3 },         // scale arguments clamp to lydian / minor
    };
    for (const auto& c : cases)
        EXPECT_EQ (Music::scaleNote (c.degree, c.scale), c.expected) << "degree " << c.degree << " scale " << c.scale;
}

TEST (Music, ChordToneStacksThirdsAndPentatonicPicksNearestWithTiesLow)
{
    struct Case { int degree, tone, scale, expected; };
    const Case cases[] = {
        { 0, 0, 0, 0 }, { 0, 1, 0, 3 }, { 0, 2, 0, 7 }, { 0, 3, 0, 10 },
        { 5, 1, 0, 12 },                   // minor degree 5: its third is degree 7
        { -1, 0, 1, -1 },                  // B below the root in major
        { 7, 0, 1, 12 },
        { 0, 1, 2, 3 }, { 0, 2, 2, 7 }, { 0, 3, 2, 10 },
        { 1, 1, 2, 5 },                    // target 6: 5 and 7 tie, the lower degree wins
        { 1, 0, 2, 3 },                    // tone 0 is always the degree's own note
        { 0, -1, 2, 10 }, { 0, 9, 2, 10 }, // any other tone aims at the seventh
        { -1, 2, 2, 5 },                   // degree -1 = -2, target 5
        { 1, 1, 7, 6 }, { 1, 1, -1, 5 },   // scale 7 acts as lydian, -1 as minor
    };
    for (const auto& c : cases)
        EXPECT_EQ (Music::chordTone (c.degree, c.tone, c.scale), c.expected)
            << "degree " << c.degree << " tone " << c.tone << " scale " << c.scale;
}

TEST (Music, ChordStepAddsOctavesAndAlternatesChordAndScaleTones)
{
    struct Case { int degree, step, scale, expected; };
    const Case cases[] = {
        { 0, 0, 0, 0 }, { 0, 1, 0, 2 }, { 0, 2, 0, 3 }, { 0, 4, 0, 7 }, { 0, 6, 0, 10 },
        { 0, 7, 0, 12 }, { 0, 8, 0, 14 }, { 0, 14, 0, 24 },
        { 2, 3, 1, 9 },                    // odd step: plain scale note of degree 5
        { 0, -1, 0, -2 },                  // one octave down, then the seventh
        { 0, 2, 2, 3 }, { 0, 9, 2, 15 },   // pentatonic chord tones
    };
    for (const auto& c : cases)
        EXPECT_EQ (Music::chordStep (c.degree, c.step, c.scale), c.expected)
            << "degree " << c.degree << " step " << c.step << " scale " << c.scale;
}

TEST (Music, QuantizeRoundsHalfAwayFromZeroAndTiesGoLow)
{
    struct Case { float note; int root, scale; float expected; };
    const Case cases[] = {
        { 61.0f, 0, 1, 60.0f },            // C sharp in C major: equal distance, lower wins
        { 60.4f, 0, 1, 60.0f },
        { 61.4f, 0, 1, 62.0f },
        { -0.5f, 0, 1, -1.0f },            // rounds to -1 first, which is B
        { 0.5f, 0, 1, 0.0f },              // rounds to 1 (not in scale); 0 is nearer than 2
        { 66.0f, 0, 4, 66.0f },            // lydian keeps the sharp fourth
        { 62.0f, 0, 2, 63.0f },            // pentatonic: D is 1 from E flat, 2 from C
        { 61.0f, 2, 1, 61.0f },            // D major has C sharp
        { 61.0f, 14, 1, 61.0f },           // a root outside 0..11 reads its pitch class
        { 65.0f, 0, 9, 64.0f },            // scale 9 acts as lydian: F is out, E and F sharp tie
    };
    for (const auto& c : cases)
        EXPECT_EQ (Music::quantize (c.note, c.root, c.scale), c.expected)
            << "note " << c.note << " root " << c.root << " scale " << c.scale;
}

TEST (Music, RangeShiftFoldsByTheSmallestOctaveOrRefuses)
{
    struct Case { double note; int low, high; bool fits; int shift; };
    const Case cases[] = {
        { 50, 60, 64, true, 12 },          // up one octave to 62
        { 55, 60, 62, false, 0 },          // no octave of G lands in 60..62
        { 62, 64, 60, true, 0 },           // bounds in either order
        { 90, 60, 72, true, -24 },
        { 72, 60, 72, true, 0 },           // the bounds themselves fit
        { 48, -20, 0, true, -48 },         // bounds clamp to 0..127
        { 130, 100, 200, true, -12 },
        { 49.5, 60, 62, true, 12 },        // fractional grain notes fold too
        { 59.5, 60, 61, false, 0 },
    };
    for (const auto& c : cases)
    {
        int shift = 0;
        EXPECT_EQ (Music::rangeShift (c.note, c.low, c.high, shift), c.fits) << "note " << c.note;
        if (c.fits)
        {
            EXPECT_EQ (shift, c.shift) << "note " << c.note;
        }
    }
}
