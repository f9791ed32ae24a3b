// An ambient recipe written into the parameters after the patch reset.
#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "TestSupport.h"
#include "content/PhraseDice.h"

#include <string>
#include <vector>

namespace
{
using testing_support::plainValue;

struct Expected { std::string id; float value; };

void expectValues (OrvelProcessor& processor, const std::vector<Expected>& expected)
{
    for (const auto& e : expected)
    {
        auto* parameter = processor.parameters.getParameter (e.id);
        ASSERT_NE (parameter, nullptr) << e.id;
        const auto range = parameter->getNormalisableRange();
        EXPECT_TRUE (e.value >= range.start && e.value <= range.end) << e.id << " cannot hold " << e.value;
        EXPECT_NEAR (parameter->getValue(), parameter->convertTo0to1 (e.value), 2.0e-6f)
            << e.id << " is " << parameter->convertFrom0to1 (parameter->getValue()) << ", expected " << e.value;
    }
}

// Inside an edit, as the preset loader and the patch dice call it.
void applyRow (OrvelProcessor& processor, int row, int recipeIndex)
{
    const OrvelProcessor::ScopedEdit edit (processor, "Load preset");
    processor.resetPatch();
    processor.applyAmbientRecipe (AmbientPatches::factoryRecipe (row), recipeIndex);
}
}

// Row 5: character 3 (the dark one), tempo 48, seed 113 x 5 + 2101 = 2666, brightness 0.24,
// motion 0.145, space 0.32, progression row 2 variant 1, shape 4, no drums. Every value worked
// by hand from the recipe's rules.
TEST (AmbientRecipe, DarkCharacterRowWritesTheWholePatch)
{
    OrvelProcessor processor;
    applyRow (processor, 5, 5);

    const float depthScale = 0.145f + 0.75f;
    std::vector<Expected> expected {
        // Harmony and phrase.
        { "seed", 2666 }, { "tempo", 48 }, { "root", 2 }, { "scale", 0 }, { "harmonic", 1 }, { "customPhrase", 1 },
        { "phraseLength", 4 }, { "bars", 4 }, { "progression", 10 }, { "phrasePlan", 2 }, { "planAmount", 0.42f },
        { "themeRepeats", 2 },
        // Grains: position 0.025 x (2666 mod 11 = 4) + 0.32.
        { "grainOn", 1 }, { "drone", 1 }, { "grainVolume", 0.19f }, { "position", 0.42f }, { "size", 1050 }, { "density", 5 },
        { "envelope", 1 }, { "pitch", -12 }, { "pitchScatter", 0.12f }, { "scatter", 0.18f }, { "spread", 0.7f },
        { "reverse", 0.04f }, { "roamOn", 1 }, { "roamRange", 0.52f }, { "roamSpeed", 0.009625f }, { "wander", 0.07f },
        { "drift", 0.06f }, { "bloom", 0.06f }, { "space", 0.06f }, { "grainHP", 95 }, { "grainLP", 2832 },
        // Collision instrument: 2666 mod 3 = 2, an even seed turns +20.
        { "orbOn", 1 }, { "instrument", 10 }, { "shape", 4 }, { "rhythm", 5 }, { "euclidSteps", 8 }, { "euclidHits", 3 },
        { "euclidClock", 1 }, { "euclidRotate", 2 }, { "balls", 4 }, { "gravity", 28 }, { "rotation", 20 }, { "bounce", 92 },
        { "swarm", 0.06f }, { "swarmDrag", 0.1f }, { "probability", 0.96f }, { "octave", 0 }, { "brightness", 0.24f },
        { "orbVolume", 0.3f }, { "orbAdsr", 1 }, { "orbAttack", 28 }, { "orbDecay", 800 }, { "orbSustain", 0.22f },
        { "orbHold", 650 }, { "orbRelease", 3.4f }, { "wallRepeat", 0.35f }, { "asterHP", 140 }, { "asterLP", 3600 },
        // Pad.
        { "padOn", 1 }, { "padType", 6 }, { "padVolume", 0.4f }, { "padOctave", -1 }, { "padAttack", 2.8f },
        { "padRelease", 6.5f }, { "padBrightness", 0.192f }, { "padDetune", 0.12f }, { "padHP", 60 }, { "padLP", 2600 },
        // Bass.
        { "bassVoice", 1 }, { "bassLevel", 0.22f }, { "bassTone", 0.28f }, { "bassPattern", 0 }, { "bassAttack", 180 },
        { "bassRelease", 650 }, { "bassGlide", 0 }, { "bassLP", 850 },
        // Atmospheres.
        { "textureOn", 1 }, { "textureBOn", 1 }, { "textureType", 34 }, { "textureTypeB", 20 }, { "textureVolume", 0.12f },
        { "textureBlend", 0.38f }, { "textureTone", 0.2f }, { "textureToneB", 0.25f }, { "textureDensity", 0.18f },
        { "textureDensityB", 0.16f }, { "textureMotion", 0.12f }, { "textureMotionB", 0.17f }, { "textureHP", 220 },
        { "textureLP", 2900 }, { "noise", 0.015f }, { "noiseB", 0.01f }, { "noiseColor", 0.22f }, { "noiseColorB", 0.18f },
        // Evolution and harmonic motion; the dark character holds the bass on the tonic.
        { "evolveOn", 1 }, { "evolveRate", 3 }, { "evolvePadRate", 5 }, { "evolveBassRate", 6 }, { "evolveGrainWalls", 1 },
        { "evolvePadWalls", 1 }, { "evolveBassWalls", 1 }, { "evolveGrains", 0.48f }, { "evolvePad", 0.58f },
        { "evolveResponse", 0.12f }, { "evolveAnswer", 1 }, { "evolveTextureRateA", 3 }, { "evolveTextureRateB", 4 },
        { "harmonyVoiceLead", 1 }, { "harmonyGlide", 0 }, { "harmonySpread", 1.5f }, { "harmonyTension", 0.22f },
        { "harmonyRelease", 0.9f }, { "harmonyCycle", 1 }, { "followPad", 0 }, { "followAtmosA", 1 }, { "followAtmosB", 1 },
        { "followBass", 2 },
        // Tape, effects and space: three quarters of a beat at 48 BPM.
        { "tapeOn", 1 }, { "wow", 0.06f }, { "flutter", 0.025f }, { "hiss", 0 }, { "dropout", 0 }, { "crinkle", 0 },
        { "bit8", 0 }, { "saturation", 0.1f }, { "lowpass", 4600 }, { "highpass", 35 }, { "highDb", -2 },
        { "delayTime", 937.5f }, { "delay", 0.23f }, { "feedback", 0.34f }, { "cutoff", 2200 }, { "reverb", 0.32f },
        { "decay", 11 }, { "damping", 0.72f }, { "room", 0.82f }, { "modulation", 0.16f }, { "shimmer", 0.1f }, { "dual", 0 },
        { "shimmerFeedback", 0.18f }, { "voice2", 0 }, { "fxWidth", 1.25f },
        // Sends and master.
        { "grainSend", 0.42f }, { "padSend", 0.52f }, { "orbReverb", 0.55f }, { "textureSend", 0.35f }, { "bassSend", 0.06f },
        { "drumSend", 0.25f }, { "gain", 0.65f }, { "outputTrim", 7 }, { "compression", 0.12f },
        // Drums: written although they stay off.
        { "drumsOn", 0 }, { "drumSequencer", 1 }, { "drumKit", 1 }, { "drumVolume", 0.2f }, { "drumTone", 0.2f },
        { "drumWear", 0.14f }, { "drumSwing", 0.12f }, { "drumVariation", 0.12f }, { "drumDecay", 0.55f },
        { "drumDrive", 0.04f }, { "drumWidth", 0.75f }, { "drumLP", 2400 },
        { "kickTune", -2 }, { "lowTomTune", 0 }, { "midTomTune", 0 }, { "highTomTune", 0 },
        { "kickRing", 1.15f }, { "lowTomRing", 1.35f }, { "midTomRing", 1.15f }, { "highTomRing", 0.85f },
        { "kickLevel", 0.75f }, { "lowTomLevel", 0.62f }, { "midTomLevel", 0.49f }, { "highTomLevel", 0.36f },
    };

    // The drum grid: kick on 0 and 8, the toms on 6, 10 and 14.
    const int onSteps[4][2] = { { 0, 8 }, { 6, -1 }, { 10, -1 }, { 14, -1 } };
    for (int lane = 0; lane < 4; ++lane)
        for (int step = 0; step < 16; ++step)
            expected.push_back ({ OrvelProcessor::drumStepId (lane, step),
                                  step == onSteps[lane][0] || step == onSteps[lane][1] ? 1.0f : 0.0f });

    // Six free LFOs, each reaching the sound through its route; route 5 moves the bass tone.
    const int clocks[6] = { 6, 7, 6, 7, 5, 7 };
    const int destinations[6] = { 1, 16, 19, 21, 24, 38 };
    const float depths[6] = { 0.1f, 0.1f, 0.08f, 0.18f, 0.12f, 0.14f };
    for (int n = 0; n < 6; ++n)
    {
        const std::string lfo = "lfo" + std::to_string (n + 1);
        expected.push_back ({ lfo + "Shape", n == 4 ? 1.0f : 0.0f });
        expected.push_back ({ lfo + "Target", 0 });
        expected.push_back ({ lfo + "Depth", 0 });
        expected.push_back ({ OrvelProcessor::indexedId ("lfoClock", n, 0), (float) clocks[n] });
        expected.push_back ({ OrvelProcessor::indexedId ("lfoRestart", n, 0), 1 });
        expected.push_back ({ OrvelProcessor::indexedId ("lfoPhase", n, 0), 60.0f * (float) n });
        expected.push_back ({ OrvelProcessor::indexedId ("response", n, 0), (float) (3 + n) });
        expected.push_back ({ OrvelProcessor::indexedId ("response", n, 1), (float) destinations[n] });
        expected.push_back ({ OrvelProcessor::indexedId ("response", n, 2), depths[n] * depthScale });
        expected.push_back ({ OrvelProcessor::indexedId ("response", n, 3), 1 });
    }

    // The phrase: template 5, 1, 2, 4 gives degrees 0, 5, 2, 4, repeated on steps 4..7 with the
    // bass resting; the dark character keeps the root on steps 3 and 7.
    const auto phrase = PhraseDice::make (0, 4, 2, 1);
    const int degrees[4] = { 0, 5, 2, 4 };
    const int bassSteps[8] = { 1, 2, 2, 2, 0, 0, 0, 0 };
    for (int i = 0; i < 8; ++i)
    {
        expected.push_back ({ OrvelProcessor::indexedId ("phrase", i, 0), (float) degrees[i % 4] });
        expected.push_back ({ OrvelProcessor::indexedId ("phrase", i, 1), 3 });
        expected.push_back ({ OrvelProcessor::indexedId ("phrase", i, 2), (float) phrase.inversion[i % 4] });
        expected.push_back ({ OrvelProcessor::indexedId ("phrase", i, 3), 0 });
        expected.push_back ({ OrvelProcessor::indexedId ("phrase", i, 4), (float) bassSteps[i] });
        expected.push_back ({ OrvelProcessor::indexedId ("phrase", i, 5), 0 });
    }

    expectValues (processor, expected);
}

// The character-dependent values and the seed's picks of other rows.
TEST (AmbientRecipe, CharactersAndSeeds)
{
    OrvelProcessor processor;

    // Row 0: character 0, seed 2101 (mod 11 = 0, mod 3 = 1, odd), progression I - VI - IV - V.
    applyRow (processor, 0, 0);
    expectValues (processor, { { "position", 0.32f }, { "euclidRotate", 1 }, { "rotation", -18 }, { "envelope", 3 },
                               { "size", 1250 }, { "density", 7 }, { "decay", 14 }, { "textureVolume", 0.18f },
                               { "progression", 1 }, { "delayTime", 60000.0f / 52.0f * 0.75f }, { "followBass", 0 },
                               { "phrase3_3", 3 }, { "phrase7_3", 3 }, { "phrase2_3", 0 },
                               { "phrase0_0", 0 }, { "phrase1_0", 5 }, { "phrase2_0", 3 }, { "phrase3_0", 4 },
                               { "phrase5_0", 5 }, { "response5_1", 36 } });

    // Row 1: character 4, tempo 56: one beat of delay, fast Asterism attack, darker filter.
    applyRow (processor, 1, 1);
    expectValues (processor, { { "delayTime", 1071.4286f }, { "orbAttack", 18 }, { "asterLP", 2400 }, { "bassVoice", 3 },
                               { "orbVolume", 0.39f }, { "size", 900 } });

    // Row 2: character 5, the worn one: tape kit, more wear and wow.
    applyRow (processor, 2, 2);
    expectValues (processor, { { "drumKit", 2 }, { "drumWear", 0.3f }, { "wow", 0.16f }, { "flutter", 0.08f } });

    // Row 43: the drums on, the six-point star.
    applyRow (processor, 43, 43);
    expectValues (processor, { { "drumsOn", 1 }, { "shape", 11 }, { "padVolume", 0.35f } });
}

// Four factory rows shape their harmony further; the same identity rolled (index -1) does not.
TEST (AmbientRecipe, RowOverridesOnlyForTheirIndex)
{
    struct Case { int row; std::vector<Expected> own, rolled; };
    const Case cases[] = {
        { 51, { { "followPad", 3 }, { "followBass", 2 } }, { { "followPad", 0 }, { "followBass", 0 } } },
        { 52, { { "followPad", 1 }, { "harmonySpread", 2 }, { "evolvePadRate", 4 } },
              { { "followPad", 0 }, { "harmonySpread", 1.5f }, { "evolvePadRate", 5 } } },
        { 53, { { "harmonyTension", 0.65f }, { "harmonyRelease", 0.6f }, { "harmonyCycle", 2 } },
              { { "harmonyTension", 0.22f }, { "harmonyRelease", 0.9f }, { "harmonyCycle", 1 } } },
        { 54, { { "harmonyTension", 0.5f }, { "harmonyRelease", 1 } }, { { "harmonyTension", 0.22f }, { "harmonyRelease", 0.9f } } },
    };
    OrvelProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        applyRow (processor, c.row, c.row);
        expectValues (processor, c.own);
        applyRow (processor, c.row, -1);
        expectValues (processor, c.rolled);
    }
}
