// Ambient identities, the recipes of factory rows and the factory preset name tables.
#include <gtest/gtest.h>

#include "content/AmbientPatches.h"
#include "content/SoundLibrary.h"

#include <cstring>
#include <string>

// Pins the ambient content to literal values, so a changed table entry or recipe rule shows up as
// a failed row. Factory recipes are compared both with numbers worked out from the row and with
// the identity they are built on. The identity table is then checked by sample rows and by ranges
// over every row, row numbers outside the table are checked for clamping, and the preset names are
// checked at the edges of their banks.
TEST (AmbientPatches, FactoryRecipesFollowTheirRow)
{
    struct Case { int row; int seed; float brightness, motion, space; int progRow, progVariant, shape; bool drums; };
    // The numbers follow from the row: seed is 2101 + 113 * row, brightness 0.24 + 0.025 * (row
    // mod 5), motion 0.12 + 0.025 * (row mod 4), space is brightness + 0.08 and progRow is row mod
    // 3. Row 43 gives 2101 + 4859 = 6960, 0.24 + 0.075 = 0.315, 0.12 + 0.075 = 0.195, 0.395 and 1.
    const Case cases[] = {
        { 0,  2101, 0.24f,  0.12f,  0.32f,  0, 0, 3,  false },
        { 43, 6960, 0.315f, 0.195f, 0.395f, 1, 0, 11, true },
        { 55, 8316, 0.24f,  0.195f, 0.32f,  1, 0, 4,  true },
        { 38, 6395, 0.315f, 0.17f,  0.395f, 2, 0, 6,  true },   // heptagon, first of the other polygons
        { 37, 6282, 0.29f,  0.145f, 0.37f,  1, 0, 4,  false },
        { 19, 4248, 0.34f,  0.195f, 0.42f,  1, 0, 4,  true },
        { 50, 7751, 0.24f,  0.17f,  0.32f,  2, 0, 3,  false },
        { 53, 8090, 0.315f, 0.145f, 0.395f, 2, 1, 4,  false },
        { 54, 8203, 0.34f,  0.17f,  0.42f,  0, 0, 3,  true },
    };
    for (const auto& c : cases)
    {
        const auto recipe = AmbientPatches::factoryRecipe (c.row);
        const auto& identity = AmbientPatches::identities[c.row];
        EXPECT_EQ (recipe.seed, c.seed) << c.row;
        EXPECT_NEAR (recipe.brightness, c.brightness, 1.0e-6f) << c.row;
        EXPECT_NEAR (recipe.motion, c.motion, 1.0e-6f) << c.row;
        EXPECT_NEAR (recipe.space, c.space, 1.0e-6f) << c.row;
        EXPECT_EQ (recipe.progRow, c.progRow) << c.row;
        EXPECT_EQ (recipe.progVariant, c.progVariant) << c.row;
        EXPECT_EQ (recipe.shape, c.shape) << c.row;
        EXPECT_EQ (recipe.drumsOn, c.drums) << c.row;
        // These fields must come through from the identity unchanged. The caption is compared as
        // text, so a copy would pass too.
        EXPECT_EQ (recipe.source, identity.source) << c.row;
        EXPECT_EQ (recipe.euclidClock, identity.euclidClock) << c.row;
        EXPECT_EQ (recipe.character, identity.character) << c.row;
        EXPECT_STREQ (recipe.caption, identity.caption) << c.row;
    }
}

TEST (AmbientPatches, IdentityRowsAsWritten)
{
    const auto& row0 = AmbientPatches::identities[0];
    EXPECT_EQ (row0.source, 0);
    EXPECT_EQ (row0.instrument, 8);
    EXPECT_EQ (row0.textureTypeB, 33);
    EXPECT_EQ (row0.tempo, 52);
    EXPECT_STREQ (row0.caption, "Dark felt / slow thirds / breathing cloud");

    const auto& row34 = AmbientPatches::identities[34];
    // Both arrays list the fields in the same order, so the index in a failure message counts
    // along actual34.
    const int expected34[] = { 89, 10, 6, 34, 20, 44, 7, 0, 3, 16, 2, 3 };
    const int actual34[] = { row34.source, row34.instrument, row34.padType, row34.textureType, row34.textureTypeB, row34.tempo,
                             row34.root, row34.scale, row34.euclidHits, row34.euclidSteps, row34.euclidClock, row34.character };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (actual34[i], expected34[i]) << "field " << i;

    EXPECT_STREQ (AmbientPatches::identities[19].caption, "Midnight Velsor / soft kick / room haze");
    EXPECT_STREQ (AmbientPatches::identities[55].caption, "Six slow LFOs / phased dusk / breathing circuit");

    // Every row within the ranges its fields promise.
    for (const auto& row : AmbientPatches::identities)
    {
        EXPECT_TRUE (row.source >= 0 && row.source < SoundLibrary::numSources) << row.caption;
        EXPECT_TRUE (row.tempo >= 44 && row.tempo <= 64 && row.tempo % 2 == 0) << row.caption;
        EXPECT_TRUE (row.character >= 0 && row.character <= 5) << row.caption;
        EXPECT_TRUE (row.euclidHits == 3 || row.euclidHits == 5) << row.caption;
        EXPECT_TRUE (row.euclidSteps == 8 || row.euclidSteps == 12 || row.euclidSteps == 16) << row.caption;
        EXPECT_GT (std::strlen (row.caption), 10u);
    }
}

TEST (AmbientPatches, OutOfRangeRowsClamp)
{
    // A negative row gets the seed of row 0, and one past the end gets that of row 55, the last:
    // 2101 + 113 * 55 = 8316.
    EXPECT_EQ (AmbientPatches::factoryRecipe (-4).seed, 2101);
    EXPECT_EQ (AmbientPatches::factoryRecipe (900).seed, 8316);
}

TEST (FactoryPresetNames, BanksAndNames)
{
    // One entry more than there are banks: a bank runs from its own start up to the next one, and
    // the last entry closes the last bank. Bank 9 starts at 56 and bank 10 at 57, so bank 9 holds
    // preset 56 alone.
    const int starts[] = { 0, 12, 19, 29, 35, 38, 44, 47, 50, 56, 57, 81, 105 };
    for (int b = 0; b <= SoundLibrary::numPresetBanks; ++b)
        EXPECT_EQ (SoundLibrary::presetBankStarts[b], starts[b]);
    EXPECT_STREQ (SoundLibrary::presetBanks[0], "Dark Foundations");
    EXPECT_STREQ (SoundLibrary::presetBanks[5], "Asterism Studies");
    EXPECT_STREQ (SoundLibrary::presetBanks[9], "Start Here");
    EXPECT_STREQ (SoundLibrary::presetBanks[11], "West Coast / Dark Synth");

    // The first and last name of each table, and the bank edges between them.
    EXPECT_STREQ (SoundLibrary::ambientPresetNames[0], "Frozen Bloom");
    EXPECT_STREQ (SoundLibrary::ambientPresetNames[11], "Night Piano");
    EXPECT_STREQ (SoundLibrary::ambientPresetNames[12], "Coral Relay");
    EXPECT_STREQ (SoundLibrary::ambientPresetNames[18], "River Choir");
    EXPECT_STREQ (SoundLibrary::creationNames[0], "Window Seat");             // preset 19
    // This table begins at preset 19, so a preset's index here is its number less 19. Preset 29
    // opens bank 3, 43 closes bank 5 and 47 opens bank 7.
    EXPECT_STREQ (SoundLibrary::creationNames[29 - 19], "Mosslight");
    EXPECT_STREQ (SoundLibrary::creationNames[43 - 19], "Six Sparks");
    EXPECT_STREQ (SoundLibrary::creationNames[47 - 19], "Ember Conversations");
    EXPECT_STREQ (SoundLibrary::creationNames[36], "Sixfold Motion");         // preset 55
    EXPECT_STREQ (SoundLibrary::initPresetName, "Init / Dark Canvas");
    EXPECT_STREQ (SoundLibrary::initPresetCaption, "Simple minor pad + felt grains / no motion / ready to build");
}
