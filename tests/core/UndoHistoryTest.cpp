// Undo and redo: snapshots, bracketing, gestures, the history limit and what a restore puts back.
#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "engine/AllocationFailure.h"

#include <functional>
#include <thread>

// Drives an OrvelProcessor through edits and reads its undoStack, redoStack, editDepth and
// modified directly. An edit opens through beginEdit() or a parameter gesture, and editDepth
// counts how deeply edits are nested. When the outermost one closes, the state before it is
// compared with the state after it, and a difference becomes one labelled step. undo() and redo()
// move steps between the two stacks and put the matching state back. Later tests call editState(),
// sameSound() and restoreEdit() on their own, and the last two make large allocations fail partway
// through an operation.
TEST (UndoHistory, GestureRecordsOneStepNamedAfterItsParameter)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    OrvelProcessor processor;
    auto& tempo = EditTesting::parameter (processor, "tempo");
    const float start = tempo.getValue();

    // Both values belong to one gesture, so the step runs from start to 0.7 and the intermediate
    // 0.2 appears in neither snapshot.
    tempo.beginChangeGesture();
    tempo.setValueNotifyingHost (0.2f);
    tempo.setValueNotifyingHost (0.7f);
    tempo.endChangeGesture();

    // An ASSERT, because back() on an empty stack is undefined behaviour.
    ASSERT_EQ (processor.undoStack.size(), 1u);
    // This reference points into undoStack, so it is read before the next gesture can change the
    // stack.
    const auto& step = processor.undoStack.back();
    EXPECT_EQ (step.label, juce::String ("Tempo"));
    // parameterValues holds one value per processor parameter, and the parameter's own index
    // selects its entry.
    const int index = tempo.getParameterIndex();
    EXPECT_FLOAT_EQ (step.before.parameterValues[(size_t) index], start);
    EXPECT_FLOAT_EQ (step.after.parameterValues[(size_t) index], 0.7f);
    EXPECT_EQ (step.before.parameterValues.size(), (size_t) processor.getParameters().size());
    EXPECT_TRUE (processor.modified);

    // A drag that ends where it started records nothing.
    tempo.beginChangeGesture();
    // The parameter already stands at 0.7, so this gesture goes 0.7, 0.1, 0.7 and its two end
    // states match.
    tempo.setValueNotifyingHost (0.1f);
    tempo.setValueNotifyingHost (0.7f);
    tempo.endChangeGesture();
    EXPECT_EQ (processor.undoStack.size(), 1u);
    // Closing must bring the depth back to 0 even when no step is recorded.
    EXPECT_EQ (processor.editDepth, 0);
}

TEST (UndoHistory, GestureOffTheMessageThreadOpensAndClosesNothing)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    OrvelProcessor processor;
    auto& tempo = EditTesting::parameter (processor, "tempo");

    // Holding an edit open at depth 1 makes a stray close visible: it would lower the depth to 0
    // and record the step too early.
    processor.beginEdit ("Load preset");
    std::thread host ([&]
    {
        tempo.beginChangeGesture();
        tempo.setValueNotifyingHost (0.9f);
        tempo.endChangeGesture();
        tempo.endChangeGesture(); // unbalanced: must not close the message thread's edit
    });
    // Joining first means the fields below are read without racing the host thread.
    host.join();
    EXPECT_EQ (processor.editDepth, 1);
    EXPECT_TRUE (processor.undoStack.empty());

    // The step exists because the host thread's 0.9 did reach the parameter while this edit was
    // open. What is ignored off the message thread is the opening and closing, not the value.
    processor.endEdit();
    ASSERT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (processor.undoStack.back().label, juce::String ("Load preset"));

    // With no edit open, the same kind of change leaves no step at all, so the count stays at 1.
    std::thread hostAlone ([&] { EditTesting::drag (processor, "tempo", 0.3f); });
    hostAlone.join();
    EXPECT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (processor.editDepth, 0);
}

TEST (UndoHistory, NestedEditsRecordOneStepWithTheOuterLabel)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    OrvelProcessor processor;

    processor.endEdit(); // unbalanced at depth 0: tolerated
    // A depth of -1 would skew the count for the edits that follow: two opens would reach 1
    // instead of 2, and the inner close would look like the outermost one.
    EXPECT_EQ (processor.editDepth, 0);

    processor.beginEdit ("Load preset");
    processor.beginEdit ("Load waveform");
    EditTesting::install (processor, 0.25f, "inner");
    EditTesting::drag (processor, "tempo", 0.9f);
    processor.endEdit();
    EXPECT_TRUE (processor.undoStack.empty()) << "an inner close records nothing";
    // A change made after the inner close but before the outer one still belongs to the outer
    // step.
    EditTesting::drag (processor, "seed", 0.5f);
    processor.endEdit();

    ASSERT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (processor.undoStack.back().label, juce::String ("Load preset"));
    EXPECT_EQ (processor.editDepth, 0);

    // One undo has to revert both tempo, changed inside the inner edit, and seed, changed after it
    // closed.
    processor.undo();
    EXPECT_NE (EditTesting::value (processor, "tempo"), 0.9f);
    EXPECT_NE (EditTesting::value (processor, "seed"), 0.5f);
}

TEST (UndoHistory, UnchangedSoundRecordsNothing)
{
    // Off the message thread nothing would be recorded anyway, and the empty history expected
    // below would prove nothing.
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    struct Case { const char* what; std::function<void (OrvelProcessor&)> change; };
    // The preset index and factory source are carried in a snapshot but do not count as a change
    // of sound, so altering them alone makes no step.
    const Case cases[] = {
        { "nothing", [] (OrvelProcessor&) {} },
        { "preset index only", [] (OrvelProcessor& p) { p.preset = 12; } },
        { "factory source only", [] (OrvelProcessor& p) { p.factorySource = 40; } },
        { "change then change back", [] (OrvelProcessor& p)
          {
              const float was = EditTesting::value (p, "tempo");
              // Both drags nest inside the open edit, so their own closes record nothing and just
              // the final value is compared with the opening one.
              EditTesting::drag (p, "tempo", 1.0f);
              EditTesting::drag (p, "tempo", was);
          } },
    };
    for (const auto& c : cases)
    {
        OrvelProcessor processor;
        processor.beginEdit ("Load preset");
        c.change (processor);
        processor.endEdit();
        EXPECT_TRUE (processor.undoStack.empty()) << c.what;
        EXPECT_FALSE (processor.modified) << c.what;
    }
}

TEST (UndoHistory, KeepsTheLatestFortyStepsAndANewEditClearsRedo)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    OrvelProcessor processor;
    processor.undo(); // empty histories: nothing happens
    processor.redo();
    EXPECT_FALSE (processor.modified);

    // The loop runs 41 times, one more than the limit, so the oldest entry, "Step 0", is dropped
    // and "Step 1" becomes the front.
    for (int i = 0; i <= 40; ++i)
    {
        processor.beginEdit ("Step " + juce::String (i));
        EditTesting::drag (processor, "tempo", (float) (i + 1) / 50.0f);
        processor.endEdit();
    }
    ASSERT_EQ (processor.undoStack.size(), 40u);
    EXPECT_EQ (processor.undoStack.front().label, juce::String ("Step 1"));
    EXPECT_EQ (processor.undoStack.back().label, juce::String ("Step 40"));

    processor.undo();
    processor.undo();
    EXPECT_EQ (processor.redoStack.size(), 2u);
    // Step i leaves tempo at (i + 1) / 50. Undoing steps 40 and 39 returns to what step 38 left,
    // which is 39 / 50 = 0.78.
    EXPECT_NEAR (EditTesting::value (processor, "tempo"), 39.0f / 50.0f, 1.0e-6f);

    EditTesting::drag (processor, "seed", 0.25f);
    EXPECT_TRUE (processor.redoStack.empty());
    // 40 steps less the 2 undone, plus the new one, gives 39.
    EXPECT_EQ (processor.undoStack.size(), 39u);
}

TEST (UndoHistory, UndoAndRedoRestoreParametersSampleOutlineAndScenes)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    OrvelProcessor processor;
    EditTesting::install (processor, 0.5f, "first.wav", 44100.0);
    processor.factorySource = -1;
    const auto first = processor.currentSample();
    const float tempoBefore = EditTesting::value (processor, "tempo");
    // Cleared by hand here and before the undo and redo below, so that a true value afterwards can
    // come only from the call being checked.
    processor.modified = false;

    processor.beginEdit ("Import waveform");
    EditTesting::install (processor, 0.75f, "second.wav");
    processor.factorySource = 7;
    processor.preset = 3;
    EditTesting::drag (processor, "tempo", 0.9f);
    {
        // The block releases the lock before endEdit(). juce::SpinLock is not re-entrant, so
        // acquiring it again on this thread while it is held would spin forever.
        const juce::SpinLock::ScopedLockType lock (processor.sceneLock);
        processor.customOutline.count = 3;
        processor.customOutline.points[2] = { 0.5f, -0.5f };
        processor.sceneA[144] = 0.25f;
        processor.sceneB[0] = 0.75f;
        processor.hasSceneA = true;
    }
    processor.endEdit();
    ASSERT_EQ (processor.undoStack.size(), 1u);
    const auto second = processor.currentSample();

    processor.modified = false;
    processor.undo();
    EXPECT_TRUE (processor.modified);
    EXPECT_FLOAT_EQ (EditTesting::value (processor, "tempo"), tempoBefore);
    const auto restored = processor.currentSample();
    ASSERT_NE (restored, nullptr);
    EXPECT_NE (restored, first) << "the earlier audio comes back as a new install";
    EXPECT_EQ (restored->name, juce::String ("first.wav"));
    EXPECT_EQ (restored->sampleRate, 44100.0);
    EXPECT_EQ (restored->buffer.getSample (0, 10), 0.5f);
    // The installed test audio has its second channel negated, so this checks that both channels
    // come back; 63 is the last frame of 64.
    EXPECT_EQ (restored->buffer.getSample (1, 63), -0.5f);
    EXPECT_EQ (processor.customOutline.count, 0);
    // The point is restored too, although it lies beyond the restored count of 0.
    EXPECT_EQ (processor.customOutline.points[2][0], 0.0f);
    EXPECT_EQ (processor.sceneA[144], 0.0f);
    EXPECT_EQ (processor.sceneB[0], 0.0f);
    EXPECT_FALSE (processor.hasSceneA.load());
    EXPECT_EQ (processor.factorySource.load(), -1);
    // A step restores the preset index and factory source along with the sound, even though a
    // change to them alone would not have created one.
    EXPECT_EQ (processor.preset.load(), -1);
    EXPECT_TRUE (processor.undoStack.empty());
    ASSERT_EQ (processor.redoStack.size(), 1u);

    processor.modified = false;
    processor.redo();
    EXPECT_TRUE (processor.modified);
    EXPECT_FLOAT_EQ (EditTesting::value (processor, "tempo"), 0.9f);
    ASSERT_NE (processor.currentSample(), nullptr);
    EXPECT_NE (processor.currentSample(), second);
    EXPECT_EQ (processor.currentSample()->name, juce::String ("second.wav"));
    EXPECT_EQ (processor.currentSample()->buffer.getSample (0, 0), 0.75f);
    EXPECT_EQ (processor.customOutline.count, 3);
    EXPECT_EQ (processor.customOutline.points[2][1], -0.5f);
    EXPECT_EQ (processor.sceneA[144], 0.25f);
    EXPECT_EQ (processor.sceneB[0], 0.75f);
    EXPECT_TRUE (processor.hasSceneA.load());
    EXPECT_EQ (processor.factorySource.load(), 7);
    EXPECT_EQ (processor.preset.load(), 3);
    EXPECT_EQ (processor.undoStack.size(), 1u);
    EXPECT_TRUE (processor.redoStack.empty());

    // The re-installed audio reaches the audio thread through the mailbox.
    std::unique_ptr<OrvelProcessor::SampleHandoff> pending (processor.pendingSample.exchange (nullptr));
    // The exchange empties the mailbox and makes the unique_ptr the owner. The 0.75 read below is
    // the redo's audio, so the latest install is the one waiting, not the undo's 0.5.
    ASSERT_NE (pending, nullptr);
    EXPECT_EQ (pending->left.size(), 64u);
    EXPECT_EQ (pending->left[5], 0.75f);

    // A snapshot without a sample keeps the one loaded now.
    auto snapshot = processor.editState();
    snapshot.sample = nullptr;
    const auto current = processor.currentSample();
    processor.restoreEdit (snapshot);
    // Compares the pointers: the same object stays in place, rather than a copy being installed.
    EXPECT_EQ (processor.currentSample(), current);
}

TEST (UndoHistory, OutlineAndSceneDifferencesAreCompared)
{
    OrvelProcessor processor;
    const auto base = processor.editState();
    EXPECT_TRUE (OrvelProcessor::sameSound (base, base));

    struct Case { const char* what; std::function<void (OrvelProcessor::EditState&)> change; };
    // Each case alters one thing in a fresh copy of base. Scene values are compared exactly, so
    // 1e-7 counts, while parameters have a tolerance that 1e-5 exceeds. NaN needs its own case
    // because a test of the form "difference greater than a limit" is false for NaN and would call
    // the two equal.
    const Case cases[] = {
        { "corner beyond the count", [] (auto& s) { s.outline.points[63][1] = 0.1f; } },
        { "outline count", [] (auto& s) { s.outline.count = 4; } },
        { "scene A value", [] (auto& s) { s.sceneA[70] = 1.0e-7f; } },
        { "scene B NaN", [] (auto& s) { s.sceneB[0] = std::numeric_limits<float>::quiet_NaN(); } },
        { "scene flag", [] (auto& s) { s.hasSceneB = true; } },
        { "parameter by 1e-5", [] (auto& s) { s.parameterValues.back() += 1.0e-5f; } },
        { "parameter count", [] (auto& s) { s.parameterValues.pop_back(); } },
        { "sample object", [] (auto& s) { s.sample = std::make_shared<OrvelProcessor::SampleAsset>(); } },
    };
    for (const auto& c : cases)
    {
        auto changed = base;
        c.change (changed);
        EXPECT_FALSE (OrvelProcessor::sameSound (base, changed)) << c.what;
    }

    auto nearlyEqual = base;
    // Half a millionth falls within the parameter tolerance, yet is several float steps wide even
    // near 1.0, so the addition does not simply round away.
    nearlyEqual.parameterValues.back() += 5.0e-7f;
    nearlyEqual.preset = 9;
    nearlyEqual.factorySource = 5;
    EXPECT_TRUE (OrvelProcessor::sameSound (base, nearlyEqual));
}

namespace
{
// Allocations at least this large fail in the tests below: one second of audio is four times as
// large, a snapshot of the parameters is far smaller.
constexpr size_t sampleSized = 64 * 1024;
}

// Undo and redo need a copy of the step's sample; when it cannot be made, nothing changes: the
// sound, both histories, and the history's ability to record.
TEST (UndoHistory, RestoreThatCannotCopyItsSampleChangesNothing)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    OrvelProcessor processor;
    // 48000 float frames take 192000 bytes per channel, above the 65536-byte threshold, so copying
    // this sample fails. The 64-frame default would slip under it.
    EditTesting::install (processor, 0.25f, "before", 48000.0, 48000);
    const auto before = processor.editState();
    processor.beginEdit ("Import waveform");
    EditTesting::install (processor, 0.5f, "after", 48000.0, 48000);
    EditTesting::parameter (processor, "tempo").setValueNotifyingHost (0.9f);
    processor.endEdit();
    const auto after = processor.editState();
    ASSERT_EQ (processor.undoStack.size(), 1u);

    struct Case { void (OrvelProcessor::*action)(); const OrvelProcessor::EditState& from; const OrvelProcessor::EditState& to; };
    // The order matters: redo has a step to work on only because the undo case finally succeeds.
    // Each case starts from the state the previous one reached.
    for (const auto& c : { Case { &OrvelProcessor::undo, after, before }, Case { &OrvelProcessor::redo, before, after } })
    {
        const auto undoSteps = processor.undoStack.size(), redoSteps = processor.redoStack.size();
        const auto sample = processor.currentSample();
        {
            // Scoped to the throwing call, so the checks and the second attempt below can allocate
            // normally.
            const AllocationFailure failure (sampleSized);
            EXPECT_THROW ((processor.*c.action)(), std::bad_alloc);
        }
        EXPECT_FALSE (processor.restoring);
        EXPECT_EQ (processor.undoStack.size(), undoSteps);
        EXPECT_EQ (processor.redoStack.size(), redoSteps);
        EXPECT_EQ (processor.currentSample(), sample);
        EditTesting::expectSameValues (processor.editState().parameterValues, c.from.parameterValues);

        (processor.*c.action)();
        // The same call now succeeds, which shows that the failed attempt did not use up its step.
        EXPECT_EQ (processor.sampleName(), c.to.sample->name);
        EditTesting::expectSameValues (processor.editState().parameterValues, c.to.parameterValues);
    }

    EditTesting::drag (processor, "seed", 0.5f);
    EXPECT_EQ (processor.undoStack.size(), 2u) << "the history records again";
}

// An operation that fails while it opens an edit, or inside one, leaves no edit open.
TEST (UndoHistory, FailedOperationLeavesNoEditOpen)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    struct Case { const char* what; size_t failFrom; std::function<void (OrvelProcessor&)> operation; };
    // The thresholds choose where the failure lands. 1024 bytes is low enough to stop the snapshot
    // beginEdit() takes, while sampleSized lets that snapshot through and fails later, on the
    // audio made inside the open edit.
    const Case cases[] = {
        { "opening snapshot", 1024, [] (OrvelProcessor& p) { p.beginEdit ("Load preset"); } },
        { "factory source synthesis", sampleSized, [] (OrvelProcessor& p) { p.loadFactorySample (3); } },
    };
    for (const auto& c : cases)
    {
        OrvelProcessor processor;
        {
            const AllocationFailure failure (c.failFrom);
            EXPECT_THROW (c.operation (processor), std::bad_alloc) << c.what;
        }
        EXPECT_EQ (processor.editDepth, 0) << c.what;
        // If the depth had stayed at 1, this drag would count as nested and undoStack would remain
        // empty.
        EditTesting::drag (processor, "seed", 0.5f);
        EXPECT_EQ (processor.undoStack.size(), 1u) << c.what << ": the history records again";
    }
}
