// What the header's UNDO, REDO, PLAY, RECORD, PRESET, DICE and INIT buttons do; each action brings
// the header in step at once.
#include "editor/OrvelEditor.h"

#include "content/SoundLibrary.h"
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
    recordButton.onClick = [this]
    {
        transientMessage = processor.pressRecord ({ "Finishing the take and its tail", "Recording mix + eight stems",
                                                    "Recording unavailable. Check the audio device and current take." });
        transientCountdown = 90;
        updateState();
    };
    presetButton.onClick = [this] { surface.showPresetMenu (&presetButton); };
    diceButton.onClick = [this]
    {
        surface.runToolbarAction (11);
        updateState();
    };
    initButton.onClick = [this]
    {
        // A pending audition becomes part of the sound before the init preset replaces it.
        processor.keepPreview();
        surface.loadPreset (SoundLibrary::initPreset);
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
