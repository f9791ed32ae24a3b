// Audition: try sounds freely, then keep them as one undo step or go back to where it began.
#include "core/OrvelProcessor.h"

// A second call while an audition is pending keeps the snapshot of the first.
void OrvelProcessor::beginPreview()
{
    if (previewBase == nullptr)
    {
        previewBase = std::make_unique<EditState> (editState());
        previewWasModified = modified;
    }
    previewing = true;
}

void OrvelProcessor::keepPreview()
{
    if (previewBase != nullptr)
    {
        auto after = editState();
        if (! sameSound (*previewBase, after))
        {
            // The kept step itself is not trimmed away, so the history may briefly hold one
            // step over the limit; trimming first keeps it from growing with every keep.
            trimUndoHistory();
            undoStack.reserve (undoStack.size() + 1); // the base snapshot moves only into room that exists
            undoStack.push_back ({ std::move (*previewBase), std::move (after), "Preview" });
            redoStack.clear();
            modified = true;
        }
        previewBase.reset();
    }
    previewing = false;
}

// The one way back from an audition, for undo and the interface's revert actions alike.
// Neither history changes.
void OrvelProcessor::revertPreview()
{
    if (previewBase != nullptr)
    {
        restoreEdit (*previewBase);
        modified = previewWasModified;
        previewBase.reset();
    }
    previewing = false;
}
