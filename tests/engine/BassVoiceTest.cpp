// The bass voice on its own: range folding, the MIDI bass, the generated line and its
// pattern, pulse accents and the envelope.
#include "engine/BassVoice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

struct Bass : ::testing::Test
{
    BassVoice bass;
    int transpose = 0;
    bool retrigger = true;

    void SetUp() override
    {
        bass.prepare (48000.0);
        bass.setRange (false, 0, 127, true);
        bass.setTimbre (0.25f, 0);
    }

    void midi (uint8_t status, uint8_t a, uint8_t b)
    {
        const uint8_t bytes[3] { status, a, b };
        bass.handleMidi (bytes, 3, transpose, retrigger);
    }
    void noteOn (int note, int velocity = 100) { midi (0x91, (uint8_t) note, (uint8_t) velocity); }
    void noteOff (int note) { midi (0x81, (uint8_t) note, 0); }
    void pedal (bool down) { midi (0xb1, 64, down ? 127 : 0); }

    // MIDI mode on channel 2 with the given glide.
    void playMidi (float glideMs = 0.0f)
    {
        bass.configure (2, 0, 0, glideMs, 18.0f, 120.0f);
        retrigger = glideMs == 0.0f;
    }

    // The generated bass for `samples` more samples at 120 BPM (24000 samples a beat).
    int64_t sample = 0;
    void runGenerated (int samples, int degree = 0, int role = 0, bool planSilent = false)
    {
        for (int n = 0; n < samples; ++n, ++sample)
        {
            bass.generatedNote (degree, role, false, 0, 0, (double) sample / 24000.0, true);
            bass.synthesise (true, planSilent);
        }
    }
};
}

TEST_F (Bass, NotesFoldIntoTheRangeByTheFewestOctaves)
{
    // Range (either order, negative bounds count as 0), note, folded note.
    const struct { bool on; int low, high, note, folded; } cases[] = {
        { false, 40, 43, 36, 36 },
        { true, 40, 43, 36, BassVoice::cannotSound },  // up 1, down 0: no octave fits
        { true, 40, 52, 36, 48 },
        { true, 52, 40, 36, 48 },
        { true, 40, 52, 70, 46 },
        { true, -5, 3, 36, 0 },
        { true, 24, 35, 30, 30 },
    };
    for (const auto& c : cases)
    {
        bass.setRange (c.on, c.low, c.high, true);
        int folded = 0;
        EXPECT_EQ (bass.fold (c.note, folded), c.folded != BassVoice::cannotSound);
        EXPECT_EQ (folded, c.folded) << c.low << ".." << c.high << " note " << c.note;
    }
    EXPECT_EQ (BassVoice::noteFrequency ((float) BassVoice::cannotSound), 0.0f);
    EXPECT_NEAR (BassVoice::noteFrequency (69.0f), 440.0f, 1e-3f);
}

TEST_F (Bass, LastNotePriorityWithTheSustainPedal)
{
    playMidi();
    noteOn (36);
    noteOn (40);
    EXPECT_EQ (bass.midiNote, 40);
    noteOff (40);
    EXPECT_EQ (bass.midiNote, 36) << "back to the note still held";
    EXPECT_NEAR (bass.targetFrequency, noteHz (36), 1e-3);

    // Pedal down: the released E keeps sounding until the pedal lifts, then C (still held).
    noteOn (40);
    pedal (true);
    noteOff (40);
    EXPECT_EQ (bass.midiNote, 40);
    pedal (false);
    EXPECT_EQ (bass.midiNote, 36);

    // Releasing the last key leaves the target where it was, so the release keeps its pitch.
    noteOff (36);
    EXPECT_EQ (bass.midiNote, -1);
    EXPECT_NEAR (bass.targetFrequency, noteHz (36), 1e-3);
}

TEST_F (Bass, VelocityCurveBendAndTransposeClamp)
{
    playMidi();
    noteOn (50, 64);
    EXPECT_NEAR (bass.midiLevel, 0.7099f, 1e-4f) << "sqrt (64 / 127)";

    // Wheel value, bend in semitones.
    const struct { int wheel; float bend; } wheels[] = { { 16383, 1.99976f }, { 8192, 0.0f }, { 0, -2.0f } };
    for (const auto& w : wheels)
    {
        midi (0xe1, (uint8_t) (w.wheel & 0x7f), (uint8_t) (w.wheel >> 7));
        EXPECT_NEAR (bass.bend, w.bend, 1e-5f);
        EXPECT_NEAR (bass.targetFrequency, noteHz (50.0 + w.bend), 1e-2);
    }

    // Transposed notes are clamped to 12..108 before folding.
    noteOn (127);
    EXPECT_NEAR (bass.targetFrequency, noteHz (108 - 2), 1e-1);
    midi (0xe1, 0, 64);
    transpose = -36;
    noteOn (20);
    EXPECT_NEAR (bass.targetFrequency, noteHz (12), 1e-3);
}

TEST_F (Bass, GlideAppliesOnlyBetweenSoundingNotes)
{
    playMidi (0.0f);
    noteOn (40);
    noteOn (45);
    EXPECT_NEAR (bass.frequency, noteHz (45), 1e-3) << "without glide every note jumps";
    midi (0xb1, 123, 0);

    playMidi (100.0f);
    bass.configure (3, 0, 0, 100.0f, 18.0f, 120.0f); // a new channel clears the held notes
    noteOn (40);
    EXPECT_NEAR (bass.frequency, noteHz (40), 1e-3) << "the first note after silence jumps";
    noteOn (52);
    EXPECT_NEAR (bass.frequency, noteHz (40), 1e-3);
    bass.synthesise (true, false);
    EXPECT_GT (bass.frequency, noteHz (40));
    EXPECT_LT (bass.frequency, noteHz (41)) << "one sample of a 100 ms glide";
}

TEST_F (Bass, AllSoundOffSilencesAtOnceAllNotesOffReleases)
{
    playMidi();
    noteOn (40, 127);
    for (int n = 0; n < 4800; ++n)
        bass.synthesise (true, false);
    ASSERT_GT (bass.envelope, 0.9f);

    midi (0xb1, 123, 0);
    EXPECT_EQ (bass.midiNote, -1);
    bass.synthesise (true, false);
    EXPECT_GT (bass.envelope, 0.9f) << "all notes off: the note releases";
    EXPECT_EQ (bass.level, 0.0f);

    noteOn (40, 127);
    pedal (true);
    midi (0xb1, 120, 0);
    EXPECT_EQ (bass.envelope, 0.0f);
    EXPECT_FALSE (bass.sustain);
    EXPECT_EQ (bass.midiCounter, 0u);
}

TEST_F (Bass, ChangingTheChannelForgetsTheMidiState)
{
    playMidi();
    noteOn (40);
    pedal (true);
    EXPECT_FALSE (bass.configure (2, 0, 0, 0.0f, 18.0f, 120.0f));
    EXPECT_EQ (bass.midiNote, 40);
    EXPECT_TRUE (bass.configure (5, 0, 0, 0.0f, 18.0f, 120.0f));
    EXPECT_EQ (bass.midiNote, -1);
    EXPECT_FALSE (bass.sustain);
    EXPECT_FALSE (bass.midiHeld[40]);
    EXPECT_EQ (bass.midiStamps[40], 0u);
}

TEST_F (Bass, GeneratedLineSitsInTheLowOctaveAndFollowsTheRegister)
{
    bass.configure (0, 0, -2, 0.0f, 18.0f, 120.0f);
    runGenerated (10);
    EXPECT_EQ (bass.note, 24) << "C minor, degree 0: C1";
    EXPECT_NEAR (bass.targetFrequency, noteHz (24), 1e-3);

    // Degree 4 of C minor is G; the "FIFTH" role of degree 0 is G too; "PEDAL" is the tonic.
    const struct { int degree, role, note; } roles[] = { { 4, 0, 31 }, { 0, 1, 31 }, { 5, 2, 24 }, { 3, 0, 29 } };
    for (const auto& r : roles)
    {
        runGenerated (1, r.degree, r.role);
        EXPECT_EQ (bass.note, r.note) << "degree " << r.degree << " role " << r.role;
    }

    // One register step up moves the sounding note an octave at the next block.
    bass.setRange (false, 0, 127, true);
    bass.configure (0, 1, -2, 0.0f, 18.0f, 120.0f);
    EXPECT_EQ (bass.note, 41);
    runGenerated (1, 3, 0);
    EXPECT_EQ (bass.note, 41);

    // "REST" keeps a note but plays at level 0; the plan's silence does the same.
    runGenerated (100, 0, 3);
    EXPECT_EQ (bass.level, 0.0f);
    runGenerated (100, 0, 0, true);
    EXPECT_EQ (bass.level, 0.0f);
    runGenerated (1, 0, 0);
    EXPECT_EQ (bass.level, 1.0f);
}

TEST_F (Bass, PatternSlotsTieRestAccentAndIntervals)
{
    // Slots: NOTE, NOTE up a 5th, TIE, REST, TIE, ACCENT down an octave, SLIDE up an octave, NOTE up a 3rd.
    const int steps[8] = { 1, 1, 2, 0, 2, 3, 4, 1 };
    const int intervals[8] = { 0, 4, 0, 0, 0, 6, 5, 2 };
    bass.setPattern (true, steps, intervals);
    bass.configure (0, 1, -2, 50.0f, 2.0f, 10.0f);

    // Eighth notes at 120 BPM last 12000 samples; C minor, degree 0 from C2 (36).
    const struct { int note; float level; bool reattack; } slots[] = {
        { 36, 0.72f, true }, { 43, 0.72f, true }, { 43, 0.72f, false }, { 36, 0.0f, false },
        { 36, 0.0f, false }, { 24, 1.0f, true }, { 48, 0.72f, false }, { 39, 0.72f, true },
    };
    for (int s = 0; s < 8; ++s)
    {
        runGenerated (1);
        EXPECT_EQ (bass.stepBegan, slots[s].reattack) << "slot " << s;
        runGenerated (2399);
        if (s == 6)
        {
            // "SLIDE" glides: 50 ms into the slot the 50 ms glide is on its way up from C1.
            EXPECT_GT (bass.frequency, noteHz (24) + 1.0);
            EXPECT_LT (bass.frequency, noteHz (48) - 1.0);
        }
        else
        {
            EXPECT_NEAR (bass.frequency, noteHz (slots[s].note), 1e-2) << "pattern steps jump; slot " << s;
        }
        runGenerated (9600);
        EXPECT_EQ (bass.note, slots[s].note) << "slot " << s;
        EXPECT_EQ (bass.level, slots[s].level) << "slot " << s;
    }

    // Intervals count from the role's base degree: the "FIFTH" role's second is G to A flat.
    const int seconds[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
    bass.setPattern (true, steps, seconds);
    runGenerated (1, 0, BassVoice::roleFifth);
    EXPECT_EQ (bass.note, 44);
}

// Pattern values outside their ranges play as the nearest end of the range: steps as "REST"
// or "SLIDE", intervals as the root or an octave down.
TEST_F (Bass, PatternValuesOutsideTheirRangesPlayAsTheNearestEnd)
{
    const int wildSteps[8] = { -3, 9, 1, 7, -1, 3, 5, 1 };
    const int wildIntervals[8] = { -2, 11, 3, 7, 0, -9, 6, 100 };
    const int steps[8] = { 0, 4, 1, 4, 0, 3, 4, 1 };
    const int intervals[8] = { 0, 6, 3, 6, 0, 0, 6, 6 };
    BassVoice tame;
    tame.prepare (48000.0);
    tame.setRange (false, 0, 127, true);
    tame.setTimbre (0.25f, 0);
    tame.setPattern (true, steps, intervals);
    bass.setPattern (true, wildSteps, wildIntervals);
    for (auto* voice : { &bass, &tame })
        voice->configure (0, 1, -2, 30.0f, 2.0f, 10.0f);
    for (int n = 0; n < 8 * 12000; n += 50)
    {
        for (auto* voice : { &bass, &tame })
        {
            voice->generatedNote (n % 7 == 0 ? 3 : 0, 0, false, 0, 0, (double) n / 24000.0, true);
            voice->synthesise (true, false);
        }
        ASSERT_EQ (bass.note, tame.note) << "sample " << n;
        ASSERT_EQ (bass.level, tame.level) << "sample " << n;
        ASSERT_EQ (bass.frequency, tame.frequency) << "sample " << n;
    }
}

// The slot the line plays in takes its moved interval at once, whichever of the eight it is.
TEST_F (Bass, AnIntervalMovedInAnySlotTakesTheNewNoteAtOnce)
{
    const int steps[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
    const int roots[8] = {};
    bass.setPattern (true, steps, roots);
    bass.configure (0, 1, -2, 0.0f, 2.0f, 10.0f);
    for (int slot = 0; slot < 8; ++slot)
    {
        runGenerated ((int) (slot * 12000 + 100 - sample));
        ASSERT_EQ (bass.note, 36) << "slot " << slot;
        int fifth[8] = {};
        fifth[slot] = 4;
        bass.setPattern (true, steps, fifth);
        runGenerated (1);
        EXPECT_EQ (bass.note, 43) << "slot " << slot;
        bass.setPattern (true, steps, roots);
        runGenerated (1);
        EXPECT_EQ (bass.note, 36) << "slot " << slot;
    }
}

TEST_F (Bass, APulseAccentSoundsThroughAClosedGate)
{
    const int steps[8] {};  // every slot "REST": the gate stays closed
    const int intervals[8] {};
    bass.setPattern (true, steps, intervals);
    bass.configure (0, 0, -2, 0.0f, 2.0f, 10.0f);
    runGenerated (100);
    ASSERT_EQ (bass.level, 0.0f);

    bass.envelope = 0.5f;
    bass.pulse (0.5f);
    EXPECT_FLOAT_EQ (bass.envelope, 0.1f) << "dipped to a fifth";
    const int accent = (int) (0.18 * 48000);
    runGenerated (1);
    EXPECT_TRUE (bass.restruck) << "the pulse strikes the note again";
    runGenerated (1);
    EXPECT_FALSE (bass.restruck);
    runGenerated (accent - 2);
    EXPECT_EQ (bass.level, 0.5f);
    EXPECT_NEAR (bass.envelope, 0.5f, 1e-3f);
    runGenerated (1);
    EXPECT_EQ (bass.level, 0.0f) << "0.18 s later the accent ends";
}

TEST_F (Bass, TimbresCrossfadeAndTheDesignerVoiceTakesNone)
{
    playMidi();
    noteOn (40, 127);
    bass.setTimbre (0.5f, 4);
    float peak = 0.0f;
    for (int n = 0; n < 48000; ++n)
        peak = std::max (peak, std::abs (bass.synthesise (true, false)));
    EXPECT_GT (peak, 0.05f) << "sounds while the weights fade";
    for (const float w : bass.voiceWeights)
        EXPECT_LT (w, 1e-5f);
    EXPECT_EQ (bass.synthesise (true, false), 0.0f) << "no internal timbre left";

    bass.setTimbre (0.5f, 2);
    for (int n = 0; n < 2000; ++n)
        bass.synthesise (true, false);
    EXPECT_NEAR (bass.voiceWeights[2], 1.0f - std::exp (-2000.0f / 1920.0f), 1e-3f) << "40 ms glide";
}

TEST_F (Bass, AnInaudibleVoiceKeepsItsStateAndOnlySkipsTheSound)
{
    BassVoice heard;
    heard.prepare (48000.0);
    heard.setTimbre (0.7f, 3);
    bass.setTimbre (0.7f, 3);
    for (auto* voice : { &heard, &bass })
    {
        voice->setRange (false, 0, 127, true);
        voice->configure (0, 0, -2, 80.0f, 18.0f, 120.0f);
    }
    for (int n = 0; n < 24000; ++n)
    {
        const double beat = n / 24000.0;
        for (auto* voice : { &heard, &bass })
            voice->generatedNote (n < 12000 ? 0 : 4, 0, false, 0, 0, beat, true);
        const float out = heard.synthesise (true, false, true);
        ASSERT_EQ (bass.synthesise (true, false, false), 0.0f);
        if (n == 23999)
            EXPECT_GT (std::abs (out), 0.0f);
    }
    EXPECT_EQ (bass.envelope, heard.envelope);
    EXPECT_EQ (bass.phase, heard.phase);
    EXPECT_EQ (bass.frequency, heard.frequency);
    EXPECT_EQ (bass.toneSmooth, heard.toneSmooth);
    EXPECT_EQ (bass.voiceWeights[3], heard.voiceWeights[3]);
}

// Silenced at once and left to land, the voice rests: rest samples taken at once move its phase
// as one by one does, and a note after them sounds the same bits.
TEST_F (Bass, RestSamplesTakenAtOnceMatchOneByOne)
{
    playMidi();
    noteOn (40);
    for (int n = 0; n < 4800; ++n)
        bass.present ({ bass.synthesise (false, false), 0.0f });
    EXPECT_FALSE (bass.rests());
    midi (0xb1, 120, 0);   // all sound off
    for (int n = 0; n < 48000; ++n)   // the tone lands
        bass.present ({ bass.synthesise (false, false), 0.0f });
    ASSERT_TRUE (bass.rests());

    BassVoice oneByOne = bass;
    for (int n = 0; n < 12345; ++n)
        oneByOne.restSample();
    bass.restSamples (12345);
    EXPECT_EQ (bass.phase, oneByOne.phase);
    EXPECT_TRUE (bass.rests());

    noteOn (43);
    const uint8_t again[3] { 0x91, 43, 100 };
    oneByOne.handleMidi (again, 3, transpose, retrigger);
    for (int n = 0; n < 2400; ++n)
        ASSERT_EQ (bass.synthesise (false, false), oneByOne.synthesise (false, false)) << n;
}

// The block set-up hands the range and the pattern every block: handed again unchanged they keep
// the note, and a moved interval or range is heard from the next sample, within the same slot.
TEST_F (Bass, ABlockThatMovesTheRangeOrAnIntervalTakesTheNewNoteAtOnce)
{
    const int steps[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
    const int roots[8] = {}, fifths[8] = { 4, 4, 4, 4, 4, 4, 4, 4 };
    bass.setPattern (true, steps, roots);
    bass.configure (0, 1, -2, 0.0f, 2.0f, 10.0f);
    runGenerated (100);
    EXPECT_EQ (bass.note, 36);

    const struct { bool fifth, rangeOn; int low, high, note; } blocks[] = {
        { false, false, 0, 127, 36 },   // handed again
        { true, false, 0, 127, 43 },    // C to G, a fifth up
        { true, true, 40, 52, 43 },     // fits the new range
        { true, true, 30, 38, 31 },     // folded an octave down
        { true, true, 30, 38, 31 },     // handed again
        { false, true, 30, 38, 36 },
    };
    for (const auto& b : blocks)
    {
        bass.setRange (b.rangeOn, b.low, b.high, true);
        bass.setPattern (true, steps, b.fifth ? fifths : roots);
        runGenerated (1);
        EXPECT_EQ (bass.note, b.note) << b.fifth << " " << b.low << ".." << b.high;
        EXPECT_NEAR (bass.targetFrequency, noteHz (b.note), 1e-3);
    }
}

// A timbre faded out lands on exactly 0 within about a second (not after seconds of shrinking
// through denormals), so the voice settles; and a glide back to it takes, bit for bit, the
// steps the plain glide w += (target - w) c takes from wherever the unlanded weight stood.
TEST (BassTimbreWeights, AFadedTimbreLandsOnZeroAndGlidesBackInThePlainSteps)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (double backAfter : { 0.9, 1.3, 6.0 })  // seconds faded before the timbre returns
        {
            BassVoice bass;
            bass.prepare (rate);
            bass.setRange (false, 0, 127, true);
            bass.configure (2, 0, 0, 0.0f, 18.0f, 120.0f);
            bass.setTimbre (0.4f, 1);
            const float c = (float) (1.0 - std::exp (-1.0 / (0.04 * rate)));  // 40 ms
            const int fade = (int) (backAfter * rate);

            float plain = 0.0f;  // the plain weight of timbre 1
            for (int n = 0; n < (int) rate; ++n)
            {
                bass.synthesise (true, false);
                plain += (1.0f - plain) * c;
            }
            ASSERT_EQ (bass.voiceWeights[1], plain) << rate;

            bass.setTimbre (0.4f, 4);  // the designer voice: every timbre fades
            bool settled = false;
            for (int n = 0; n < fade; ++n)
            {
                bass.synthesise (true, false);
                plain += (0.0f - plain) * c;
                ASSERT_TRUE (bass.voiceWeights[1] == plain || (bass.voiceWeights[1] == 0.0f && plain < 1.0e-5f)) << rate << " sample " << n;
                settled = settled || bass.steady;
                if (n == (int) (1.2 * rate))
                {
                    EXPECT_EQ (bass.voiceWeights[1], 0.0f) << rate;
                    EXPECT_TRUE (settled) << rate;
                }
            }

            bass.setTimbre (0.4f, 1);
            for (int n = 0; n < (int) (0.2 * rate); ++n)
            {
                bass.synthesise (true, false);
                plain += (1.0f - plain) * c;
                ASSERT_EQ (bass.voiceWeights[1], plain) << rate << " back after " << backAfter << " s, sample " << n;
            }
        }
}
