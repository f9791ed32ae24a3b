// Undo and redo: whole-sound snapshots before and after each edit, kept as steps.
#include "core/OrvelProcessor.h"

#include <algorithm>
#include <cmath>

OrvelProcessor::EditState OrvelProcessor::editState() const
{
    EditState state;
    const auto& all = getParameters();
    state.parameterValues.reserve ((size_t) all.size());
    for (auto* parameter : all)
        state.parameterValues.push_back (parameter->getValue());

    // Held by reference: a step never copies the audio.
    state.sample = currentSample();

    const juce::SpinLock::ScopedLockType lock (sceneLock);
    state.outline = customOutline;
    std::copy (std::begin (sceneA), std::end (sceneA), state.sceneA.begin());
    std::copy (std::begin (sceneB), std::end (sceneB), state.sceneB.begin());
    state.hasSceneA = hasSceneA.load();
    state.hasSceneB = hasSceneB.load();
    state.factorySource = factorySource.load();
    state.preset = preset.load();
    return state;
}

// The preset and factory-source indices are labels, not sound: they never decide sameness.
bool OrvelProcessor::sameSound (const EditState& a, const EditState& b)
{
    if (a.parameterValues.size() != b.parameterValues.size())
        return false;
    for (size_t i = 0; i < a.parameterValues.size(); ++i)
        if (! (std::abs (a.parameterValues[i] - b.parameterValues[i]) < 0.000001f))
            return false;

    // Exact comparisons, the corners beyond the count included; a NaN never equals anything.
    return a.sample == b.sample
        && a.outline.count == b.outline.count && a.outline.points == b.outline.points
        && a.sceneA == b.sceneA && a.sceneB == b.sceneB
        && a.hasSceneA == b.hasSceneA && a.hasSceneB == b.hasSceneB;
}

//==============================================================================
// Gestures reported by a host on another thread are ignored, which keeps the depth consistent.
void OrvelProcessor::beginEdit (const juce::String& label)
{
    if (restoring || ! juce::MessageManager::existsAndIsCurrentThread())
        return;
    if (editDepth++ == 0)
    {
        editBefore = editState();
        editLabel = label;
    }
}

void OrvelProcessor::endEdit()
{
    if (restoring || ! juce::MessageManager::existsAndIsCurrentThread() || editDepth == 0)
        return;
    if (--editDepth > 0)
        return;

    auto after = editState();
    auto before = std::move (editBefore);
    editBefore = EditState(); // do not pin the earlier sample between edits

    // During an audition its keep records one step for everything it covered.
    if (sameSound (before, after) || previewBase != nullptr)
        return;

    undoStack.push_back ({ std::move (before), std::move (after), editLabel });
    trimUndoHistory();
    redoStack.clear();
    modified = true;
}

// Drops every oldest step beyond the limit, not just one: a kept audition may have left the
// history a step over it, and each step pins the samples its snapshots refer to.
void OrvelProcessor::trimUndoHistory()
{
    if (undoStack.size() > undoLimit)
        undoStack.erase (undoStack.begin(), undoStack.end() - (std::ptrdiff_t) undoLimit);
}

void OrvelProcessor::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (gestureIsStarting)
    {
        const auto& all = getParameters();
        beginEdit (juce::isPositiveAndBelow (parameterIndex, all.size()) ? all[parameterIndex]->getName (64) : juce::String());
    }
    else
    {
        endEdit();
    }
}

//==============================================================================
void OrvelProcessor::undo()
{
    if (previewBase != nullptr)
    {
        revertPreview();
        return;
    }
    if (undoStack.empty())
        return;

    auto step = std::move (undoStack.back());
    undoStack.pop_back();
    restoreEdit (step.before);
    redoStack.push_back (std::move (step));
}

// A pending audition is not consulted: redo neither ends it nor is blocked by it.
void OrvelProcessor::redo()
{
    if (redoStack.empty())
        return;

    auto step = std::move (redoStack.back());
    redoStack.pop_back();
    restoreEdit (step.after);
    undoStack.push_back (std::move (step));
}

void OrvelProcessor::restoreEdit (const EditState& snapshot)
{
    const bool wasRestoring = restoring;
    restoring = true;

    const auto& all = getParameters();
    for (size_t i = 0; i < snapshot.parameterValues.size() && (int) i < all.size(); ++i)
        all[(int) i]->setValueNotifyingHost (snapshot.parameterValues[i]);

    reinstallSnapshotSample (snapshot);

    {
        const juce::SpinLock::ScopedLockType lock (sceneLock);
        customOutline = snapshot.outline;
        std::copy (snapshot.sceneA.begin(), snapshot.sceneA.end(), std::begin (sceneA));
        std::copy (snapshot.sceneB.begin(), snapshot.sceneB.end(), std::begin (sceneB));
        hasSceneA = snapshot.hasSceneA;
        hasSceneB = snapshot.hasSceneB;
    }

    factorySource = snapshot.factorySource;
    preset = snapshot.preset;
    modified = true;
    restoring = wasRestoring;
}

// A snapshot's asset is immutable and may be shared with the history, so the audio thread
// gets a fresh copy through an ordinary install. An empty snapshot sample keeps the current one.
bool OrvelProcessor::reinstallSnapshotSample (const EditState& snapshot)
{
    const auto& wanted = snapshot.sample;
    if (wanted == nullptr || wanted == currentSample())
        return false;
    installSample (juce::AudioBuffer<float> (wanted->buffer), wanted->sampleRate, wanted->name);
    return true;
}
