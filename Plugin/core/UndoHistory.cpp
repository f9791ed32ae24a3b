// Undo and redo: whole-sound snapshots before and after each edit, kept as steps.
#include "core/OrvelProcessor.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

// Moving a step into reserved room cannot fail, which undo and redo rely on.
static_assert (std::is_nothrow_move_constructible_v<OrvelProcessor::Edit>);

namespace
{
// Sets a flag for a scope and puts back its earlier value on every way out.
struct FlagScope
{
    bool& flag;
    const bool was;
    explicit FlagScope (bool& f) : flag (f), was (f) { flag = true; }
    ~FlagScope() { flag = was; }
    FlagScope (const FlagScope&) = delete;
    FlagScope& operator= (const FlagScope&) = delete;
};
}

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
    // The snapshot comes before the count: if it fails, no edit was opened.
    if (editDepth == 0)
    {
        editBefore = editState();
        editLabel = label;
    }
    ++editDepth;
}

void OrvelProcessor::endEdit()
{
    if (restoring || ! juce::MessageManager::existsAndIsCurrentThread() || editDepth == 0)
        return;
    if (--editDepth > 0)
        return;

    // The edit is closed from here on; a step that cannot be allocated is not recorded.
    auto before = std::move (editBefore);
    editBefore = EditState(); // do not pin the earlier sample between edits
    auto after = editState();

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

// Closing records a step, which allocates; if that fails the edit is still closed.
OrvelProcessor::ScopedEdit::~ScopedEdit()
{
    try
    {
        processor.endEdit();
    }
    catch (const std::bad_alloc&)
    {
    }
}

//==============================================================================
// A step moves to the other history only once its restore succeeded; room for it is made first,
// so a failure leaves both histories as they were.
void OrvelProcessor::undo()
{
    if (previewBase != nullptr)
    {
        revertPreview();
        return;
    }
    if (undoStack.empty())
        return;

    redoStack.reserve (redoStack.size() + 1);
    restoreEdit (undoStack.back().before);
    redoStack.push_back (std::move (undoStack.back()));
    undoStack.pop_back();
}

// A pending audition is not consulted: redo neither ends it nor is blocked by it.
void OrvelProcessor::redo()
{
    if (redoStack.empty())
        return;

    undoStack.reserve (undoStack.size() + 1);
    restoreEdit (redoStack.back().after);
    undoStack.push_back (std::move (redoStack.back()));
    redoStack.pop_back();
}

// Everything that can fail (the copy of the snapshot's sample) comes before the first change.
void OrvelProcessor::restoreEdit (const EditState& snapshot)
{
    auto sample = snapshotSampleToInstall (snapshot);
    const FlagScope restoringScope { restoring };

    const auto& all = getParameters();
    for (size_t i = 0; i < snapshot.parameterValues.size() && (int) i < all.size(); ++i)
        all[(int) i]->setValueNotifyingHost (snapshot.parameterValues[i]);

    if (sample)
        installPrepared (std::move (*sample));

    {
        const juce::SpinLock::ScopedLockType lock (sceneLock);
        ++sceneVersion;
        customOutline = snapshot.outline;
        std::copy (snapshot.sceneA.begin(), snapshot.sceneA.end(), std::begin (sceneA));
        std::copy (snapshot.sceneB.begin(), snapshot.sceneB.end(), std::begin (sceneB));
        hasSceneA = snapshot.hasSceneA;
        hasSceneB = snapshot.hasSceneB;
    }

    factorySource = snapshot.factorySource;
    preset = snapshot.preset;
    modified = true;
}

// A snapshot's asset is immutable and may be shared with the history, so the audio thread
// gets a fresh copy through an ordinary install. An empty snapshot sample keeps the current one.
std::optional<OrvelProcessor::PreparedSample> OrvelProcessor::snapshotSampleToInstall (const EditState& snapshot)
{
    const auto& wanted = snapshot.sample;
    if (wanted == nullptr || wanted == currentSample())
        return std::nullopt;
    return prepareSample (juce::AudioBuffer<float> (wanted->buffer), wanted->sampleRate, wanted->name);
}
