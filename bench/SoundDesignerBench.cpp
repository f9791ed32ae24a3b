// Interface cost: one synth-wave paint (a fresh designer runtime and 256 samples of one voice),
// and the sound-designer panel's 12 Hz refresh with nothing changed.
#include "Bench.h"
#include "GuiCost.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelSoundDesignerPanel.h"
#include "editor/OrvelSynthWave.h"
#include "engine/SynthDesigner.h"

BENCH_GUI_CASE ("gui paint synth wave 728x168")
{
    LookScope scope;
    OrvelProcessor processor;
    processor.applyDesignerVoice (0, 9, 0);  // "WEST / Complex Current": a wavetable first oscillator
    OrvelSynthWave wave (processor);
    wave.setSize (728, 168);
    benchPaint (caseName, wave);
}

BENCH_GUI_CASE ("gui tick sound designer panel 1260x800")
{
    LookScope scope;
    OrvelProcessor processor;
    juce::Component editor;
    editor.setSize (1260, 800);
    OrvelSoundDesignerPanel panel (editor, processor, 0);
    benchTimer (caseName, [&] { panel.refresh(); }, idleTickTarget);
}

// What each refresh asks for: the whole panel over the editor, the wave included.
BENCH_GUI_CASE ("gui paint sound designer panel 1260x800")
{
    LookScope scope;
    OrvelProcessor processor;
    processor.applyDesignerVoice (0, 9, 0);
    juce::Component editor;
    editor.setSize (1260, 800);
    OrvelSoundDesignerPanel panel (editor, processor, 0);
    benchPaint (caseName, panel, fullRepaintTarget);
}
