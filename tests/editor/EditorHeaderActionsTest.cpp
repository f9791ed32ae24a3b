// The header's actions clicked in a real window: UNDO and REDO walk the history and follow it
// with their enabled states, PLAY toggles the transport as one step.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "WindowDriver.h"
#include "core/OrvelProcessor.h"
#include "editor/OrvelEditor.h"

namespace
{
// Puts a real editor in a desktop window so that clicks travel through the window to the header's
// buttons and on to the processor; the tests then read the processor's parameters, undo stack and
// take flags. The members are built top to bottom: the temporary home stands before the processor
// is made, and the processor exists before it creates its editor.
struct HeaderScene
{
    HeaderScene()
    {
        window.top.addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 0);
    }

    // The editor leaves the window before it is deleted, and is deleted while the processor it was
    // made from still lives. The flag goes down before that, since a test may stop halfway with a
    // take still marked as running.
    ~HeaderScene()
    {
        window.top.removeChildComponent (editor.get());
        processor.takeRecording = false;
        editor.reset();
    }

    void setTempo (float bpm)
    {
        auto* tempo = processor.parameterTable.parameter ("tempo");
        tempo->beginChangeGesture();
        tempo->setValueNotifyingHost (tempo->convertTo0to1 (bpm));
        tempo->endChangeGesture();
    }

    float value (const char* id) { return testing_support::plainValue (processor, id); }

    testing_support::ScopedTemporaryHome home;
    window_driver::Window window { 1260, 800 };
    OrvelProcessor processor;
    std::unique_ptr<OrvelEditor> editor { static_cast<OrvelEditor*> (processor.createEditor()) };
};
}

TEST (EditorHeaderActions, UndoRedoAndPlay)
{
    HeaderScene scene;
    REQUIRE_WINDOW (scene);
    auto& e = *scene.editor;
    e.updateState();
    scene.setTempo (100.0f);
    scene.setTempo (120.0f);
    e.updateState();

    struct Step
    {
        juce::Button* button;
        float tempo;
        bool undoEnabled, redoEnabled;
    };
    // Each row starts from the state the row before left. The history runs 72, 100, 120, so two
    // undos reach its start and two redos its end, where one of the two buttons is disabled.
    const Step steps[] {
        { &e.undoButton, 100.0f, true, true },
        { &e.undoButton, 72.0f, false, true },   // back to the default tempo, nothing left to undo
        { &e.redoButton, 100.0f, true, true },
        { &e.redoButton, 120.0f, true, false },
    };
    for (auto& step : steps)
    {
        ASSERT_TRUE (step.button->isEnabled());
        scene.window.click (*step.button);
        EXPECT_NEAR (scene.value ("tempo"), step.tempo, 0.01f);
        EXPECT_EQ (e.undoButton.isEnabled(), step.undoEnabled) << step.tempo;
        EXPECT_EQ (e.redoButton.isEnabled(), step.redoEnabled) << step.tempo;
    }

    // PLAY: one undo step each way, the button following at once.
    const auto before = scene.processor.undoStack.size();
    scene.window.click (e.playButton);
    EXPECT_EQ (scene.value ("playing"), 1.0f);
    EXPECT_EQ (e.playButton.getButtonText(), "PAUSE");
    scene.window.click (e.playButton);
    EXPECT_EQ (scene.value ("playing"), 0.0f);
    EXPECT_EQ (e.playButton.getButtonText(), "PLAY");
    EXPECT_EQ (scene.processor.undoStack.size(), before + 2);
}

TEST (EditorHeaderActions, RecordStartsThenQueuesTheStopOnce)
{
    HeaderScene scene;
    REQUIRE_WINDOW (scene);
    auto& e = *scene.editor;
    auto& p = scene.processor;

    // No prepared device: the take cannot start; the message lasts 90 ticks of the timer.
    scene.window.click (e.recordButton);
    EXPECT_EQ (e.transientMessage, "Recording unavailable. Check the audio device and current take.");
    // A bound and not 90 itself: the click goes through a live window, where the timer may already
    // have counted down. Up to nine ticks may pass.
    EXPECT_GT (e.transientCountdown, 80);
    EXPECT_FALSE (p.takeRecording.load());

    p.prepareToPlay (48000.0, 480);
    scene.window.click (e.recordButton);
    EXPECT_EQ (e.transientMessage, "Recording mix + eight stems");
    EXPECT_TRUE (p.takeRecording.load());
    EXPECT_FALSE (p.takeStopQueued.load());

    // Nothing processes audio here, so the stop stays queued and no frame is counted. The second
    // press meets the same state and must neither cancel the stop nor start another take.
    for (int press = 0; press < 2; ++press)
    {
        scene.window.click (e.recordButton);
        EXPECT_EQ (e.transientMessage, "Finishing the take and its tail");
        EXPECT_TRUE (p.takeStopQueued.load());
        EXPECT_TRUE (p.takeRecording.load());
        EXPECT_EQ (p.takeFrames.load(), 0u);
    }
    p.clearTake();
}

TEST (EditorHeaderActions, DiceAndInitAreUndoableSteps)
{
    HeaderScene scene;
    REQUIRE_WINDOW (scene);
    auto& e = *scene.editor;
    auto& p = scene.processor;

    const auto steps = p.undoStack.size();
    scene.window.click (e.diceButton);
    EXPECT_TRUE (e.surface.statusMessage.startsWith ("Full ambient patch: ")) << e.surface.statusMessage;
    EXPECT_EQ (p.undoStack.size(), steps + 1);
    EXPECT_TRUE (e.undoButton.isEnabled());

    // INIT over a pending audition keeps it first.
    p.beginPreview();
    scene.setTempo (133.0f);
    scene.window.click (e.initButton);
    // With steps at 0, the dice roll is entry 0, the kept audition entry 1 and the preset load
    // entry 2. The tempo change made during the audition gets no entry of its own.
    ASSERT_EQ (p.undoStack.size(), steps + 3);
    EXPECT_EQ (p.undoStack[steps + 1].label, "Preview");
    EXPECT_EQ (p.undoStack[steps + 2].label, "Load preset");
    EXPECT_EQ (p.preset.load(), 56);
    EXPECT_EQ (p.previewBase, nullptr);
}
