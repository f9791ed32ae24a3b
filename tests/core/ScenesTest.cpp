// Scenes A and B: the morph the callback plays, controls taken out of it, capture and recall.
#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "TestSupport.h"

#include <thread>

namespace
{
using testing_support::renderBlocks;
using testing_support::setPlain;

void setNormalised (OrvelProcessor& processor, const char* id, float value)
{
    EditTesting::parameter (processor, id).setValueNotifyingHost (value);
}

// Every scene control at a distinct position, different for the two scenes.
void setSceneControls (OrvelProcessor& processor, float offset)
{
    for (int i = 0; i < OrvelProcessor::numSceneControls; ++i)
        setNormalised (processor, OrvelProcessor::sceneControls[i], std::fmod (offset + 0.37f * (float) i, 1.0f));
}

struct MorphingProcessor
{
    OrvelProcessor processor;
    std::vector<float> a, b; // what the scenes stored, in the controls' own units

    MorphingProcessor()
    {
        processor.prepareToPlay (48000.0, 64);
        setSceneControls (processor, 0.1f);
        processor.captureScene (0);
        setSceneControls (processor, 0.6f);
        processor.captureScene (1);
        a.assign (std::begin (processor.sceneA), std::end (processor.sceneA));
        b.assign (std::begin (processor.sceneB), std::end (processor.sceneB));
        setPlain (processor, "sceneOn", 1.0f);
    }

    void block() { renderBlocks (processor, 64, 1); }

    float effective (const char* id) { return processor.effectiveValue (id); }
    float raw (const char* id) { return processor.rawValue (id); }

    static int slot (const char* id)
    {
        for (int i = 0; i < OrvelProcessor::numSceneControls; ++i)
            if (juce::String (OrvelProcessor::sceneControls[i]) == id)
                return i;
        return -1;
    }

    float morphed (const char* id, float morph)
    {
        const int i = slot (id);
        return a[(size_t) i] + (b[(size_t) i] - a[(size_t) i]) * morph;
    }
};
}

TEST (Scenes, MorphPlaysEveryControlBetweenTheTwoScenes)
{
    MorphingProcessor m;
    for (float morph : { 0.0f, 0.25f, 1.0f })
    {
        setPlain (m.processor, "sceneMorph", morph);
        m.block();
        for (int i = 0; i < OrvelProcessor::numSceneControls; ++i)
        {
            const char* id = OrvelProcessor::sceneControls[i];
            EXPECT_EQ (m.effective (id), m.morphed (id, morph)) << id << " at " << morph;
        }
    }
    // The scenes hold different values from the parameters, which are left alone.
    EXPECT_NE (m.a[0], m.b[0]);
    EXPECT_EQ (m.raw ("position"), m.b[0]);
}

TEST (Scenes, InactiveMorphPlaysTheControlsOwnValues)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        MorphingProcessor m;
        setPlain (m.processor, "sceneMorph", 0.5f);
        if (variant == 0)
            setPlain (m.processor, "sceneOn", 0.0f);
        else
            m.processor.undo(); // only scene A remains
        ASSERT_EQ (m.processor.hasSceneB.load(), variant == 0);
        setSceneControls (m.processor, 0.85f);
        m.block();
        for (int i = 0; i < OrvelProcessor::numSceneControls; ++i)
            EXPECT_EQ (m.effective (OrvelProcessor::sceneControls[i]), m.raw (OrvelProcessor::sceneControls[i]))
                << OrvelProcessor::sceneControls[i];
    }
}

// The callback's reads go through the morph: scene A with the output gain at 0 is silent
// although the gain parameter is up.
TEST (Scenes, CallbackRendersTheMorphedValues)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    setPlain (processor, "playing", 1.0f);
    setPlain (processor, "gain", 0.0f);
    processor.captureScene (0);
    setPlain (processor, "gain", 0.6f);
    processor.captureScene (1);
    setPlain (processor, "sceneOn", 1.0f);

    // Peak of the second half of a second, once the master gain has glided to its target.
    auto peakAt = [&] (float morph)
    {
        setPlain (processor, "sceneMorph", morph);
        float peak = 0.0f;
        int block = 0;
        renderBlocks (processor, 480, 100, [&] (const juce::AudioBuffer<float>& buffer)
                      {
                          if (++block > 50)
                              peak = juce::jmax (peak, buffer.getMagnitude (0, buffer.getNumSamples()));
                      });
        return peak;
    };
    const float loud = peakAt (1.0f);
    EXPECT_GT (loud, 0.01f);
    EXPECT_LT (peakAt (0.0f), loud * 1.0e-4f);
    EXPECT_GT (peakAt (0.5f), loud * 0.2f);
}

TEST (Scenes, GrabbedControlKeepsTheUsersValueUntilTheMorphMoves)
{
    MorphingProcessor m;
    setPlain (m.processor, "sceneMorph", 0.5f);
    m.block();
    m.block();

    // Grabbed from the interface: from the next block on the parameter plays.
    m.processor.takeSceneControl ("grainVolume");
    m.block();
    EXPECT_EQ (m.effective ("grainVolume"), m.raw ("grainVolume"));
    setNormalised (m.processor, "grainVolume", 0.05f);
    m.block();
    EXPECT_EQ (m.effective ("grainVolume"), m.raw ("grainVolume")) << "a still morph keeps it taken";
    EXPECT_EQ (m.effective ("padVolume"), m.morphed ("padVolume", 0.5f));

    // A control outside the 26 cannot be taken.
    m.processor.takeSceneControl ("size");
    setNormalised (m.processor, "size", 0.9f);
    m.block();
    EXPECT_EQ (m.effective ("size"), m.morphed ("size", 0.5f));

    // Moving the morph gives it back.
    setPlain (m.processor, "sceneMorph", 0.6f);
    m.block();
    EXPECT_EQ (m.effective ("grainVolume"), m.morphed ("grainVolume", 0.6f));
    EXPECT_EQ (m.processor.sceneOverrideMask.load(), 0u);

    // So does switching the morph off and on again.
    m.processor.takeSceneControl ("gravity");
    m.block();
    EXPECT_EQ (m.effective ("gravity"), m.raw ("gravity"));
    setPlain (m.processor, "sceneOn", 0.0f);
    m.block();
    setPlain (m.processor, "sceneOn", 1.0f);
    m.block();
    EXPECT_EQ (m.effective ("gravity"), m.morphed ("gravity", 0.6f));
}

TEST (Scenes, HostAutomationTakesAControlOverWithoutAGrab)
{
    MorphingProcessor m;
    setPlain (m.processor, "sceneMorph", 0.3f);
    m.block();
    m.block();
    EXPECT_EQ (m.effective ("grainVolume"), m.morphed ("grainVolume", 0.3f));

    setNormalised (m.processor, "grainVolume", 0.99f);
    m.block();
    EXPECT_EQ (m.effective ("grainVolume"), m.raw ("grainVolume"));
    EXPECT_EQ (m.processor.sceneOverrideMask.load(), 1u) << "bit 0 is grainVolume";

    // A control outside the 26 stays with the morph whatever the host does.
    setNormalised (m.processor, "size", 0.99f);
    m.block();
    EXPECT_EQ (m.effective ("size"), m.morphed ("size", 0.3f));
}

TEST (Scenes, InterfaceSeesTheMorphedValuesOfTheLastActiveBlock)
{
    MorphingProcessor m;
    setPlain (m.processor, "sceneMorph", 0.25f);
    m.block();
    const char* shown[] = { "rotation", "gravity", "bounce", "drift", "bloom", "space" };
    for (auto* id : shown)
        EXPECT_EQ (m.processor.sceneValueForUI (id), m.morphed (id, 0.25f)) << id;
    EXPECT_EQ (m.processor.sceneValueForUI ("size"), m.raw ("size"));

    // Moving the morph without a block keeps showing what was heard.
    setPlain (m.processor, "sceneMorph", 0.75f);
    EXPECT_EQ (m.processor.sceneValueForUI ("rotation"), m.morphed ("rotation", 0.25f));
    setPlain (m.processor, "sceneOn", 0.0f);
    EXPECT_EQ (m.processor.sceneValueForUI ("rotation"), m.raw ("rotation"));
}

// The audio thread plays a moving morph while the interface reads what it shows, takes controls
// over, captures a scene and writes the state: what it is shown always lies between the two
// scenes. (Run under a thread checker, this also proves the sharing free of data races.)
TEST (Scenes, InterfaceAndAudioThreadShareTheMorph)
{
    MorphingProcessor m;
    const char* shown[] = { "rotation", "gravity", "bounce", "drift", "bloom", "space" };
    m.block(); // what is shown comes from the last block that played the morph
    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        while (! done)
            m.block();
    });

    for (int round = 0; round < 300; ++round)
    {
        setPlain (m.processor, "sceneMorph", (float) (round % 11) / 10.0f);
        for (auto* id : shown)
        {
            const int i = MorphingProcessor::slot (id);
            const float value = m.processor.sceneValueForUI (id);
            EXPECT_GE (value, std::min (m.a[(size_t) i], m.b[(size_t) i])) << id;
            EXPECT_LE (value, std::max (m.a[(size_t) i], m.b[(size_t) i])) << id;
        }
        m.processor.takeSceneControl (shown[round % 6]);
        // The controls still hold scene B's values, so capturing it again keeps it.
        m.processor.captureScene (1);
        if (round % 30 == 0)
        {
            juce::MemoryBlock state;
            m.processor.getStateInformation (state);
            EXPECT_GT (state.getSize(), 0u);
        }
        std::this_thread::yield();
    }
    done = true;
    audio.join();
}

TEST (Scenes, CaptureAndRecallAreOneUndoStepEach)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    OrvelProcessor processor;

    // Recalling a scene that was never captured records nothing and changes nothing.
    processor.recallScene (1);
    EXPECT_TRUE (processor.undoStack.empty());

    setSceneControls (processor, 0.2f);
    const auto captured = processor.editState().parameterValues;
    processor.captureScene (1);
    ASSERT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (processor.undoStack.back().label, juce::String ("Capture scene"));
    EXPECT_TRUE (processor.hasSceneB.load());
    EXPECT_FALSE (processor.hasSceneA.load());

    setSceneControls (processor, 0.7f);
    setPlain (processor, "sceneOn", 1.0f);
    processor.midiValues[4] = 64; // a controller value still pending for "grainVolume"
    processor.recallScene (1);
    ASSERT_EQ (processor.undoStack.size(), 2u);
    EXPECT_EQ (processor.undoStack.back().label, juce::String ("Recall scene"));
    EXPECT_EQ (processor.rawValue ("sceneOn"), 0.0f);
    EXPECT_EQ (processor.midiValues[4].load(), -1);
    const auto recalled = processor.editState().parameterValues;
    for (int i = 0; i < OrvelProcessor::numSceneControls; ++i)
    {
        const int index = EditTesting::parameter (processor, OrvelProcessor::sceneControls[i]).getParameterIndex();
        EXPECT_NEAR (recalled[(size_t) index], captured[(size_t) index], 1.0e-6f) << OrvelProcessor::sceneControls[i];
    }

    processor.undo();
    EXPECT_EQ (processor.rawValue ("sceneOn"), 1.0f);
    processor.undo();
    EXPECT_FALSE (processor.hasSceneB.load());
}

TEST (Scenes, CaptureStoresAPendingControllerValue)
{
    OrvelProcessor processor;
    setPlain (processor, "drift", 0.9f);
    processor.midiValues[1] = 0; // "drift"'s controller at 0, not yet forwarded
    processor.captureScene (0);
    EXPECT_EQ (processor.sceneA[MorphingProcessor::slot ("drift")], 0.0f);
}
