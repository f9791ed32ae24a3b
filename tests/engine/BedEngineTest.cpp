// The bed engine on its own: pad notes, voicings, voice leading, range folds and spectra;
// texture types, noise bed, pitched notes and their cross-fades.
#include "engine/BedEngine.h"
#include "engine/Xorshift.h"

#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

std::unique_ptr<BedEngine> preparedEngine()
{
    auto engine = std::make_unique<BedEngine>();
    engine->prepare (rate);
    return engine;
}

// C major, degree 0, voicing 0, octave -1: the pad plays 36, 40 and 43.
BedEngine::Settings cMajorPad()
{
    BedEngine::Settings s;
    s.scale = 1;
    s.padOn = true;
    s.padAttack = 0.02f;
    return s;
}

struct Stereo
{
    std::vector<float> left, right;
};

Stereo renderPad (BedEngine& engine, double seconds)
{
    Stereo out;
    for (int n = 0; n < (int) (seconds * rate); ++n)
    {
        float l, r, tl, tr;
        engine.tick (l, r, tl, tr);
        out.left.push_back (l);
        out.right.push_back (r);
    }
    return out;
}

Stereo renderTexture (BedEngine& engine, double seconds)
{
    Stereo out;
    for (int n = 0; n < (int) (seconds * rate); ++n)
    {
        float l, r;
        engine.tickTexture (l, r);
        out.left.push_back (l);
        out.right.push_back (r);
    }
    return out;
}

double amplitudeAt (const std::vector<float>& x, double hz, size_t from)
{
    return std::abs (SignalProbe::phasorOf (x, hz, rate, from));
}

double correlation (const std::vector<float>& a, const std::vector<float>& b)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ab += (double) a[i] * b[i];
        aa += (double) a[i] * a[i];
        bb += (double) b[i] * b[i];
    }
    return ab / std::sqrt (aa * bb);
}
}

//==============================================================================
TEST (BedPad, VoicingsInversionsAndOctavesGiveTheNotes)
{
    struct Case { int degree, voicing, inversion, octave, root; int notes[3]; };
    const Case cases[] = {
        { 0, 0, 0, -1, 0, { 36, 40, 43 } },
        { 0, 0, 2, -1, 0, { 48, 52, 43 } },   // the two lowest voices an octave up
        { 0, 4, 0, -1, 0, { 36, 47, 50 } },   // steps 6 and 8: the seventh and the second an octave up
        { 0, 1, 0, -1, 0, { 36, 38, 43 } },   // step 1 is the plain scale note above the root
        { 4, 0, 0, 0, 2, { 57, 61, 64 } },    // D major's fifth degree: A C# E
        { 0, 9, 5, -1, 0, { 48, 59, 62 } },   // voicing beyond 4 plays row 4; every voice raised
    };
    for (const auto& c : cases)
    {
        auto engine = preparedEngine();
        auto s = cMajorPad();
        s.chordDegree = c.degree;
        s.voicing = c.voicing;
        s.inversion = c.inversion;
        s.padOctave = c.octave;
        s.root = c.root;
        engine->setSettings (s);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (engine->noteMemory[k], c.notes[k]) << "degree " << c.degree << " voicing " << c.voicing << " voice " << k;
    }
}

// Voice 0 of a chord whose unshifted note is 44 (root G#, degree 0, octave -1), after a
// remembered note: ties keep 44, a strictly nearer octave wins.
TEST (BedPad, VoiceLeadingTakesTheNearestOctave)
{
    struct Case { int memory, expected; };
    const Case cases[] = { { -1, 44 }, { 50, 44 }, { 38, 44 }, { 37, 32 }, { 51, 56 }, { 44, 44 } };
    for (const auto& c : cases)
    {
        auto engine = preparedEngine();
        auto s = cMajorPad();
        s.root = 8;
        s.voiceLead = true;
        engine->noteMemory[0] = c.memory;
        engine->setSettings (s);
        EXPECT_EQ (engine->noteMemory[0], c.expected) << "memory " << c.memory;
    }
}

TEST (BedPad, VoiceLeadingMovesEachVoiceByTheSmallestInterval)
{
    // C major (36 40 43) to G major, whose plain voicing is 43 47 50: each voice goes down
    // a fourth instead of up a fifth; without voice leading it jumps.
    for (bool lead : { true, false })
    {
        auto engine = preparedEngine();
        auto s = cMajorPad();
        s.voiceLead = lead;
        engine->setSettings (s);
        s.chordDegree = 4;
        engine->setSettings (s);
        const int expected[2][3] = { { 31, 35, 38 }, { 43, 47, 50 } };
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (engine->noteMemory[k], expected[lead ? 0 : 1][k]) << "voice " << k << (lead ? " leading" : " jumping");
    }
}

TEST (BedPad, RangeFoldsNotesAndSilencesThoseThatCannotFit)
{
    struct Case { int low, high; int notes[3]; };
    const Case cases[] = {
        { 60, 64, { 60, 64, -1 } },   // 43: 55 and 67 both miss
        { 64, 60, { 60, 64, -1 } },   // either order
        { 20, 30, { 24, 28, -1 } },   // moved down; 43: 31 and 19 miss
        { 0, 127, { 36, 40, 43 } },
    };
    for (const auto& c : cases)
    {
        auto engine = preparedEngine();
        auto s = cMajorPad();
        s.padRangeOn = true;
        s.padRangeLow = c.low;
        s.padRangeHigh = c.high;
        engine->setSettings (s);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ (engine->noteMemory[k], c.notes[k]) << c.low << ".." << c.high << " voice " << k;
            for (int side = 0; side < 2; ++side)
                EXPECT_EQ (BedEngine::lane (engine->targetFrequencies, 2 * k + side) == 0.0f, c.notes[k] < 0);
        }
    }

    // The silent voice is absent from the sound: only 60 and 64 play.
    auto engine = preparedEngine();
    auto s = cMajorPad();
    s.padType = 4;   // SUB: fundamentals only
    s.padDetune = 0.0f;
    s.padRangeOn = true;
    s.padRangeLow = 60;
    s.padRangeHigh = 64;
    engine->setSettings (s);
    const auto out = renderPad (*engine, 4.5);
    EXPECT_NEAR (amplitudeAt (out.left, noteHz (60), 24000), 0.075, 0.003);
    EXPECT_NEAR (amplitudeAt (out.left, noteHz (64), 24000), 0.075, 0.003);
    for (int note : { 43, 55, 67 })
        EXPECT_LT (amplitudeAt (out.left, noteHz (note), 24000), 0.002) << note;
}

// Each voice's left oscillator sits 0.12 x detune semitones below the note, its right one as
// far above; "SUB" sounds fundamentals only, at 0.075 per oscillator.
TEST (BedPad, ChordSpectrumHasTheNotesSplitByTheDetune)
{
    auto engine = preparedEngine();
    auto s = cMajorPad();
    s.padType = 4;
    s.padDetune = 1.0f;
    engine->setSettings (s);
    const auto out = renderPad (*engine, 8.5);
    const size_t from = 24000;

    for (int note : { 36, 40, 43 })
    {
        const double below = noteHz (note - 0.12), above = noteHz (note + 0.12);
        EXPECT_NEAR (amplitudeAt (out.left, below, from), 0.075, 0.003) << note;
        EXPECT_NEAR (amplitudeAt (out.right, above, from), 0.075, 0.003) << note;
        EXPECT_LT (amplitudeAt (out.left, above, from), 0.01) << note;
        EXPECT_LT (amplitudeAt (out.right, below, from), 0.01) << note;
    }
    for (int note : { 38, 41, 45, 48 })
        EXPECT_LT (amplitudeAt (out.left, noteHz (note - 0.12), from), 0.003) << note;
}

// "STRINGS": harmonics 2, 3, 4 at 0.4, 0.25, 0.16 of the fundamental's 0.65, each scaled by
// b^0.4, b^0.8, b^1.2 with b = 0.75 brightness + 0.25. Measured on the left oscillators of 36
// (harmonics 2 and 4) and 40 (harmonic 3), where no other partial lies near.
TEST (BedPad, HarmonicWeightsFollowTypeAndBrightness)
{
    for (float brightness : { 1.0f, 0.0f })
    {
        auto engine = preparedEngine();
        auto s = cMajorPad();
        s.padType = 2;
        s.padDetune = 0.0f;
        s.padBrightness = brightness;
        engine->setSettings (s);
        const auto out = renderPad (*engine, 4.5);
        const double b = 0.75 * brightness + 0.25;
        const double low = noteHz (36), mid = noteHz (40);
        const double fundamental = amplitudeAt (out.left, low, 24000);
        EXPECT_NEAR (fundamental, 0.075 * 0.65, 0.002);
        EXPECT_NEAR (amplitudeAt (out.left, 2 * low, 24000) / fundamental, 0.4 / 0.65 * std::pow (b, 0.4), 0.01);
        EXPECT_NEAR (amplitudeAt (out.left, 4 * low, 24000) / fundamental, 0.16 / 0.65 * std::pow (b, 1.2), 0.01);
        EXPECT_NEAR (amplitudeAt (out.left, 3 * mid, 24000) / amplitudeAt (out.left, mid, 24000),
                     0.25 / 0.65 * std::pow (b, 0.8), 0.01);
    }
}

TEST (BedPad, MovingTypesShapeTheirWeightsByTheMotionPhase)
{
    // At motion phase 0 the factors are 0.72 + 0.28 sin 1.7, sin 3.4, sin 5.1.
    const double f2 = 0.72 + 0.28 * std::sin (1.7), f3 = 0.72 + 0.28 * std::sin (3.4), f4 = 0.72 + 0.28 * std::sin (5.1);
    struct Case { int type; double weights[4]; };
    const Case cases[] = {
        { 0, { 1, 0.22, 0.09, 0.03 } },
        { 5, { 0.65, 0.16, 0.12, 0.25 } },
        { 6, { 0.85, 0.025 * f2, 0.24 * f3, 0.07 * f4 } },
        { 9, { 0.78, 0.16 * f2, 0.13 * f3, 0.07 * f4 } },   // the designer type sounds "HARMONIC CLOUD"
    };
    for (const auto& c : cases)
    {
        auto engine = preparedEngine();
        auto s = cMajorPad();
        s.padType = c.type;
        s.padBrightness = 1.0f;
        engine->setSettings (s);
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR (engine->weightTargets[j], c.weights[j], 1e-6) << "type " << c.type << " weight " << j;
    }
}

TEST (BedPad, GlideMovesOscillatorsAndNewNotesJump)
{
    for (float glide : { 0.0f, 100.0f })
    {
        auto engine = preparedEngine();
        auto s = cMajorPad();
        s.glide = glide;
        engine->setSettings (s);
        renderPad (*engine, 0.01);   // from frequency 0 every oscillator starts at its note
        const float start = BedEngine::lane (engine->frequencies, 0);
        EXPECT_FLOAT_EQ (start, (float) noteHz (36 - 0.024));

        s.chordDegree = 4;   // voice 0 to 43
        engine->setSettings (s);
        renderPad (*engine, 1.0 / rate);
        const double target = noteHz (43 - 0.024);
        const double c = glide > 0 ? 1.0 - std::exp (-1.0 / (0.1 * rate)) : 1.0;
        EXPECT_NEAR (BedEngine::lane (engine->frequencies, 0), start + (target - start) * c, 1e-3) << glide;
    }
}

TEST (BedPad, ClosedGateStopsTheOscillatorsAfterTheRelease)
{
    auto engine = preparedEngine();
    auto s = cMajorPad();
    s.padRelease = 0.05f;
    engine->setSettings (s);
    renderPad (*engine, 0.5);

    s.padOn = false;
    engine->setSettings (s);
    const auto release = renderPad (*engine, 0.1);
    EXPECT_GT (SignalProbe::rms (release.left, 0, 2400), 0.01);   // still sounding as it fades

    // Below 0.00001 (after about 0.55 s) nothing moves and nothing sounds.
    renderPad (*engine, 0.6);
    const auto phase = BedEngine::lane (engine->phases, 3);
    const auto silent = renderPad (*engine, 0.5);
    EXPECT_EQ (BedEngine::lane (engine->phases, 3), phase);
    for (size_t n = 0; n < silent.left.size(); ++n)
        ASSERT_TRUE (silent.left[n] == 0.0f && silent.right[n] == 0.0f) << n;
}

// Rest ticks taken a block at once count the motion as one by one does, across its folds:
// an atmosphere that wakes afterwards sways and pulses from the same phase, bit for bit.
TEST (BedPad, RestTicksTakenAtOnceKeepTheMotion)
{
    auto s = cMajorPad();
    s.padOn = false;
    s.textureType = 1;     // WIND: its level follows the motion's sway
    s.textureMotion = 0.9f;
    s.noise = 0.5f;
    s.noisePulse = 1.0f;   // the noise bed pulses with the sway too
    auto oneByOne = preparedEngine(), atOnce = preparedEngine();
    for (auto* engine : { oneByOne.get(), atOnce.get() })
        engine->setSettings (s);
    ASSERT_TRUE (oneByOne->rests());

    for (int chunk : { 1, 127, 1023, 1024, 1025, 3000, 5, 4096 * 3 + 17 })
    {
        for (int n = 0; n < chunk; ++n)
            oneByOne->restTick();
        atOnce->restBlock (chunk);
    }
    s.textureOn = true;
    for (auto* engine : { oneByOne.get(), atOnce.get() })
        engine->setSettings (s);
    const auto a = renderTexture (*oneByOne, 0.5), b = renderTexture (*atOnce, 0.5);
    EXPECT_GT (SignalProbe::rms (a.left, 0, a.left.size()), 1.0e-4);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

//==============================================================================
namespace
{
BedEngine::Settings texture (int type)
{
    BedEngine::Settings s;
    s.scale = 1;
    s.textureOn = true;
    s.textureType = type;
    return s;
}

bool subnormal (float x) { return std::fpclassify (x) == FP_SUBNORMAL; }
}

// Every type at its busiest (events, motion, noise bed, pulse; pitched ones cross-fading all
// the time), for 30 s, then again after the gate closed and reopened, then with sparse
// events: finite, bounded, never subnormal, and audible; closed, it computes nothing.
TEST (BedTexture, EveryTypeRendersFiniteAndBounded)
{
    for (int type = 0; type < BedEngine::numTextures; ++type)
    {
        auto engine = preparedEngine();
        engine->reseed (1000u + (uint32_t) type);
        auto s = texture (type);
        s.textureDensity = 1.0f;
        s.textureMotion = 1.0f;
        s.textureTone = 1.0f;
        s.noise = 1.0f;
        s.noisePulse = 1.0f;
        s.noiseColor = (float) (type % 3) * 0.5f;
        s.textureEvolve = true;
        s.textureEvolveValue = 1.1f;

        auto check = [&] (double seconds, const char* phase)
        {
            double sum = 0.0;
            const int samples = (int) (seconds * rate);
            for (int n = 0; n < samples; ++n)
            {
                if (n % 4800 == 0)
                {
                    s.textureChordTone = (n / 4800) % 8;   // a new chord tone every 0.1 s
                    engine->setTextureSettings (s);
                }
                float l, r;
                engine->tickTexture (l, r);
                ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << type << " " << phase << " at " << n;
                ASSERT_LT (std::max (std::abs (l), std::abs (r)), 1.5f) << type << " " << phase << " at " << n;
                ASSERT_FALSE (subnormal (l) || subnormal (r)) << type << " " << phase << " at " << n;
                for (int ch = 0; ch < 2; ++ch)   // decaying events end in exact zeros
                    ASSERT_FALSE (subnormal (engine->crackle[ch]) || subnormal (engine->impulse[ch]) || subnormal (engine->burst[ch]))
                        << type << " " << phase << " at " << n;
                sum += (double) l * l;
            }
            EXPECT_GT (std::sqrt (sum / samples), 1e-3) << BedEngine::textureNames[type] << " " << phase;
        };

        check (30.0, "playing");
        s.textureOn = false;
        engine->setTextureSettings (s);
        renderTexture (*engine, 12.0);
        EXPECT_EQ (engine->textureGate, 0.0f) << type;
        const auto state = engine->random;   // closed: nothing is drawn any more
        renderTexture (*engine, 0.1);
        EXPECT_EQ (engine->random, state) << type;
        s.textureOn = true;
        check (2.0, "after silence");
        s.textureDensity = 0.0f;   // events die away
        check (3.0, "sparse");
    }
}

// First sample from a fresh engine on "VINYL" without events: Z = 0.1 a and X = 0.003 a, the
// type signal is 0.015 Z = 0.0015 a, and the bed is 0.35 a + 0.65 Z = 0.415 a at colour 0.5,
// a - Z = 0.9 a at colour 1 and 3 X = 0.009 a at colour 0. Everything after the bed is
// linear and the same, so the outputs stand in the ratio of bed plus signal.
TEST (BedTexture, NoiseColourSelectsPlainHissOrRumble)
{
    auto firstSample = [] (float colour)
    {
        auto engine = preparedEngine();
        engine->reseed (777);
        auto s = texture (3);
        s.textureDensity = 0.0f;
        s.noise = 1.0f;
        s.noiseColor = colour;
        engine->setTextureSettings (s);
        float l, r;
        engine->tickTexture (l, r);
        return (double) l;
    };
    const double plain = firstSample (0.5f);
    ASSERT_GT (std::abs (plain), 1e-5);
    EXPECT_NEAR (firstSample (1.0f) / plain, 0.9015 / 0.4165, 1e-4);
    EXPECT_NEAR (firstSample (0.0f) / plain, 0.0105 / 0.4165, 1e-5);
    EXPECT_NEAR (firstSample (0.75f) / plain, (0.415 + 0.5 * (0.9 - 0.415) + 0.0015) / 0.4165, 1e-4);
}

TEST (BedTexture, NoiseWidthZeroMakesTheBedMono)
{
    for (float width : { 0.0f, 1.0f })
    {
        auto engine = preparedEngine();
        auto s = texture (3);
        s.textureDensity = 0.0f;
        s.noise = 1.0f;
        s.noiseWidth = width;
        engine->setTextureSettings (s);
        const auto out = renderTexture (*engine, 1.0);
        const double c = correlation (out.left, out.right);
        if (width == 0.0f)
            EXPECT_GT (c, 0.99);
        else
            EXPECT_LT (std::abs (c), 0.1);
    }
}

TEST (BedTexture, TypesAboveTheLastSoundAsTheLast)
{
    auto a = preparedEngine(), b = preparedEngine();
    a->setTextureSettings (texture (35));
    b->setTextureSettings (texture (60));
    const auto x = renderTexture (*a, 0.5), y = renderTexture (*b, 0.5);
    EXPECT_EQ (x.left, y.left);
    EXPECT_EQ (x.right, y.right);
    EXPECT_GT (SignalProbe::rms (x.left, 0, x.left.size()), 1e-3);
}

TEST (BedTexture, PitchedNoteFromDegreeChordToneRootAndRange)
{
    struct Case { int type, root, degree, textureDegree, tone; bool rangeOn; int low, high; int note; };
    const Case cases[] = {
        { 35, 0, 0, -1, 0, false, 0, 127, 36 },
        { 35, 0, 0, -1, 2, false, 0, 127, 40 },    // the third
        { 35, 0, 0, -1, 7, false, 0, 127, 36 },    // an octave up folds back into 36..47
        { 35, 0, 0, -1, 1, false, 0, 127, 38 },    // odd steps are plain scale notes
        { 35, 9, 0, -1, 4, false, 0, 127, 40 },    // A major's fifth: E
        { 35, 0, 3, -1, 0, false, 0, 127, 41 },    // degree from the chord
        { 35, 0, 3, 4, 0, false, 0, 127, 43 },     // the texture's own degree wins
        { 35, 0, 0, -1, 0, true, 60, 72, 60 },     // folded up into the range
        { 35, 0, 0, -1, 0, true, 61, 65, -1 },     // no octave of C fits
        { 27, 0, 0, -1, 0, false, 0, 127, 36 },
        { 26, 0, 0, -1, 0, false, 0, 127, -1 },    // unpitched
    };
    for (const auto& c : cases)
    {
        auto engine = preparedEngine();
        auto s = texture (c.type);
        s.root = c.root;
        s.chordDegree = c.degree;
        s.textureDegree = c.textureDegree;
        s.textureChordTone = c.tone;
        s.textureRangeOn = c.rangeOn;
        s.textureRangeLow = c.low;
        s.textureRangeHigh = c.high;
        engine->setTextureSettings (s);
        EXPECT_EQ (engine->textureNote, c.note) << "type " << c.type << " root " << c.root << " degree " << c.degree
                                                << " tone " << c.tone << " range " << c.low << ".." << c.high;
    }
}

// With evolution a new chord tone cross-fades over 0.35 s; a change during the first half of
// a fade keeps the older outgoing note and starts the fade again.
TEST (BedTexture, EvolvingNotesCrossfade)
{
    auto engine = preparedEngine();
    auto s = texture (35);
    s.textureEvolve = true;
    engine->setTextureSettings (s);
    EXPECT_FLOAT_EQ (engine->pitchFrequency, (float) noteHz (36));   // the first note starts at its pitch
    EXPECT_EQ (engine->crossfade, 1.0f);
    renderTexture (*engine, 0.2);

    s.textureChordTone = 4;
    engine->setTextureSettings (s);
    EXPECT_EQ (engine->crossfade, 0.0f);
    EXPECT_FLOAT_EQ (engine->previousFrequency, (float) noteHz (36));
    EXPECT_FLOAT_EQ (engine->pitchFrequency, (float) noteHz (43));

    renderTexture (*engine, 0.1);
    EXPECT_NEAR (engine->crossfade, 0.1 / 0.35, 1e-3);
    s.textureChordTone = 2;
    engine->setTextureSettings (s);
    EXPECT_EQ (engine->crossfade, 0.0f);
    EXPECT_FLOAT_EQ (engine->previousFrequency, (float) noteHz (36));
    EXPECT_FLOAT_EQ (engine->pitchFrequency, (float) noteHz (40));

    renderTexture (*engine, 0.34);
    EXPECT_LT (engine->crossfade, 1.0f);
    renderTexture (*engine, 0.02);
    EXPECT_EQ (engine->crossfade, 1.0f);

    // Past the middle of a fade the current note becomes the outgoing one.
    s.textureChordTone = 4;
    engine->setTextureSettings (s);
    renderTexture (*engine, 0.2);
    s.textureChordTone = 0;
    engine->setTextureSettings (s);
    EXPECT_FLOAT_EQ (engine->previousFrequency, (float) noteHz (43));
}

// The gate opens with a 0.1 s time constant; the level then follows the evolution value with
// a 0.62 s one, landing on it exactly, while the gate stands open.
TEST (BedTexture, GateAndLevelFollowTheirTimeConstants)
{
    auto engine = preparedEngine();
    auto s = texture (0);
    engine->setTextureSettings (s);
    renderTexture (*engine, 0.1);
    EXPECT_NEAR (engine->textureGate, 1.0 - std::exp (-1.0), 1e-3);
    renderTexture (*engine, 4.0);
    EXPECT_EQ (engine->textureGate, 1.0f);
    EXPECT_EQ (engine->level, 1.0f);

    s.textureEvolveValue = 0.5f;
    engine->setTextureSettings (s);
    renderTexture (*engine, 0.62);
    EXPECT_NEAR (engine->level, 0.5 + 0.5 * std::exp (-1.0), 1e-3);
    renderTexture (*engine, 15.0);
    EXPECT_EQ (engine->level, 0.5f);
    EXPECT_EQ (engine->textureGate, 1.0f);
}

TEST (BedTexture, NotesWithoutEvolutionGlide)
{
    auto engine = preparedEngine();
    auto s = texture (35);
    engine->setTextureSettings (s);
    EXPECT_EQ (engine->pitchFrequency, 0.0f);   // no evolution: even the first note glides in
    renderTexture (*engine, 0.05);
    EXPECT_NEAR (engine->pitchFrequency, noteHz (36), 0.01);

    s.textureChordTone = 4;
    engine->setTextureSettings (s);
    EXPECT_EQ (engine->crossfade, 1.0f);
    EXPECT_NEAR (engine->pitchFrequency, noteHz (36), 0.01);
    renderTexture (*engine, 0.001);
    const double moved = engine->pitchFrequency;
    EXPECT_GT (moved, noteHz (36) + 1.0);
    EXPECT_LT (moved, noteHz (43) - 1.0);
    renderTexture (*engine, 0.05);
    EXPECT_NEAR (engine->pitchFrequency, noteHz (43), 0.01);
}

// The extended types' signals against their formulas written in radians.
TEST (BedTexture, ExtendedTypeSignalsFollowTheirFormulas)
{
    auto engine = preparedEngine();
    engine->noiseFast = Lanes::Float4 { 0.31f, -0.27f, 0.31f, -0.27f };
    engine->noiseSlow = Lanes::Float4 { -0.08f, 0.12f, -0.08f, 0.12f };
    engine->crackle = Lanes::Float4 { 0.7f, 0.4f, 0.7f, 0.4f };
    engine->impulse = Lanes::Float4 { -0.6f, 0.5f, -0.6f, 0.5f };
    engine->burst = Lanes::Float4 { 0.9f, 0.55f, 0.9f, 0.55f };
    engine->smoothNoise = Lanes::Float4 { 0.05f, -0.11f, 0.05f, -0.11f };
    engine->texturePhase = 0.37f;
    engine->swellPhase = 0.81f;

    const double twoPi = 2.0 * SignalProbe::pi;
    const double P = twoPi * 0.37, Q = twoPi * 0.81;
    for (int ch = 0; ch < 2; ++ch)
    {
        const double a = ch == 0 ? 0.45 : -0.72, m = ch == 0 ? 0.63 : 0.18, phase = ch == 0 ? 0.29 : 0.93;
        const double Z = engine->noiseFast[ch], X = engine->noiseSlow[ch], C = engine->crackle[ch];
        const double I = engine->impulse[ch], g = engine->burst[ch], Sn = engine->smoothNoise[ch];
        const double A = a - Z, D = Z - Sn, H = twoPi * phase, e = ch == 1 ? 0.23 : 0.0;
        const double k = ch == 0 ? 23.0 : 29.0;
        using std::sin;
        using std::cos;
        const double expected[20] = {
            0.47 * X + 0.095 * D + 0.015 * sin (2 * P + e),
            (0.77 * m + 0.23) * (0.26 * D + 0.09 * A) + 0.09 * g * g * sin (2.2 * sin (5 * P) + 59 * P),
            0.13 * m * D + (0.88 * g * g + 0.12) * (1.48 * X + 0.12 * Sn),
            (0.6 * m + 0.4) * (0.15 * D + 0.08 * A) + 0.12 * C * sin (2 * sin (3 * P + e) + 33 * P),
            (0.85 * m * m + 0.15) * (0.4 * X + 0.34 * D) + 0.042 * g * sin (13 * P + 3 * m + e),
            (0.55 * sin (Q) * sin (Q) + 0.45) * (0.87 * X + 0.12 * D) + 0.09 * g * sin (1.4 * sin (7 * P) + 11 * P),
            (0.048 * sin (2 * P + e) + 0.84 * X + 0.13 * D) * (0.48 * sin (P) + 0.52),
            (0.25 * sin (2 * P + e) + 0.72) * (0.12 * D + 0.09 * A) + 0.16 * I + 0.016 * sin (5 * P),
            0.095 * g * sin (k * P) * (0.85 * std::max (sin (3 * Q), 0.0) + 0.15) + 0.11 * D,
            (0.085 * sin (35 * P) + 0.17 * A) * std::pow (std::max (cos (4 * Q + e), 0.0), 45) + 0.045 * D,
            0.115 * std::pow (g, 4) * sin (1.5 * sin (Q + e) + 37 * P) + 0.19 * X,
            (0.68 * m + 0.32) * (0.075 * sin (0.34 * sin (Q + e) + H) + 0.047 * sin (3 * H + e) + 0.024 * D),
            g * (0.034 * sin (sin (Q) + 7 * H) + 0.075 * sin (4 * H + e)) + 0.024 * D,
            0.025 * sin (2 * H) + 0.08 * sin (H + e) * (0.29 * sin (Q) + 0.71) + 0.19 * X,
            (0.07 * m * sin (6 * H + e) + 0.055 * sin (2 * H) + 0.05 * (1 - m) * sin (9 * H)) * (0.36 * g + 0.64) + 0.036 * D,
            0.035 * sin (0.6 * sin (P) + 5 * H) + 0.074 * sin (1.3 * sin (Q + e) + H) + 0.17 * X * m,
            (0.028 * sin (3 * H + Q) + 0.085 * sin (H + e) + 0.012 * sin (5 * H - Q)) * (0.35 * m + 0.65) + 0.025 * D,
            0.045 * m * sin (2 * H) + 0.065 * sin (H + e) + 0.03 * (1 - m) * sin (4 * H + e) + 0.05 * X,
            0.016 * sin (0.3 * sin (Q) + 3 * H) + 0.09 * sin (H + e) * (0.2 * m + 0.8) + 0.04 * X,
            0.09 * sin (H + e),
        };
        for (int type = 16; type < 36; ++type)
            EXPECT_NEAR (engine->expandedTexture (type, ch, (float) a, (float) m, (float) phase), expected[type - 16], 2e-5)
                << BedEngine::textureNames[type] << " channel " << ch;
        EXPECT_EQ (engine->expandedTexture (15, ch, (float) a, (float) m, (float) phase), 0.0f);
    }
}

// A texture rendered ahead in runs hands out the very bits it gives sample by sample, whatever
// arrives in the middle of a run: blocks of odd lengths (one longer than the housekeeping
// period), chord and evolution steps between any two samples, a pad of a moving type, the
// layer unheard for a while, the gate closing and opening again, the noise bed in both colours.
TEST (BedTexture, RunsGiveTheBitsOfSingleSamples)
{
    const int blockLengths[] = { 128, 37, 1, 200, 64, 5, 511, 16, 90, 2600 };
    for (int type = 0; type < BedEngine::numTextures; ++type)
    {
        BedEngine engines[2];
        for (int e = 0; e < 2; ++e)
        {
            engines[e].prepare (rate);
            engines[e].reseed (77u + (uint32_t) type);
            engines[e].rendersInRuns = e == 1;
        }
        auto s = texture (type);
        s.padOn = true;
        s.padType = 6 + type % 4;
        s.textureDensity = 0.9f;
        s.textureMotion = 0.6f;
        s.noise = type % 2 == 0 ? 0.5f : 0.0f;
        s.noisePulse = 0.7f;
        s.noiseColor = type % 3 == 0 ? 0.2f : 0.8f;
        s.noiseWidth = 0.4f;
        s.textureEvolve = type % 5 != 0;

        uint32_t draw = 12345u + (uint32_t) type;
        int sample = 0, block = 0;
        const int total = (int) (6.0 * rate);
        while (sample < total)
        {
            const int length = blockLengths[block++ % std::size (blockLengths)];
            const bool heard = ! (sample > total / 4 && sample < total / 4 + 6000);
            s.textureOn = ! (sample > total / 2 && sample < total / 2 + 48000);
            for (auto& engine : engines)
            {
                engine.beginBlock (length);
                engine.setHeard (true, heard);
                engine.setSettings (s);
            }
            for (int n = 0; n < length; ++n, ++sample)
            {
                // Now and then a chord or evolution step lands between two samples.
                if ((Xorshift::next (draw) & 4095u) == 0)
                {
                    s.textureChordTone = (int) (draw >> 20) % 5;
                    if ((draw & 0x7000u) == 0)
                        s.textureEvolveValue = 0.5f + (float) ((draw >> 12) & 7u) * 0.1f;
                    const bool wholeRecord = (draw & 1024u) != 0;
                    if (wholeRecord)
                        s.chordDegree = (int) (draw >> 24) % 7;
                    for (auto& engine : engines)
                        if (wholeRecord)
                            engine.setSettings (s);
                        else
                            engine.setTextureSettings (s);
                }
                float out[2][4];
                for (int e = 0; e < 2; ++e)
                    engines[e].tick (out[e][0], out[e][1], out[e][2], out[e][3]);
                ASSERT_EQ (std::memcmp (out[0], out[1], sizeof (out[0])), 0)
                    << BedEngine::textureNames[type] << " at sample " << sample << ": " << out[0][2] << " against " << out[1][2];
                // What the designer voices read each sample.
                ASSERT_TRUE (engines[0].textureGate == engines[1].textureGate && engines[0].level == engines[1].level
                             && engines[0].pitchFrequency == engines[1].pitchFrequency && engines[0].textureNote == engines[1].textureNote)
                    << BedEngine::textureNames[type] << " at sample " << sample;
            }
        }
    }
}

// The record arrives every block, mostly unchanged: taken again it gives the bits of a record
// that really changed and changed back (a tone moved and restored), heard or not, open or
// closing, through chord steps.
TEST (BedTexture, AnUnchangedRecordTakenAgainKeepsTheBits)
{
    for (int type : { 0, 11, 17, 27, 35 })
    {
        BedEngine engines[2];
        for (int e = 0; e < 2; ++e)
        {
            engines[e].prepare (rate);
            engines[e].reseed (5u + (uint32_t) type);
        }
        auto s = texture (type);
        s.padOn = true;
        s.padType = 7;
        s.noise = 0.3f;
        s.textureEvolve = true;
        for (int block = 0; block < 3000; ++block)
        {
            s.textureOn = block < 1500 || block > 2200;
            if (block % 200 == 0)
                s.textureChordTone = (block / 200) % 3;
            const bool heard = block % 700 < 600;
            for (int e = 0; e < 2; ++e)
            {
                engines[e].setHeard (true, heard);
                if (e == 0)
                {
                    auto moved = s;
                    moved.textureTone += 0.125f;
                    engines[e].setTextureSettings (moved);
                }
                engines[e].setSettings (s);
                if (block % 3 == 0)
                    engines[e].setTextureSettings (s);
            }
            for (int n = 0; n < 64; ++n)
            {
                float out[2][4];
                for (int e = 0; e < 2; ++e)
                    engines[e].tick (out[e][0], out[e][1], out[e][2], out[e][3]);
                ASSERT_EQ (std::memcmp (out[0], out[1], sizeof (out[0])), 0) << BedEngine::textureNames[type] << " block " << block;
            }
        }
    }
}

// A closed texture under the pad's tick counts its motion exactly as its own tick does: a pad of
// a moving type, opened later, takes the same timbre from the motion either way.
TEST (BedTexture, ASleepingTextureCountsItsMotionInsideThePadTick)
{
    BedEngine engines[2];
    auto s = texture (3);
    s.textureOn = false;
    s.padType = 8;
    s.textureMotion = 0.8f;
    for (auto& engine : engines)
    {
        engine.prepare (rate);
        engine.setSettings (s);
    }
    for (int n = 0; n < 5000; ++n)
    {
        float l, r, tl, tr;
        engines[0].tick (l, r, tl, tr);
        engines[1].tickTexture (tl, tr);
        if (n == 2500)   // past two folds of the motion
            for (auto& engine : engines)
                engine.setSettings (s);
    }
    s.padOn = true;
    for (auto& engine : engines)
        engine.setSettings (s);
    for (int n = 0; n < 2000; ++n)
    {
        float out[2][4];
        for (int e = 0; e < 2; ++e)
            engines[e].tick (out[e][0], out[e][1], out[e][2], out[e][3]);
        ASSERT_EQ (std::memcmp (out[0], out[1], sizeof (out[0])), 0) << n;
    }
}
