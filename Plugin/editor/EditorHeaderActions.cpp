// What the header's UNDO, REDO and PLAY buttons do; each action brings the header in step at once.
#include "editor/OrvelEditor.h"

#include "core/OrvelProcessor.h"

void OrvelEditor::wireHeaderActions()
{
    undoButton.onClick = [this]
    {
        processor.undo();
        updateState();
    };
    redoButton.onClick = [this]
    {
        processor.redo();
        updateState();
    };
    playButton.onClick = [this]
    {
        togglePlaying();
        updateState();
    };
}

void OrvelEditor::togglePlaying()
{
    if (auto* playing = processor.parameterTable.parameter ("playing"))
    {
        const float target = processor.parameterTable.lastingValue ("playing") <= 0.5f ? 1.0f : 0.0f;
        playing->beginChangeGesture();
        playing->setValueNotifyingHost (playing->convertTo0to1 (target));
        playing->endChangeGesture();
    }
}
