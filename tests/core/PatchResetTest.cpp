// The patch reset and the ambient scenes that presets and rolled patches build on.
#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "TestSupport.h"

namespace
{
using testing_support::plainValue;
using testing_support::setPlain;

// Returns the index shared by sceneControls, sceneA and sceneB, or -1 for an id that no scene
// holds. Callers must check for -1 before indexing. The match is exact.
int sceneSlot (const char* id)
{
    for (int i = 0; i < OrvelProcessor::numSceneControls; ++i)
        if (juce::String (OrvelProcessor::sceneControls[i]) == id)
            return i;
    return -1;
}
}

// The reset itself honours no lock or preference: lockSound and reducedMotion go back to their
// defaults like the rest, so a caller that wants them kept must restore them afterwards. What
// stays is state outside the parameters: MIDI mappings, the sample and the preset number.
TEST (PatchReset, DefaultsEverythingButKeepsMapSampleAndPreset)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    for (auto* id : { "tempo", "lockSound", "reducedMotion", "drumStep2_7", "playing", "sceneOn" })
        EditTesting::parameter (processor, id).setValueNotifyingHost (0.83f);
    processor.captureScene (0);
    processor.captureScene (1);
    AsterismEngine::Outline triangle;
    triangle.points[0] = { 0.0f, 0.8f };
    triangle.points[1] = { -0.7f, -0.4f };
    triangle.points[2] = { 0.7f, -0.4f };
    triangle.count = 3;
    ASSERT_TRUE (processor.setCollisionOutline (triangle));
    // Slot 2 gets a mapping, a value and a pickup flag because the reset treats them differently:
    // the mapping stays, the last value returns to -1 and the flag is cleared.
    processor.midiMappings[2] = 257;
    processor.midiValues[2] = 90;
    processor.midiPickup[2] = true;
    processor.sceneOverrideMask = 5;
    processor.sceneTakenMask = 3;
    processor.preset = 12;
    const auto sample = processor.currentSample();

    processor.resetPatch();

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            EXPECT_FLOAT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->paramID;
    EXPECT_FALSE (processor.hasSceneA.load());
    EXPECT_FALSE (processor.hasSceneB.load());
    EXPECT_EQ (processor.customOutline.count, 0);
    EXPECT_EQ (processor.customOutline.points[1][0], 0.0f);
    EXPECT_EQ (processor.midiMappings[2].load(), 257);
    EXPECT_EQ (processor.midiValues[2].load(), -1);
    EXPECT_FALSE (processor.midiPickup[2].load());
    EXPECT_EQ (processor.sceneOverrideMask.load(), 0u);
    EXPECT_EQ (processor.sceneTakenMask.load(), 0u);
    EXPECT_EQ (processor.preset.load(), 12);
    // Pointer comparison: the sample must be the same object, not an equal copy.
    EXPECT_EQ (processor.currentSample(), sample);
}

// The reset writes without gestures and opens no edit: only the caller's edit records it.
TEST (PatchReset, RecordsNothingOfItsOwn)
{
    OrvelProcessor processor;
    setPlain (processor, "tempo", 90.0f);
    processor.resetPatch();
    EXPECT_TRUE (processor.undoStack.empty());

    // Set again, since the reset above put the tempo back and a second one would have nothing to
    // change.
    setPlain (processor, "tempo", 90.0f);
    {
        const OrvelProcessor::ScopedEdit edit (processor, "Load preset");
        processor.resetPatch();
    }
    ASSERT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (processor.undoStack.back().label, "Load preset");
}

// Scene A is the patch as it stands and scene B the same with up to five controls raised, each
// capped at 1.0.
TEST (AmbientScenes, SceneBOpensFiveControlsAndTheParametersStay)
{
    OrvelProcessor processor;
    setPlain (processor, "position", 0.95f);     // already near the top: B holds 1.0, not 1.05
    setPlain (processor, "padBrightness", 0.3f);
    setPlain (processor, "textureBlend", 0.2f);
    setPlain (processor, "reverb", 1.0f);        // at the top: B does not differ here
    setPlain (processor, "brightness", 0.4f);
    setPlain (processor, "sceneOn", 1.0f);       // the morph was on before
    const auto before = processor.editState().parameterValues;

    {
        const OrvelProcessor::ScopedEdit edit (processor, "Load preset");
        processor.makeAmbientScenes();
    }

    ASSERT_TRUE (processor.hasSceneA.load());
    ASSERT_TRUE (processor.hasSceneB.load());
    EXPECT_EQ (plainValue (processor, "sceneOn"), 0.0f);
    ASSERT_EQ (processor.undoStack.size(), 1u) << "the captures and the recall are part of the caller's step";

    struct Raised { const char* id; float a, b; };
    // The steps up are 0.08 for padBrightness, 0.16 for textureBlend and 0.06 for brightness;
    // position would pass the top and stops there.
    const Raised raised[] = {
        { "position", 0.95f, 1.0f }, { "padBrightness", 0.3f, 0.38f }, { "textureBlend", 0.2f, 0.36f },
        { "reverb", 1.0f, 1.0f }, { "brightness", 0.4f, 0.46f },
    };
    int differing = 0;
    // Compared exactly over the full slot range, so an unlisted control that drifts raises the
    // count. Four of the five differ, since reverb was at 1.0 already.
    for (int i = 0; i < OrvelProcessor::numSceneControls; ++i)
        differing += processor.sceneA[i] != processor.sceneB[i] ? 1 : 0;
    EXPECT_EQ (differing, 4);
    for (const auto& r : raised)
    {
        const int slot = sceneSlot (r.id);
        ASSERT_GE (slot, 0) << r.id;
        EXPECT_NEAR (processor.sceneA[slot], r.a, 1.0e-6f) << r.id;
        EXPECT_NEAR (processor.sceneB[slot], r.b, 1.0e-6f) << r.id;
    }

    // The parameters are the patch as it was, but for the morph switch.
    const auto after = processor.editState().parameterValues;
    // The morph switch is left out because it went from 1 to 0; the rest must be back where they
    // were once both scenes are taken.
    const int sceneOn = EditTesting::parameter (processor, "sceneOn").getParameterIndex();
    for (size_t i = 0; i < before.size(); ++i)
        if ((int) i != sceneOn)
            EXPECT_NEAR (after[i], before[i], 1.0e-6f) << processor.getParameters()[(int) i]->getName (64);
}
