// Dark-synth designer voices: the generated patches, one layer's voice load, the designer switch
// and the six-layer dressing of factory presets and rolled patches.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/DarkSynthPresets.h"

using testing_support::plainValue;
using testing_support::setPlain;

// Checks the designer voices from the generated patch up to a whole preset. The first tests
// compare generated voices with literal numbers; the later ones load voices into a processor and
// read its parameters back, using the generator itself as the reference, so they rely on the first
// tests for the actual values. Two helpers carry those checks: one compares a layer's parameters
// with a voice, the other a filter channel with given settings. The processor tests also cover the
// undo history, the type remembered when a designer is switched on, and layer numbers outside the
// valid range.
TEST (DarkSynthPresets, SineSawPatchInItsFirstVariant)
{
    const auto s = DarkSynthPresets::voice (0, 0);
    EXPECT_TRUE (s.enabled);
    EXPECT_FLOAT_EQ (s.motionRate, 0.009f);
    EXPECT_FLOAT_EQ (s.motionDepth, 0.09f);

    struct Osc { int shape, bank, octave; float level, fine, pan, position, width, warp; };
    // Per oscillator, width grows by 0.08 and warp by 0.055. Position grows by 0.22 and wraps by
    // 0.66: the fourth would be 0.16 + 0.66 = 0.82 and comes back to 0.16.
    const Osc expected[4] = {
        { 3, 0, 0, 0.65f, -2.0f, 0.0f, 0.16f, 0.22f, 0.12f },
        { 0, 1, 0, 0.2f, 2.0f, 0.0f, 0.38f, 0.30f, 0.175f },
        { 1, 2, 0, 0.12f, 0.0f, 0.0f, 0.60f, 0.38f, 0.23f },
        { 3, 3, -1, 0.32f, 0.0f, 0.0f, 0.16f, 0.46f, 0.285f },
    };
    for (int i = 0; i < 4; ++i)
    {
        const auto& o = s.oscillators[i];
        const auto& e = expected[i];
        EXPECT_EQ (o.shape, e.shape) << i;
        EXPECT_EQ (o.bank, e.bank) << i;
        EXPECT_EQ (o.octave, e.octave) << i;
        EXPECT_FLOAT_EQ (o.level, e.level) << i;
        EXPECT_FLOAT_EQ (o.fine, e.fine) << i;
        EXPECT_FLOAT_EQ (o.pan, e.pan) << i;
        EXPECT_NEAR (o.position, e.position, 1.0e-6f) << i;
        EXPECT_NEAR (o.width, e.width, 1.0e-6f) << i;
        EXPECT_NEAR (o.warp, e.warp, 1.0e-6f) << i;
        // Detune, ratio and tune are the same for all four oscillators of this patch, so they are
        // left out of the table.
        EXPECT_FLOAT_EQ (o.detune, 5.0f) << i;
        EXPECT_FLOAT_EQ (o.ratio, 2.0f) << i;
        EXPECT_FLOAT_EQ (o.tune, 0.0f) << i;
    }
}

TEST (DarkSynthPresets, BrightnessBanksRatiosAndLevelsByPatch)
{
    struct Case
    {
        int patch, variant;
        bool bright;
        float detune, depth, rate;
        int banks[4];
        float ratio1, ratioOthers, level4;
        int shape1;
    };
    // With h = patch + variant, the rate is 0.009 + 0.006 * (h mod 5): patch 15 in variant 2 has h
    // = 17, step 2 and 0.021. Bright patches widen with the variant, detune by 3 and depth by 0.05
    // a step, so variant 2 gives 15 and 0.28; the others stay at 5 and 0.09. Banks count up from
    // patch mod 6 and wrap after 5, whatever the variant. Patch 12 is the exception, with
    // oscillator 1 on bank 4 instead of 0.
    const Case cases[] = {
        // h = 17: rate step 2; banks of patch 15 start 3, 4.
        { 15, 2, true, 15.0f, 0.28f, 0.021f, { 3, 4, 5, 0 }, 2.0f, 2.0f, 0.18f, 4 },
        // Past the table: patch 15's shapes and banks, still bright, ratios by the number given.
        { 20, 0, true, 9.0f, 0.18f, 0.009f, { 3, 4, 5, 0 }, 2.0f, 2.0f, 0.18f, 4 },
        { 13, 0, true, 9.0f, 0.18f, 0.027f, { 1, 2, 3, 4 }, 1.4142f, 3.03f, 0.18f, 9 },
        { 12, 1, true, 12.0f, 0.23f, 0.027f, { 4, 1, 2, 3 }, 2.0f, 2.0f, 0.18f, 4 },
        { 11, 0, false, 5.0f, 0.09f, 0.015f, { 5, 0, 1, 2 }, 2.5f, 2.0f, 0.18f, 6 },
        { 9, 1, false, 5.0f, 0.09f, 0.009f, { 3, 4, 5, 0 }, 2.0f, 3.0f, 0.18f, 9 },
        { 8, 0, false, 5.0f, 0.09f, 0.027f, { 2, 3, 4, 5 }, 2.0f, 2.0f, 0.32f, 8 },
        { 14, 0, true, 9.0f, 0.18f, 0.033f, { 2, 3, 4, 5 }, 2.0f, 2.0f, 0.32f, 8 },
        { 4, 0, true, 9.0f, 0.18f, 0.033f, { 4, 5, 0, 1 }, 2.0f, 2.0f, 0.18f, 0 },
        { 6, 0, false, 5.0f, 0.09f, 0.015f, { 0, 1, 2, 3 }, 2.0f, 2.0f, 0.18f, 0 },
        { 2, 0, false, 5.0f, 0.09f, 0.021f, { 2, 3, 4, 5 }, 2.0f, 2.0f, 0.32f, 1 },
        // Below the table: patch 0's tables, oscillator 4 raised as for patches under 3.
        { -4, 0, false, 5.0f, 0.09f, 0.009f, { 0, 1, 2, 3 }, 2.0f, 2.0f, 0.32f, 3 },
    };
    for (const auto& c : cases)
    {
        const auto s = DarkSynthPresets::voice (c.patch, c.variant);
        const auto& o = s.oscillators;
        EXPECT_FLOAT_EQ (o[0].detune, c.detune) << c.patch;
        EXPECT_FLOAT_EQ (s.motionDepth, c.depth) << c.patch;
        EXPECT_NEAR (s.motionRate, c.rate, 1.0e-6f) << c.patch;
        // Brightness also decides the stereo spread: the first two oscillators move apart in pan
        // and fine tuning by equal and opposite amounts, while in a dark patch both stay in the
        // centre and only the fine tuning differs.
        EXPECT_FLOAT_EQ (o[0].pan, c.bright ? -0.6f : 0.0f) << c.patch;
        EXPECT_FLOAT_EQ (o[1].pan, c.bright ? 0.6f : 0.0f) << c.patch;
        EXPECT_FLOAT_EQ (o[0].fine, c.bright ? -6.0f : -2.0f) << c.patch;
        EXPECT_FLOAT_EQ (o[1].fine, c.bright ? 6.0f : 2.0f) << c.patch;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (o[i].bank, c.banks[i]) << c.patch << " osc " << i;
        EXPECT_FLOAT_EQ (o[0].ratio, c.ratio1) << c.patch;
        for (int i = 1; i < 4; ++i)
            EXPECT_FLOAT_EQ (o[i].ratio, c.ratioOthers) << c.patch;
        EXPECT_FLOAT_EQ (o[3].level, c.level4) << c.patch;
        EXPECT_EQ (o[0].shape, c.shape1) << c.patch;
    }

    // The 15th patch in its third variant: positions from h = 17.
    const auto s = DarkSynthPresets::voice (15, 2);
    // Each position is 0.16 + 0.11 * ((h + 2 * i) mod 6). For h = 17 the steps are 5, 1, 3 and 5,
    // which gives 0.71, 0.27, 0.49 and 0.71.
    EXPECT_NEAR (s.oscillators[0].position, 0.71f, 1.0e-6f);
    EXPECT_NEAR (s.oscillators[1].position, 0.27f, 1.0e-6f);
    EXPECT_NEAR (s.oscillators[2].position, 0.49f, 1.0e-6f);
    EXPECT_NEAR (s.oscillators[3].position, 0.71f, 1.0e-6f);
}

TEST (DarkSynthPresets, PresetNamesAndCaptions)
{
    EXPECT_STREQ (DarkSynthPresets::eastNames[0], "Sublevel Reactor");
    EXPECT_STREQ (DarkSynthPresets::eastNames[23], "Last Analog Light");
    EXPECT_STREQ (DarkSynthPresets::westNames[0], "Folded Undertow");
    EXPECT_STREQ (DarkSynthPresets::westNames[9], "Pelgra Moon");
    EXPECT_STREQ (DarkSynthPresets::westNames[23], "Deep Space Carrier");
    EXPECT_STREQ (DarkSynthPresets::eastCaptions[6], "Oscillator plucks / Euclidean space / heavy bass anchor");
    EXPECT_STREQ (DarkSynthPresets::westCaptions[7], "Spectral tables / shifting low chords / distant carriers");
}

namespace
{
// Every designer parameter of one layer, against the voice it should hold.
void expectLayerHolds (OrvelProcessor& processor, int layer, int patch, int variant)
{
    // The expected voice comes from the generator, so this shows that the voice reached the
    // parameters, not that its numbers are right.
    const auto s = DarkSynthPresets::voice (patch, variant);
    for (int n = 0; n < SynthDesigner::numOscillators; ++n)
    {
        const auto* ids = SynthDesigner::oscIds[layer][n];
        const auto& o = s.oscillators[n];
        // The order has to match the field order of oscIds, because the loop below pairs the two
        // by index. Whole-number fields are cast since parameters are read back as floats.
        const float expected[SynthDesigner::numOscFields] = {
            (float) o.bank, o.position, o.level, (float) o.octave, o.tune, o.fine,
            o.pan, (float) o.shape, o.width, o.ratio, o.warp, o.detune,
        };
        for (int f = 0; f < SynthDesigner::numOscFields; ++f)
            EXPECT_NEAR (plainValue (processor, ids[f]), expected[f], 1.0e-4f)
                << ids[f] << " for layer " << layer << " patch " << patch << " variant " << variant;
    }
    EXPECT_NEAR (plainValue (processor, SynthDesigner::motionIds[layer][0]), s.motionRate, 1.0e-6f);
    EXPECT_NEAR (plainValue (processor, SynthDesigner::motionIds[layer][1]), s.motionDepth, 1.0e-6f);
    // Row 1 of designPreviousIds names the parameter that selects what the layer plays, and it
    // must now hold the layer's designer value.
    EXPECT_EQ ((int) plainValue (processor, OrvelProcessor::designPreviousIds[1][layer]), SynthDesigner::designerValues[layer])
        << "layer " << layer << " plays its designer";
}

// The channel is a filter index, not a layer number: the callers pair layer 3 with channel 6 and
// layer 4 with channel 3. The fifth parameter of a channel has to read 1 after a load. The cutoff
// tolerance is relative, so 1400 may be off by 0.14.
void expectFilter (OrvelProcessor& processor, int channel, float mode, float cutoff, float resonance, float drive)
{
    const auto* ids = OrvelProcessor::voiceFilterIds[channel];
    EXPECT_FLOAT_EQ (plainValue (processor, ids[0]), mode) << ids[0];
    EXPECT_NEAR (plainValue (processor, ids[1]), cutoff, cutoff * 1.0e-4f) << ids[1];
    EXPECT_NEAR (plainValue (processor, ids[2]), resonance, 1.0e-6f) << ids[2];
    EXPECT_NEAR (plainValue (processor, ids[3]), drive, 1.0e-5f) << ids[3];
    EXPECT_FLOAT_EQ (plainValue (processor, ids[4]), 1.0f) << ids[4];
}
}

TEST (DarkSynthPresets, OneLayerVoiceIsOneUndoStepWithItsChannelFilter)
{
    OrvelProcessor processor;
    setPlain (processor, "padType", 3.0f);
    // Taken after padType is set, so undoing the loads has to bring back 3 and not the parameter's
    // default.
    const auto before = processor.editState();
    const size_t steps = processor.undoStack.size();

    processor.applyDesignerVoice (2, 11, 1);
    expectLayerHolds (processor, 2, 11, 1);
    // Patch 11 has its own cutoff of 1400, which the variant does not move. Patches from 8 up
    // expect the milder resonance and drive, 0.12 and 1.5.
    expectFilter (processor, 2, 1.0f, 1400.0f, 0.12f, 1.5f);
    EXPECT_FLOAT_EQ (plainValue (processor, "designPadPrevious"), 3.0f);
    ASSERT_EQ (processor.undoStack.size(), steps + 1);
    EXPECT_EQ (processor.undoStack.back().label, juce::String ("Load synth voice"));

    processor.applyDesignerVoice (3, 5, 2);
    expectLayerHolds (processor, 3, 5, 2);
    // The bass layer keeps mode 2 and 420 whatever the patch. Patch 5 is below 8, so it gets the
    // stronger resonance and drive.
    expectFilter (processor, 6, 2.0f, 420.0f, 0.22f, 3.0f);
    processor.applyDesignerVoice (4, 9, 2);
    // The general cutoff is 950 + 170 * variant, so variant 2 adds 340 and gives 1290.
    expectFilter (processor, 3, 1.0f, 950.0f + 340.0f, 0.12f, 1.5f);

    // One undo for each of the three loads above; a load that recorded more than one step would
    // leave the sound short of the snapshot.
    processor.undo();
    processor.undo();
    processor.undo();
    EXPECT_TRUE (OrvelProcessor::sameSound (processor.editState(), before));

    // Outside the six layers nothing happens and nothing is recorded.
    for (int layer : { -1, 6 })
        processor.applyDesignerVoice (layer, 3, 0);
    EXPECT_TRUE (OrvelProcessor::sameSound (processor.editState(), before));
    EXPECT_TRUE (processor.undoStack.empty() || processor.undoStack.size() == steps);
}

TEST (DarkSynthPresets, DesignerSwitchRemembersTheTypeBefore)
{
    OrvelProcessor processor;
    // Off with nothing remembered: the remembered type's default.
    setPlain (processor, "textureTypeB", 12.0f);
    // Layer 5 is on type 12 here, not on its designer, and switching off still writes the default
    // 0.
    processor.enableDesigner (5, false);
    EXPECT_FLOAT_EQ (plainValue (processor, "textureTypeB"), 0.0f);

    setPlain (processor, "instrument", 6.0f);
    processor.enableDesigner (1, true);
    EXPECT_FLOAT_EQ (plainValue (processor, "instrument"), 17.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "designAsterPrevious"), 6.0f);
    // Already on: the remembered type stays.
    processor.enableDesigner (1, true);
    // Storing the current type again would save 17, the designer's own value, and switching off
    // could then no longer return to 6.
    EXPECT_FLOAT_EQ (plainValue (processor, "designAsterPrevious"), 6.0f);
    processor.enableDesigner (1, false);
    EXPECT_FLOAT_EQ (plainValue (processor, "instrument"), 6.0f);

    // Layer 0 is switched by an on/off parameter and not by a type number, so there is no earlier
    // type to check.
    processor.enableDesigner (0, true);
    EXPECT_FLOAT_EQ (plainValue (processor, "grainSynthOn"), 1.0f);
    processor.enableDesigner (0, false);
    EXPECT_FLOAT_EQ (plainValue (processor, "grainSynthOn"), 0.0f);

    const auto before = processor.editState();
    processor.enableDesigner (6, true);
    processor.enableDesigner (-1, false);
    EXPECT_TRUE (OrvelProcessor::sameSound (processor.editState(), before));
}

TEST (DarkSynthPresets, SixLayerDressingFollowsThePresetIndexAndPatch)
{
    struct Load { int layer, patch; };
    struct Case
    {
        int presetIndex, patch, variant;
        // The order is bass, pad, layer 1, atmosphere A, atmosphere B, grains. The filter checks
        // below pick entries by position, so a new row has to keep it.
        Load loads[6];
        float grainSynth, orbAttack, orbRelease, route0Source, route5Destination;
    };
    // A number e is the low four bits of the patch, or of the preset index when the patch is -1;
    // below 8 it is East, otherwise West. The variant is (index / 8) mod 3. Index 90 without a
    // patch gives e = 10, so West: bass 14 as e is even, pad (10 AND 3) + 12 = 14 and layer 1 on
    // patch 10. 90 / 8 is 11, so the variant is 2. The grain synth is on in the rows whose index
    // divides by 3.
    const Case cases[] = {
        // East: bass e mod 3, pad e mod 3 + 3, the fixed atmosphere and grain patches.
        { 57, 0, 1, { { 3, 0 }, { 2, 3 }, { 1, 0 }, { 4, 7 }, { 5, 4 }, { 0, 7 } }, 1.0f, 55.0f, 3.5f, 0.0f, 51.0f },
        { 55, -1, 0, { { 3, 1 }, { 2, 4 }, { 1, 7 }, { 4, 7 }, { 5, 4 }, { 0, 7 } }, 0.0f, 55.0f, 3.5f, 3.0f, 51.0f },
        { 34, -1, 1, { { 3, 2 }, { 2, 5 }, { 1, 2 }, { 4, 7 }, { 5, 4 }, { 0, 7 } }, 0.0f, 55.0f, 3.5f, 0.0f, 78.0f },
        { 6, 22, 0, { { 3, 0 }, { 2, 3 }, { 1, 6 }, { 4, 7 }, { 5, 4 }, { 0, 7 } }, 1.0f, 8.0f, 1.4f, 0.0f, 51.0f },
        // West: bass 8 or 14 by parity, pad (e AND 3) + 12.
        { 90, -1, 2, { { 3, 14 }, { 2, 14 }, { 1, 10 }, { 4, 15 }, { 5, 12 }, { 0, 10 } }, 1.0f, 8.0f, 1.4f, 0.0f, 51.0f },
        { 104, 15, 1, { { 3, 8 }, { 2, 15 }, { 1, 15 }, { 4, 15 }, { 5, 12 }, { 0, 10 } }, 0.0f, 55.0f, 3.5f, 0.0f, 51.0f },
        { 40, 9, 2, { { 3, 8 }, { 2, 13 }, { 1, 9 }, { 4, 15 }, { 5, 12 }, { 0, 10 } }, 0.0f, 55.0f, 3.5f, 0.0f, 72.0f },
        // A negative index still lands on a patch (13) and a variant (0).
        { -3, -1, 0, { { 3, 8 }, { 2, 13 }, { 1, 13 }, { 4, 15 }, { 5, 12 }, { 0, 10 } }, 1.0f, 55.0f, 3.5f, 0.0f, 72.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "preset index " << c.presetIndex << " patch " << c.patch);
        OrvelProcessor processor;
        // Set away from the values expected later, so that remembering the pad type and resetting
        // the glide to 0 both show.
        setPlain (processor, "padType", 4.0f);
        setPlain (processor, "bassGlide", 120.0f);
        {
            // The inner scope ends the edit before the undo stack is counted. A count of 1 also
            // shows that the layer loads inside add no steps of their own.
            const OrvelProcessor::ScopedEdit edit (processor, "Load preset");
            processor.applyDarkSynthPatch (c.presetIndex, c.patch);
        }
        ASSERT_EQ (processor.undoStack.size(), 1u) << "the caller's edit records it once";

        for (const auto& load : c.loads)
            if (load.layer != 0 || c.grainSynth > 0.5f)
                expectLayerHolds (processor, load.layer, load.patch, c.variant);
        EXPECT_FLOAT_EQ (plainValue (processor, "grainSynthOn"), c.grainSynth);
        EXPECT_FLOAT_EQ (plainValue (processor, "designPadPrevious"), 4.0f);

        const float variantCutoff = 950.0f + 170.0f * (float) c.variant;
        // Patches 6 and 11 keep 1400 in every variant; the rest follow the variant, so variant 1
        // gives 1120.
        const auto cutoff = [&] (int patch) { return patch == 6 || patch == 11 ? 1400.0f : variantCutoff; };
        expectFilter (processor, 6, 2.0f, 420.0f, c.loads[0].patch < 8 ? 0.22f : 0.12f, c.loads[0].patch < 8 ? 3.0f : 1.5f);
        EXPECT_NEAR (plainValue (processor, "padFilterCutoff"), cutoff (c.loads[1].patch), 0.2f);
        EXPECT_NEAR (plainValue (processor, "asterFilterCutoff"), cutoff (c.loads[2].patch), 0.2f);
        // Atmosphere B loads after A and sets their shared channel.
        EXPECT_NEAR (plainValue (processor, "textureFilterCutoff"), cutoff (c.loads[4].patch), 0.2f);
        EXPECT_NEAR (plainValue (processor, "grainFilterCutoff"), cutoff (c.loads[5].patch), 0.2f);

        // One low and high note for each of the seven ranges, the same for every preset. The first
        // field of each range must read 1.
        const int lows[7] = { 36, 36, 36, 24, 24, 36, 24 }, highs[7] = { 67, 67, 60, 48, 55, 67, 60 };
        for (int g = 0; g < 7; ++g)
        {
            EXPECT_FLOAT_EQ (plainValue (processor, SynthDesigner::rangeIds[g][0]), 1.0f);
            EXPECT_FLOAT_EQ (plainValue (processor, SynthDesigner::rangeIds[g][1]), (float) lows[g]);
            EXPECT_FLOAT_EQ (plainValue (processor, SynthDesigner::rangeIds[g][2]), (float) highs[g]);
        }

        struct Value { const char* id; float value; };
        const Value values[] = {
            { "bassLevel", 0.28f }, { "padVolume", 0.42f }, { "grainVolume", 0.22f }, { "orbVolume", 0.52f },
            { "textureVolume", 0.16f }, { "shimmer", 0.0f }, { "lowpass", 3600.0f },
            { "padAttack", (float) c.variant + 2.0f }, { "padRelease", (float) c.variant + 5.0f },
            { "orbAttack", c.orbAttack }, { "orbRelease", c.orbRelease },
            { "bassAttack", 70.0f }, { "bassRelease", 700.0f },
            { "harmonyTension", 0.3f }, { "bassGlide", 0.0f }, { "harmonyGlide", 0.0f },
        };
        // The tolerance scales with the value, and the small constant keeps it above zero for
        // entries that expect 0.
        for (const auto& v : values)
            EXPECT_NEAR (plainValue (processor, v.id), v.value, std::abs (v.value) * 1.0e-5f + 1.0e-6f) << v.id;

        // Each row holds fields 0 to 2 of one route: source, destination and amount. Only the
        // source of route 0 and the destination of route 5 depend on the case. Field 3 is checked
        // apart, since it must be 1 on all six.
        const float routes[6][3] = {
            { c.route0Source, 40.0f, 0.2f }, { 4.0f, 45.0f, 0.09f }, { 5.0f, 41.0f, 0.12f },
            { 6.0f, 63.0f, 0.15f }, { 7.0f, 55.0f, 0.16f }, { 8.0f, c.route5Destination, 0.12f },
        };
        for (int r = 0; r < 6; ++r)
        {
            for (int f = 0; f < 3; ++f)
                EXPECT_NEAR (plainValue (processor, OrvelProcessor::indexedId ("response", r, f)), routes[r][f], 1.0e-6f)
                    << "route " << r << " field " << f;
            EXPECT_FLOAT_EQ (plainValue (processor, OrvelProcessor::indexedId ("response", r, 3)), 1.0f);
        }
    }
}
