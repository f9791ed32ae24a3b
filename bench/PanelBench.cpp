// Interface cost of the pop-over panels over the editor at 1260 x 800: one paint of the filter
// curve (a response evaluation per plot column, 631 of them) and each panel's timer tick when
// nothing changed.
#include "Bench.h"
#include "GuiCost.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelAudioPerformancePanel.h"
#include "editor/OrvelVoiceFilterPanel.h"

namespace
{
struct EditorScene
{
    EditorScene() { editor->setSize (1260, 800); }

    // The panel was built on the editor, so it goes first. Running the dispatch loop for 10 ms
    // here, before the members are destroyed, lets messages posted during the teardown be handled
    // while the processor still exists.
    ~EditorScene()
    {
        panel.reset();
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    // The editor must also be an OrvelHostControls: the pointer cast gives null otherwise, and the
    // result is dereferenced unchecked.
    OrvelHostControls& hooks() { return *dynamic_cast<OrvelHostControls*> (editor.get()); }

    OrvelProcessor processor;
    // Declared after the processor that creates it, so it is also destroyed before it.
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
    std::unique_ptr<OrvelPopoverPanel> panel;
};

// Sets the filter parameters in their own units. setValueNotifyingHost takes a 0 to 1 position, so
// 1200.0 first goes through the parameter's own range. Each id must exist, as the lookup is not
// checked.
void lowPass24 (OrvelProcessor& processor)
{
    for (auto [id, value] : { std::pair ("grainFilterMode", 2.0f), std::pair ("grainFilterCutoff", 1200.0f), std::pair ("grainFilterRes", 0.4f) })
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}
}

BENCH_GUI_CASE ("gui paint filter curve 684x214")
{
    LookScope scope;
    EditorScene scene;
    lowPass24 (scene.processor);
    OrvelFilterCurve curve (scene.processor);
    curve.setSize (684, 214);
    benchPaint (caseName, curve);
}

BENCH_GUI_CASE ("gui tick voice filter panel")
{
    LookScope scope;
    EditorScene scene;
    lowPass24 (scene.processor);
    // The plain pointer keeps the derived type, because curve is reached through it below while
    // the scene owns the panel as an OrvelPopoverPanel.
    auto* panel = new OrvelVoiceFilterPanel (*scene.editor, scene.processor, 0);
    scene.panel.reset (panel);
    juce::Image image (juce::Image::ARGB, 684, 214, true);
    juce::Graphics g (image);
    panel->curve.paintEntireComponent (g, true);  // what the curve shows now: the tick finds nothing to do
    benchTimer (caseName, [frame = scene.panel.get()] { frame->tick(); }, idleTickTarget);
}

BENCH_GUI_CASE ("gui tick audio performance panel editable")
{
    LookScope scope;
    EditorScene scene;
    // These two hooks are what sets this case apart from the read-only one, which leaves them as
    // the editor made them. The current values, 256 and 48000.0, both occur in the lists before
    // them.
    scene.hooks().audioPerformance = []
    {
        return OrvelHostControls::AudioPerformanceInfo { { 64, 128, 256, 512, 1024 }, { 44100.0, 48000.0 }, 256, 48000.0, 6.2, "USB Audio Interface" };
    };
    // Ignores its arguments, so the bench changes no audio device.
    scene.hooks().applyAudioSettings = [] (int, double) { return juce::String(); };
    scene.panel = std::make_unique<OrvelAudioPerformancePanel> (*scene.editor, scene.processor, scene.hooks());
    auto* panel = scene.panel.get();
    benchTimer (caseName, [panel] { panel->tick(); }, idleTickTarget);
}

BENCH_GUI_CASE ("gui tick audio performance panel read-only")
{
    LookScope scope;
    EditorScene scene;
    scene.panel = std::make_unique<OrvelAudioPerformancePanel> (*scene.editor, scene.processor, scene.hooks());
    auto* panel = scene.panel.get();
    benchTimer (caseName, [panel] { panel->tick(); }, idleTickTarget);
}
