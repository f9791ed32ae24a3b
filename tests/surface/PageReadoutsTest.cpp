// The EVOLVE, LAYERS and LIBRARY read-out texts, driven by parameters and the atomics the audio
// thread publishes; every expected text worked out by hand.
#include "TestSupport.h"

#include <functional>

#include "core/OrvelProcessor.h"
#include "surface/PageReadouts.h"

namespace
{
using testing_support::setPlain;

// One parameter and the value to give it, in the parameter's own units: a choice takes its index,
// not a normalised 0 to 1 value. The id is a borrowed pointer, which string literals satisfy.
struct Setting
{
    const char* id;
    float value;
};

// Applies the settings in the order given, so a later entry for the same id wins. It takes a
// braced list; the cases that keep their settings in a vector loop over them instead.
void apply (OrvelProcessor& processor, std::initializer_list<Setting> settings)
{
    for (auto& s : settings)
        setPlain (processor, s.id, s.value);
}

// With evolution off the status says so even while the transport runs, so that check comes before
// the paused one.
TEST (PageReadouts, EvolveStatusFollowsEvolutionAndTransport)
{
    OrvelProcessor processor;
    struct Case { float on, playing; const char* expected; };
    const Case cases[] {
        { 0, 1, "OFF / Enable evolution to vary chord tones and voicings." },
        { 1, 0, "PAUSED / Press Play to hear the harmonic movement." },
        { 1, 1, "ACTIVE / Each layer moves on its own musical clock." },
    };
    for (auto& c : cases)
    {
        apply (processor, { { "evolveOn", c.on }, { "playing", c.playing } });
        EXPECT_EQ (PageReadouts::evolveStatus (processor), c.expected) << c.on << " " << c.playing;
    }
}

// Clock 2 is one bar of 4 beats, so from 6.5 the next line is at 8. Clock 0 is a single beat,
// which leaves 0.7 from 0.3. Clock 6 spans 64 beats, so from 100 the next line is at 128, 28 away.
// The half flag moves the lines by half a clock: from 3 the next one is at 6.
TEST (PageReadouts, CountdownToTheNextGridLine)
{
    struct Case { double beat; int clock; bool half; const char* expected; };
    const Case cases[] {
        { 6.5, 2, false, "1.5 beats to next grid" },   // 1 BAR: the bar line at beat 8
        { 8.0, 2, false, "4.0 beats to next grid" },   // on a grid line: a whole clock to the next
        { 0.0, 2, true, "6.0 beats to next grid" },    // half a bar before the first offset line at beat 2
        { 3.0, 2, true, "3.0 beats to next grid" },
        { 0.3, 0, false, "0.7 beats to next grid" },
        { 100.0, 6, false, "28.0 beats to next grid" },
    };
    for (auto& c : cases)
        EXPECT_EQ (PageReadouts::countdown (c.beat, c.clock, c.half), c.expected) << c.beat << " " << c.clock;
}

TEST (PageReadouts, LayerStatusesReadEachLayersClock)
{
    // Rows: settings on top of evolution on, playing, grains and pad enabled, 1 BAR grains clock,
    // pad LINKED, bass on 2 BARS in CHORD mode, no answer offset; then the three statuses.
    struct Case
    {
        const char* name;
        // Only what differs from the shared base settings, so an empty list tests the base itself.
        std::vector<Setting> settings;
        double beat;
        const char* grains;
        const char* pad;
        const char* bass;
    };
    // At 6.5 a 1 BAR and a 2 BARS clock both point to beat 8 and read the same; the row at beat 0
    // tells them apart, 4.0 against 8.0. The pad's list has LINKED at 0, so its 1 BAR is choice 3
    // where the grains use 2. Sixteen bars are 64 beats, and 64 - 6.5 = 57.5.
    const Case cases[] {
        { "linked pad", {}, 6.5, "1.5 beats to next grid", "1.5 beats to next grid", "1.5 beats to next grid" },
        { "pad answer on a 1 BAR clock", { { "evolvePadRate", 3 }, { "evolveAnswer", 1 } }, 0.0,
          "4.0 beats to next grid", "6.0 beats to next grid", "8.0 beats to next grid" },
        { "pad on 1 BEAT", { { "evolvePadRate", 1 } }, 6.5, "1.5 beats to next grid", "0.5 beats to next grid", "1.5 beats to next grid" },
        { "paused", { { "playing", 0 } }, 6.5, "paused", "paused", "paused" },
        { "evolution off", { { "evolveOn", 0 } }, 6.5, "off", "off", "off" },
        { "layers at zero", { { "evolveGrains", 0 }, { "evolvePad", 0 } }, 6.5, "off", "off", "1.5 beats to next grid" },
        { "bass OFF", { { "evolveBassRate", 0 } }, 6.5, "1.5 beats to next grid", "1.5 beats to next grid", "off" },
        { "bass from MIDI", { { "bassMode", 1 } }, 6.5, "1.5 beats to next grid", "1.5 beats to next grid", "off" },
        { "bass on 16 BARS", { { "evolveBassRate", 7 } }, 6.5, "1.5 beats to next grid", "1.5 beats to next grid", "57.5 beats to next grid" },
    };
    for (auto& c : cases)
    {
        // A new processor for each case, so that no override leaks into the next one.
        OrvelProcessor processor;
        apply (processor, { { "evolveOn", 1 }, { "playing", 1 }, { "evolveGrains", 0.5f }, { "evolvePad", 0.5f },
                            { "evolveRate", 2 }, { "evolvePadRate", 0 }, { "evolveBassRate", 4 }, { "bassMode", 0 },
                            { "evolveAnswer", 0 } });
        // Has to follow the base settings, since the last value written to a parameter is the one
        // that counts.
        for (auto& s : c.settings)
            setPlain (processor, s.id, s.value);
        // Written straight to the published position, so no audio has to be rendered to reach a
        // given beat.
        processor.beatPosition = c.beat;
        EXPECT_EQ (PageReadouts::layerStatus (processor, 0), c.grains) << c.name;
        EXPECT_EQ (PageReadouts::layerStatus (processor, 1), c.pad) << c.name;
        EXPECT_EQ (PageReadouts::layerStatus (processor, 2), c.bass) << c.name;
    }
}

// Two published values feed these texts. The degree gives the three chord tones, as degree, degree
// + 2 and degree + 4 in the scale, and the step gives its own number and, one further on, the next
// root.
TEST (PageReadouts, KeyStepAndChordTones)
{
    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        // Both count from 0; the text shows step + 1.
        int step, degree;
        const char* keyAndStep;
        const char* tones;
    };
    const Case cases[] {
        // C minor: degrees 0 C, 2 D#, 4 G; the journey 0 5 3 4 goes on to degree 5, G#.
        { "four-step journey", { { "progression", 1 } }, 0, 0, "C MINOR   /   STEP 1 OF 4", "CHORD TONES  C  D#  G     NEXT ROOT  G#" },
        // The last step wraps to the first, degree 0.
        { "last step wraps", { { "progression", 1 } }, 3, 3, "C MINOR   /   STEP 4 OF 4", "CHORD TONES  F  G#  C     NEXT ROOT  C" },
        // SLOW RETURN has eight steps; D major, step 2's degree 3 (G) leads to step 3's degree 5 (B).
        { "eight-step journey", { { "progression", 6 }, { "root", 2 }, { "scale", 1 } }, 2, 3,
          "D MAJOR   /   STEP 3 OF 8", "CHORD TONES  G  B  D     NEXT ROOT  B" },
        // A custom phrase of three at its last step takes the next root from step 0 (degree 4, G).
        { "custom phrase", { { "customPhrase", 1 }, { "phraseLength", 3 }, { "progression", 6 } }, 2, 1,
          "C MINOR   /   STEP 3 OF 3", "CHORD TONES  D  F  G#     NEXT ROOT  G" },
    };
    for (auto& c : cases)
    {
        OrvelProcessor processor;
        // Gives step 0 of the custom phrase degree 4 in every case. It must show only where
        // customPhrase is on: the wrapping four-step journey still goes to C, not G. The custom
        // case also selects progression 6, yet reads OF 3, so its length comes from the phrase.
        setPlain (processor, OrvelProcessor::indexedId ("phrase", 0, 0), 4);
        for (auto& s : c.settings)
            setPlain (processor, s.id, s.value);
        processor.chordStep = c.step;
        processor.chordDegree = c.degree;
        EXPECT_EQ (PageReadouts::keyAndStep (processor), c.keyAndStep) << c.name;
        EXPECT_EQ (PageReadouts::chordTones (processor), c.tones) << c.name;
    }
}

TEST (PageReadouts, TargetNoteAndVoicingNames)
{
    // The octave is the note divided by 12, less one: 60 / 12 - 1 gives C4, and 47 is 3 * 12 + 11,
    // which gives B2. A note of -1 means none and shows dashes.
    const std::pair<int, const char*> notes[] { { -1, "--" }, { 60, "C4" }, { 61, "C#4" }, { 47, "B2" }, { 0, "C-1" } };
    for (auto [note, expected] : notes)
        EXPECT_EQ (PageReadouts::grainTarget (note), expected) << note;
    // Index 4 is the last named voicing, and 7 reads the same, so larger indices fall back to that
    // name. -1 shows dashes here too.
    const std::pair<int, const char*> voicings[] { { -1, "--" }, { 0, "TRIAD" }, { 1, "SUS2" }, { 2, "SUS4" },
                                                   { 3, "7TH SHELL" }, { 4, "9TH SHELL" }, { 7, "9TH SHELL" } };
    for (auto [voicing, expected] : voicings)
        EXPECT_EQ (PageReadouts::padVoicing (voicing), expected) << voicing;
}

TEST (PageReadouts, ClockBoardLines)
{
    OrvelProcessor processor;
    // The linked pad follows the grains' 1 BAR clock, but the answer offset moves its line from
    // beat 8 to beat 10, so 6.5 leaves 3.5 where the grains have 1.5. The bass is off, yet its
    // line still names its wall choice. harmonyCycle 3 reads as 16 movements.
    apply (processor, { { "evolveOn", 1 }, { "playing", 1 }, { "evolveRate", 2 }, { "evolvePadRate", 0 },
                        { "evolveBassRate", 0 }, { "evolveGrainWalls", 4 }, { "evolvePadWalls", 1 },
                        { "evolveBassWalls", 2 }, { "evolveTextureRateA", 3 }, { "evolveTextureRateB", 0 },
                        { "themeRepeats", 2 }, { "evolveAnswer", 1 }, { "harmonyCycle", 3 } });
    processor.beatPosition = 6.5;
    processor.transitionsWaiting = 2;
    const char* const expected[6] {
        "GRAINS   1.5 beats to next grid   /   WALL 1",
        "PAD         3.5 beats to next grid   /   CLOCK ONLY",  // half a bar later: the line at beat 10
        "BASS       off   /   ODD WALLS",
        "ATMOS A  4 BARS     ATMOS B  STEADY",
        "THEME  4 CYCLES   /   PAD ANSWER half-clock offset",
        "TRANSITIONS  2 waiting / Resolution every 16 movements per layer",
    };
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ (PageReadouts::clockLine (processor, row), expected[row]) << row;

    // Changes just these two settings; the others keep their values, so the theme and the waiting
    // count must read as before.
    apply (processor, { { "evolveAnswer", 0 }, { "harmonyCycle", 0 } });
    EXPECT_EQ (PageReadouts::clockLine (processor, 4), "THEME  4 CYCLES   /   PAD ANSWER on the grid");
    EXPECT_EQ (PageReadouts::clockLine (processor, 5), "TRANSITIONS  2 waiting / Resolution every 2 movements per layer");
}

TEST (PageReadouts, FollowLinesNameEachLayersRootAndMode)
{
    OrvelProcessor processor;
    apply (processor, { { "root", 9 }, { "scale", 1 }, { "followBass", 2 }, { "followDrums", 3 } });
    // A major: degree 0 A, 4 E, 6 G#; a degree past the octave wraps to its note name.
    const int roots[7] { 0, 4, 6, 4, 7, 1, 0 };
    // A degree of 7 in a seven-note scale is the tonic an octave up and prints as plain A. The
    // bass shows the published E although its mode is TONIC, so the root is taken from here and
    // not worked out from the mode.
    for (int i = 0; i < 7; ++i)
        processor.layerRoots[i] = roots[i];
    const char* const expected[7] {
        "GRAINS   A   /   CHORD", "ASTERISM   E   /   CHORD", "PAD   G#   /   CHORD", "BASS   E   /   TONIC",
        "ATMOS A   A   /   CHORD", "ATMOS B   B   /   CHORD", "DRUMS   A   /   HOLD",
    };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (PageReadouts::followLine (processor, i), expected[i]) << i;
}

TEST (PageReadouts, EvolveHintByView)
{
    // STREQ compares the characters; EXPECT_EQ on C strings would compare their addresses.
    EXPECT_STREQ (PageReadouts::evolveHint (0), "Walls steer the next clocked movement.");
    EXPECT_STREQ (PageReadouts::evolveHint (1), "Tension colours movement; Resolution returns it to root + triad.");
    EXPECT_STREQ (PageReadouts::evolveHint (2), "Own Clock: layer grid / Tonic: key root / Hold: current chord");
}

TEST (PageReadouts, TextureStatusOfTheEditedAtmosphere)
{
    // The other atmosphere is set to the opposite case, so a status read from the wrong layer shows.
    struct Case
    {
        int layer, type, clock, note;
        const char* expected;
        bool evolving;
    };
    // Type 27 is the lowest here that follows the chord, and 26 the highest that does not, so the
    // pair pins the border. A clock of 0 means not evolving. With the clock running, a known note
    // is named, 64 as E4 and 57 as A3, and -1 gives the general text.
    const Case cases[] {
        { 1, 27, 1, 64, "CHORD TONE  /  E4", true },
        { 1, 27, 0, 64, "FOLLOWS THE CHORD ROOT", false },
        { 1, 26, 0, 64, "FREE-RUNNING TEXTURE", false },
        { 0, 26, 2, 64, "SWELLS ON THE MUSICAL GRID", true },
        { 0, 27, 2, -1, "CHORD TONES + SWELLS", true },
        { 0, 40, 5, 57, "CHORD TONE  /  A3", true },
    };
    for (auto& c : cases)
    {
        OrvelProcessor processor;
        const bool b = c.layer == 1;
        // Types 3 and 30 lie on opposite sides of that border, and clocks 0 and 4 stand for
        // stopped and running, so the other layer differs in both respects.
        apply (processor, { { b ? "textureTypeB" : "textureType", (float) c.type },
                            { b ? "evolveTextureRateB" : "evolveTextureRateA", (float) c.clock },
                            { b ? "textureType" : "textureTypeB", c.type >= 27 ? 3.0f : 30.0f },
                            { b ? "evolveTextureRateA" : "evolveTextureRateB", c.clock > 0 ? 0.0f : 4.0f } });
        processor.atmosphereNotes[c.layer] = c.note;
        // Note 70 would print as A#4, which no expected text contains, so reading the wrong
        // layer's note cannot pass unnoticed.
        processor.atmosphereNotes[1 - c.layer] = 70;
        const auto status = PageReadouts::textureStatus (processor, c.layer);
        EXPECT_EQ (status.text, c.expected) << c.layer << " " << c.type << " " << c.clock;
        EXPECT_EQ (status.evolving, c.evolving) << c.expected;
    }
}

TEST (PageReadouts, SourceHeadingCountsTheFactorySources)
{
    // The surface test expects the same 96 source tiles, so a change in the number of sources
    // affects both.
    EXPECT_EQ (PageReadouts::sourceHeading(), "SOURCE LIBRARY / 96 ORIGINAL SOUNDS");
}
}
