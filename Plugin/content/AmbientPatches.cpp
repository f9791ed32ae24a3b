// Ambient patch identities and the recipes built from them.
#include "content/AmbientPatches.h"

#include <algorithm>

// source, instrument, padType, textureType, textureTypeB, tempo, root, scale, euclidHits,
// euclidSteps, euclidClock, character, caption; by row.
const AmbientPatches::Identity AmbientPatches::identities[numIdentities] = {
    {  0,  8,  8, 17, 33, 52,  0,  0,  3,  8,  1,  0, "Dark felt / slow thirds / breathing cloud" }, // 0
    {  1, 15,  3, 20, 32, 56,  2,  0,  5, 16,  1,  4, "Smoked glass / five scattered lights" }, // 1
    { 84, 14,  6, 23, 27, 50,  7,  0,  3,  8,  1,  5, "Worn resonance / minor orbit / tape haze" }, // 2
    { 88, 12,  7, 16, 33, 48,  9,  0,  3, 12,  1,  2, "Shadow choir / long vowels / falling thirds" }, // 3
    {  4,  5,  3,  0, 28, 46,  5,  0,  3, 16,  1,  0, "Distant rain / muted celesta / cathedral tail" }, // 4
    { 89, 10,  6, 34, 20, 48,  2,  0,  3,  8,  1,  3, "Low pedal / hollow minor harmony / slow orbit" }, // 5
    { 93, 15,  6, 18, 27, 60,  9,  2,  5, 16,  1,  4, "Damped metal / pentatonic sparks / deep air" }, // 6
    { 95,  8,  8, 19, 30, 44,  7,  0,  3, 12,  1,  0, "Dark water / bowed answers / patient return" }, // 7
    {  6,  6,  3, 17, 28, 54,  4,  3,  3,  8,  1,  2, "Low reeds / Dorian dusk / answering mist" }, // 8
    { 90, 16,  7, 20, 31, 46,  0,  0,  3, 16,  1,  0, "Frozen strings / slow voice leading / low shimmer" }, // 9
    { 29,  7,  0, 26, 23, 52,  8,  0,  5, 16,  1,  5, "Distant radio / muted keys / drifting signal" }, // 10
    { 10,  7,  0, 16, 27, 58, 10,  0,  3,  8,  1,  1, "Felt piano / minor echoes / quiet room" }, // 11
    { 32, 14,  6, 19, 28, 62,  2,  2,  5, 12,  0,  1, "Low coral plucks / interlocking rests" }, // 12
    { 15,  1,  3, 20, 25, 56,  7,  0,  5, 16,  1,  4, "Filtered glass / uneven pulse / soft bass" }, // 13
    { 94,  5,  4, 34, 28, 48,  9,  0,  3,  8,  1,  3, "Sub lantern / sparse keys / held horizon" }, // 14
    { 31,  6,  1, 17, 31, 50,  5,  3,  3, 12,  1,  2, "Dark wind / low reeds / slow weather" }, // 15
    { 86,  1,  8, 20, 28, 46,  2,  0,  3, 16,  1,  0, "Glacial room / glass halo / deep restraint" }, // 16
    { 43, 13,  0, 23, 25, 60,  2,  2,  5, 16,  0,  5, "Worn clock / muted plucks / delayed return" }, // 17
    { 88, 12,  7, 19, 30, 48,  5,  0,  3, 12,  1,  2, "River choir / distant ringing / slow tide" }, // 18
    { 36,  7,  0, 16, 27, 60,  2,  0,  3,  8,  1,  1, "Midnight Velsor / soft kick / room haze" }, // 19
    { 87, 14,  6, 21, 29, 62,  9,  0,  5, 16,  1,  5, "Low electric haze / half-time dust" }, // 20
    { 37,  5,  3,  0, 28, 54,  5,  0,  3, 12,  1,  1, "Porcelain drops / felt toms / dark room" }, // 21
    { 12,  7,  0, 23, 16, 58,  7,  0,  5, 16,  1,  5, "Faded cinema / muted keys / distant pulse" }, // 22
    { 33,  1,  3, 25, 28, 48,  0,  0,  3, 16,  1,  4, "Low bells / half-lit toms / open space" }, // 23
    { 58, 15,  6, 19, 24, 60,  4,  2,  5, 12,  1,  1, "Coastal wood / scattered toms / minor tide" }, // 24
    { 51, 11,  3,  5, 27, 52, 11,  0,  3,  8,  1,  4, "Damped bronze / soft kick / lantern air" }, // 25
    { 84, 15,  0, 26, 11, 64,  2,  0,  5, 16,  0,  5, "Night signal / slow tape pulse / shadow bass" }, // 26
    { 45, 10,  1, 17, 30, 54,  3,  0,  3, 12,  1,  2, "Dusk organ / forest hush / felt heartbeat" }, // 27
    { 92,  7,  7, 23, 13, 56,  1,  0,  3,  8,  1,  3, "Sub photograph / worn keys / low tom" }, // 28
    { 94,  6,  3, 34, 27, 48,  5,  3,  3, 12,  1,  2, "Dark reeds / moss air / patient answers" }, // 29
    { 86, 16,  8, 18, 15, 44,  8,  0,  3, 16,  1,  0, "Ash cloud / distant thunder / long release" }, // 30
    { 91, 15,  3, 26, 32, 52,  2,  2,  5, 16,  1,  4, "Resonant dust / sonar echoes / black water" }, // 31
    { 87, 10,  6, 14, 33, 56,  0,  0,  3,  8,  1,  5, "Low circuit / soft harmonic drift" }, // 32
    { 90, 16,  8, 19, 30, 46,  9,  0,  3, 12,  1,  0, "Bowed reservoir / dark strings / river air" }, // 33
    { 89, 10,  6, 34, 20, 44,  7,  0,  3, 16,  2,  3, "Sub beacon / slow orbit / held foundation" }, // 34
    { 85,  6,  7, 17, 27, 56,  2,  3,  5, 16,  1,  2, "Reed murmuration / shifting minor voicings" }, // 35
    { 92, 14,  6, 20, 28, 50,  9,  0,  3, 12,  1,  4, "Blue spectrum / suspended dusk / long answers" }, // 36
    { 95, 16,  8, 19, 30, 58,  5,  0,  5, 12,  1,  0, "Silk constellation / measured chord tones" }, // 37
    { 41,  8,  2, 17, 27, 52,  2,  3,  3,  8,  1,  0, "Bowed silk / heptagon / soft tom ritual" }, // 38
    { 37,  9,  3, 19, 28, 58,  5,  0,  5, 16,  1,  4, "Damped ceramic / nonagon / sparse rain" }, // 39
    { 45, 10,  1, 16, 30, 48,  9,  0,  3, 12,  1,  2, "Low harmonium / decagon / breathing dusk" }, // 40
    { 51, 11,  3, 18, 31, 46,  4,  0,  3, 16,  1,  4, "Distant gong / dodecagon / deep observatory" }, // 41
    { 40, 12,  1, 20, 30, 52,  7,  0,  3,  8,  1,  2, "Shadow vowels / star / quiet heartbeat" }, // 42
    { 58, 13,  0, 23, 28, 60,  0,  2,  5, 16,  1,  1, "Muted kalimba / six-point star / dark sparks" }, // 43
    { 85, 16,  8, 16, 28, 50,  2,  3,  3, 12,  1,  0, "Fog pad / bowed echo / slow bloom" }, // 44
    { 93, 15,  6, 19, 31, 44,  9,  0,  3, 16,  1,  4, "Saltwater gong / deep delay / tide return" }, // 45
    { 91, 14,  7, 20, 30, 56,  5,  2,  5, 16,  1,  1, "Violet wood / damped echoes / low shimmer" }, // 46
    { 95, 16,  8, 17, 33, 52,  0,  0,  3,  8,  1,  0, "Ember dialogue / 32-bar arc / answering voices" }, // 47
    { 86,  6,  7, 19, 34, 44,  5,  3,  3, 16,  2,  2, "Dark weather / long arc / generous rests" }, // 48
    { 92, 14,  6, 20, 30, 54,  2,  0,  5, 16,  1,  4, "Night tide / repeating motif / quiet return" }, // 49
    { 90, 16,  8, 17, 28, 54,  2,  3,  3,  8,  1,  0, "Soft landings / voice-led pad / staggered dusk" }, // 50
    { 88,  6,  7, 20, 27, 48,  0,  0,  3, 12,  1,  2, "Held pad / tonic bass / moving minor grains" }, // 51
    { 92, 14,  6, 28, 30, 56,  5,  0,  5, 16,  1,  1, "Slow answers / independent clocks / quiet keys" }, // 52
    { 85, 10,  7, 16, 33, 50,  9,  0,  3, 12,  1,  2, "Suspended ninths / long tension / soft release" }, // 53
    { 84, 15,  6, 19, 28, 54,  7,  3,  3,  8,  1,  1, "Tidal resolution / soft punched toms / homeward" }, // 54
    { 87, 14,  8, 32, 34, 58,  2,  2,  5, 16,  1,  5, "Six slow LFOs / phased dusk / breathing circuit" }, // 55
};

// Both recipe builders start here, so a recipe always begins as one table row. The thirteen
// identity fields are copied one to one and nothing is checked, so values that suit the parameters
// have to be in the table already. The two callers then differ: factoryRecipe keeps all thirteen
// and only adds the shaping half, while roll replaces the root, scale, tempo and the three
// Euclidean values and keeps the rest.
AmbientPatches::Recipe AmbientPatches::fromIdentity (const Identity& identity) noexcept
{
    // The member initialisers run here, which is what gives the shaping half its defaults: seed 1,
    // the three amounts 0, shape 3 and drums off. A field added to Recipe without an initialiser
    // would be left indeterminate, because the copies below cover the identity half only.
    Recipe recipe;
    // The source and the four voice and texture choices below survive a roll, so a rolled patch
    // keeps the sounds of one row together.
    recipe.source = identity.source;
    recipe.instrument = identity.instrument;
    recipe.padType = identity.padType;
    recipe.textureType = identity.textureType;
    recipe.textureTypeB = identity.textureTypeB;
    recipe.tempo = identity.tempo;
    recipe.root = identity.root;
    recipe.scale = identity.scale;
    // Hits and steps belong together as one pair. In the table hits stay below steps, from 3 in 8
    // up to 5 in 16, and roll also replaces both from a single draw, so neither should be changed
    // without the other.
    recipe.euclidHits = identity.euclidHits;
    recipe.euclidSteps = identity.euclidSteps;
    recipe.euclidClock = identity.euclidClock;
    recipe.character = identity.character;
    // Only the pointer is copied. The table's captions are string literals, which live as long as
    // the program, so a recipe may outlive any caller; a caption built at run time would not have
    // that guarantee. A rolled recipe keeps the caption of the row it drew, even though its tempo
    // and pulse may differ from it.
    recipe.caption = identity.caption;
    return recipe;
}

// The shaping amounts are single-precision products plus offsets, so a row always gives the
// same bits.
AmbientPatches::Recipe AmbientPatches::factoryRecipe (int row) noexcept
{
    // Everything below uses e and not row, so a number outside the table gives exactly the recipe
    // of the nearest end: -1 gives row 0 and 99 gives row 55. It also keeps the remainders below
    // from going negative.
    const int e = std::clamp (row, 0, numIdentities - 1);
    auto recipe = fromIdentity (identities[e]);
    // Runs from 2101 at row 0 to 8316 at row 55 (113 * 55 + 2101), inside the parameter's 1..9999
    // and different for every row. More rows are possible up to row 69, which gives 9898; row 70
    // would pass the limit.
    recipe.seed = 113 * e + 2101;
    // Five steps from 0.24 to 0.34. Row 7 has remainder 2 and gets 0.29.
    recipe.brightness = 0.025f * (float) (e % 5) + 0.24f;
    // Four steps from 0.12 to 0.195, row 7 getting the highest. The period of 4 against the 5
    // above shifts the pairing of brightness and motion from row to row, so a pair returns only
    // after 20 rows.
    recipe.motion = 0.025f * (float) (e % 4) + 0.12f;
    // Uses the same remainder as the brightness, so the two rise and fall together with space
    // about 0.08 higher: 0.32 to 0.42.
    recipe.space = 0.025f * (float) (e % 5) + 0.32f;
    recipe.progRow = e % 3;
    // Changes after each run of three rows, while progRow changes on every row, so six successive
    // rows visit all six combinations: rows 0, 1, 2 take variant 0 and rows 3, 4, 5 take variant
    // 1. With the periods of 5 and 4 above, the whole set would repeat only after 60 rows, so no
    // two of the 56 rows share it.
    recipe.progVariant = (e / 3) % 2;
    // Rows 38..43 try the other polygons (heptagon to six-point star); the rest alternate
    // hexagon and octagon.
    recipe.shape = (e >= 38 && e <= 43) ? e - 32 : 3 + e % 2;
    // Both ends of each range count, giving drums to 24 of the 56 rows. The last test is open
    // upwards, but the clamp limits it to rows 54 and 55; rows appended to the table would get
    // drums too.
    recipe.drumsOn = (e >= 19 && e <= 28) || (e >= 38 && e <= 49) || e >= 54;
    return recipe;
}
