// The audio thread's cost with the editor open: the same patch rendered through processBlock with
// no editor, then with the editor attached, its timers ticking at their rates and a full repaint
// every 15th of a second of audio in between the blocks. A cost run counts only the callback, so
// the two counts differ only by what an open editor makes the audio thread do (the real-time line
// of the second case includes the editor's own work between the blocks; its block median does not).
#include <memory>
#include <string>

#include "Bench.h"
#include "GuiCost.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelEditor.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

void measureWithEditor (const std::string& name, bool editorOpen)
{
    LookScope scope;
    OrvelProcessor processor;
    if (auto* playing = processor.parameters.getParameter ("playing"))
        playing->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (rate, blockSize);

    std::unique_ptr<OrvelEditor> editor;
    if (editorOpen)
    {
        editor.reset (dynamic_cast<OrvelEditor*> (processor.createEditorIfNeeded()));
        editor->setSize (1260, 800);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    long long rendered = 0;
    // Sample counts at which the next 30 Hz and 15 Hz ticks are due.
    long long nextFastTick = 0, nextSlowTick = 0;
    printLine (timeBlocks (name, rate, blockSize, 5.0, [&] (int n)
    {
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();
        processor.processBlock (buffer, midi);
        rendered += n;
        if (editor == nullptr)
            return;
        // What the message thread does meanwhile; private bases, hence the casts.
        if (rendered >= nextFastTick)
        {
            ((juce::Timer&) editor->surface).timerCallback();
            nextFastTick += (long long) rate / 30;
        }
        if (rendered >= nextSlowTick)
        {
            ((juce::Timer&) *editor).timerCallback();
            ((juce::Timer&) editor->performView).timerCallback();
            editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            nextSlowTick += (long long) rate / 15;
        }
    }));

    editor.reset();
    processor.releaseResources();
}
}

BENCH_CASE ("default patch, no editor block 256") { measureWithEditor ("default patch, no editor block 256", false); }
BENCH_CASE ("default patch, editor open block 256") { measureWithEditor ("default patch, editor open block 256", true); }
