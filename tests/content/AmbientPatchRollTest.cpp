// Full-patch dice: the recipe a seed rolls, worked by hand through the thirteen draws.
#include <gtest/gtest.h>

#include "content/AmbientPatches.h"

#include <string>

TEST (AmbientPatchRoll, SeedRollsItsRecipe)
{
    const auto r = AmbientPatches::roll (12345);
    // Row 43 as written, with the rolled key, tempo and pulse in place of its own.
    EXPECT_EQ (r.source, 58);
    EXPECT_EQ (r.instrument, 13);
    EXPECT_EQ (r.padType, 0);
    EXPECT_EQ (r.textureType, 23);
    EXPECT_EQ (r.textureTypeB, 28);
    EXPECT_EQ (r.character, 1);
    EXPECT_EQ (std::string (r.caption), "Muted kalimba / six-point star / dark sparks");
    EXPECT_EQ (r.root, 7);
    EXPECT_EQ (r.scale, 0);
    EXPECT_EQ (r.tempo, 46);
    EXPECT_EQ (r.euclidHits, 3);
    EXPECT_EQ (r.euclidSteps, 12);
    EXPECT_EQ (r.euclidClock, 1);
    EXPECT_EQ (r.seed, 2347);
    EXPECT_NEAR (r.brightness, 0.3597f, 1.0e-4f);
    EXPECT_NEAR (r.motion, 0.2114f, 1.0e-4f);
    EXPECT_NEAR (r.space, 0.3879f, 1.0e-4f);
    EXPECT_EQ (r.progRow, 1);
    EXPECT_EQ (r.progVariant, 0);
    EXPECT_EQ (r.shape, 2);
    EXPECT_FALSE (r.drumsOn);
}

TEST (AmbientPatchRoll, SeedZeroRollsAsOneAndTheSeedFieldWraps)
{
    const auto zero = AmbientPatches::roll (0), one = AmbientPatches::roll (1);
    EXPECT_EQ (zero.seed, 1);
    EXPECT_EQ (one.seed, 2);
    EXPECT_EQ (zero.source, one.source);
    EXPECT_EQ (zero.tempo, one.tempo);
    EXPECT_EQ (zero.root, one.root);
    EXPECT_EQ (zero.euclidSteps, one.euclidSteps);
    EXPECT_EQ (zero.brightness, one.brightness);
    EXPECT_EQ (zero.shape, one.shape);
    // Seed 1: row 0, tempo 56, 3 in 8 on the bar clock, G minor, progression row 2 variant 1.
    EXPECT_EQ (one.tempo, 56);
    EXPECT_EQ (one.euclidHits, 3);
    EXPECT_EQ (one.euclidSteps, 8);
    EXPECT_EQ (one.euclidClock, 2);
    EXPECT_EQ (one.root, 7);
    EXPECT_EQ (one.progRow, 2);
    EXPECT_EQ (one.progVariant, 1);

    EXPECT_EQ (AmbientPatches::roll (9999).seed, 1);
    EXPECT_EQ (AmbientPatches::roll (10000).seed, 2);
    EXPECT_EQ (AmbientPatches::roll (0xffffffffu).seed, (int) (0xffffffffu % 9999u) + 1);
}
