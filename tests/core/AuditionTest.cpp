// Audition: a pending audition records nothing; keep makes one "Preview" step, revert goes back.
#include <gtest/gtest.h>

#include "EditTestSupport.h"

namespace
{
// Nests a sample install and a tempo drag in one outer edit, so both are parts of a single "Load
// preset". `tempo` is the normalised 0 to 1 value, not beats per minute, and `level` fills the
// left channel of the new sample.
void loadPresetLike (OrvelProcessor& processor, float tempo, float level)
{
    processor.beginEdit ("Load preset");
    EditTesting::install (processor, level, "preset source");
    EditTesting::drag (processor, "tempo", tempo);
    processor.endEdit();
}

// Copies the labels from the oldest step to the newest, so two histories can be compared with ==
// after the stacks themselves have changed.
std::vector<juce::String> labels (const std::vector<OrvelProcessor::Edit>& stack)
{
    std::vector<juce::String> result;
    for (const auto& step : stack)
        result.push_back (step.label);
    return result;
}
}

TEST (Audition, KeepRecordsTheWholeAuditionAsOnePreviewStep)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    OrvelProcessor processor;
    EditTesting::install (processor, 0.1f, "start.wav");
    EditTesting::drag (processor, "seed", 0.5f);
    processor.undo(); // leaves a redo step for the keep to clear
    ASSERT_EQ (processor.redoStack.size(), 1u);
    const float tempoBefore = EditTesting::value (processor, "tempo");
    const auto sampleBefore = processor.currentSample();
    // Cleared so that the later checks mean something: the loads must leave it false, and the keep
    // must set it.
    processor.modified = false;

    processor.beginPreview();
    EXPECT_TRUE (processor.previewing.load());
    loadPresetLike (processor, 0.1f, 0.2f);
    processor.beginPreview(); // a second start keeps the first snapshot
    loadPresetLike (processor, 0.6f, 0.3f);
    loadPresetLike (processor, 0.8f, 0.4f);
    EXPECT_TRUE (processor.undoStack.empty());
    EXPECT_FALSE (processor.modified);

    processor.redo(); // not blocked by the audition, and it does not end it
    EXPECT_TRUE (processor.previewing.load());
    ASSERT_NE (processor.previewBase, nullptr);

    processor.keepPreview();
    EXPECT_FALSE (processor.previewing.load());
    EXPECT_EQ (processor.previewBase, nullptr);
    // The stack was empty before the redo. One step is the seed drag that the redo put back, the
    // other is the Preview; the three loads add none of their own.
    ASSERT_EQ (processor.undoStack.size(), 2u);
    EXPECT_EQ (processor.undoStack.back().label, juce::String ("Preview"));
    EXPECT_TRUE (processor.redoStack.empty());
    EXPECT_TRUE (processor.modified);

    processor.undo();
    // Had the second beginPreview replaced the snapshot, this would give the first load's tempo of
    // 0.1, and the sample its level of 0.2.
    EXPECT_FLOAT_EQ (EditTesting::value (processor, "tempo"), tempoBefore);
    ASSERT_NE (processor.currentSample(), nullptr);
    EXPECT_EQ (processor.currentSample()->name, juce::String ("start.wav"));
    EXPECT_EQ (processor.currentSample()->buffer.getSample (0, 0), 0.1f);
    EXPECT_NE (processor.currentSample(), sampleBefore);
}

TEST (Audition, KeepWithoutChangeRecordsNothing)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    OrvelProcessor processor;
    processor.keepPreview(); // idle: only clears the flag
    // The flag is raised by hand with no snapshot behind it, so the keep has nothing to compare
    // with and must just lower the flag.
    processor.previewing = true;
    processor.keepPreview();
    EXPECT_FALSE (processor.previewing.load());

    processor.beginPreview();
    processor.beginEdit ("Load preset");
    processor.preset = 4; // an index alone is no change of sound
    processor.endEdit();
    processor.keepPreview();
    EXPECT_TRUE (processor.undoStack.empty());
    EXPECT_FALSE (processor.previewing.load());
    EXPECT_EQ (processor.previewBase, nullptr);
    EXPECT_FALSE (processor.modified);
}

// The interface's revert and undo during an audition are the same operation.
TEST (Audition, RevertAndUndoRestoreTheStartAndLeaveTheHistories)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    for (const bool byUndo : { false, true })
    {
        OrvelProcessor processor;
        EditTesting::install (processor, 0.1f, "start.wav");
        EditTesting::drag (processor, "seed", 0.5f);
        EditTesting::drag (processor, "tempo", 0.4f);
        // Leaves the seed drag in the undo history and the tempo drag in the redo history, so a
        // change to either list shows.
        processor.undo();
        const auto undoLabels = labels (processor.undoStack);
        const auto redoLabels = labels (processor.redoStack);
        const auto before = processor.editState();

        // The second pass reuses the processor the first one reverted, so a trace the revert
        // leaves in the compared state shows up here as well.
        for (const bool wasModified : { false, true })
        {
            processor.modified = wasModified;
            processor.beginPreview();
            processor.beginPreview();
            loadPresetLike (processor, 0.9f, 0.6f);
            {
                // The inner braces release the lock before the revert. A juce::SpinLock is not
                // re-entrant, so a call taking it again on this thread while it is held would
                // never return.
                const juce::SpinLock::ScopedLockType lock (processor.sceneLock);
                processor.sceneB[3] = 0.5f;
                processor.hasSceneB = true;
            }
            processor.factorySource = 11;

            if (byUndo)
                processor.undo();
            else
                processor.revertPreview();

            auto now = processor.editState();
            EditTesting::expectSameValues (now.parameterValues, before.parameterValues);
            EXPECT_EQ (now.sceneB, before.sceneB);
            EXPECT_FALSE (now.hasSceneB);
            EXPECT_EQ (now.factorySource, before.factorySource);
            EXPECT_EQ (processor.currentSample()->name, juce::String ("start.wav"));
            EXPECT_EQ (processor.modified, wasModified) << "byUndo " << byUndo;
            EXPECT_FALSE (processor.previewing.load());
            EXPECT_EQ (processor.previewBase, nullptr);
            EXPECT_EQ (labels (processor.undoStack), undoLabels);
            EXPECT_EQ (labels (processor.redoStack), redoLabels);
        }
    }
}

// Fault once found: a kept audition added a step that no later step ever trimmed, so the
// history (and the samples it pins) grew by one with every kept audition.
TEST (Audition, KeptAuditionsDoNotGrowTheHistoryBeyondOneExtraStep)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    OrvelProcessor processor;
    // The values run from 0.02 to 0.80 and no two neighbours are equal, so each drag is a change
    // and records a step.
    for (int i = 0; i < 40; ++i)
        EditTesting::drag (processor, "tempo", (float) (i + 1) / 50.0f);
    ASSERT_EQ (processor.undoStack.size(), 40u);

    for (int keep = 0; keep < 3; ++keep)
    {
        processor.beginPreview();
        loadPresetLike (processor, 0.9f - 0.1f * (float) keep, 0.5f + 0.1f * (float) keep);
        processor.keepPreview();
        // The first keep takes the history from 40 to 41; the next two must each drop an old step
        // to stay there.
        EXPECT_EQ (processor.undoStack.size(), 41u) << "keep " << keep;
        EXPECT_EQ (processor.undoStack.back().label, juce::String ("Preview"));
    }

    EditTesting::drag (processor, "seed", 0.75f);
    // An ordinary edit added to 41 steps leaves 40, so two old ones go and the extra step of the
    // keeps is gone.
    EXPECT_EQ (processor.undoStack.size(), 40u);
    EXPECT_EQ (processor.undoStack.back().label, juce::String ("Asterism seed"));
}
