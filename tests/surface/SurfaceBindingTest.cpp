// The surface's controls in a real window: a drag, a click or a pick reaches the parameter the
// control is filed under as one named undo step, and a parameter moved elsewhere moves the control.
#include "surface/OrvelSurface.h"

#include "TestSupport.h"
#include "editor/WindowDriver.h"

#include <memory>

namespace
{
using testing_support::plainValue;
using testing_support::setPlain;

// The temporary home is declared first, so it is in place before the processor is made. The
// surface is built on the processor and declared last, so the window and the processor exist for
// its whole life.
struct SurfaceWindow
{
    SurfaceWindow()
    {
        surface->page = OrvelSurface::sound;
        surface->setBounds (0, 0, 1140, 524);
        window.top.addAndMakeVisible (*surface);
    }

    // The surface goes first, while its window and processor still exist; the message loop then
    // runs once more before those two are destroyed.
    ~SurfaceWindow()
    {
        surface.reset();
        testing_support::pumpMessages (20);  // closed panels delete themselves on the next turn
    }

    juce::String lastStep() const { return processor.undoStack.empty() ? juce::String() : processor.undoStack.back().label; }
    juce::String nameOf (const char* id) { return processor.parameters.getParameter (id)->getName (128); }

    testing_support::ScopedTemporaryHome home;
    window_driver::Window window { 1140, 524 };
    OrvelProcessor processor;
    std::unique_ptr<OrvelSurface> surface = std::make_unique<OrvelSurface> (processor);
};
}

TEST (SurfaceBinding, DragClickAndPickReachTheirParameters)
{
    SurfaceWindow scene;
    REQUIRE_WINDOW (scene);
    auto& surface = *scene.surface;

    auto& density = surface.dials.at ("density")->slider;
    ASSERT_TRUE (density.isShowing());
    const float before = plainValue (scene.processor, "density");
    const auto centre = density.getLocalBounds().getCentre();
    // Screen y grows downwards, so -40 drags up. The check is for a rise, not an amount, so the
    // dial must start below its maximum.
    scene.window.drag (density, centre, centre.translated (0, -40));
    EXPECT_GT (plainValue (scene.processor, "density"), before);
    // The whole drag counts as one entry. The totals of 2 and 3 below build on it, so a wrong
    // count stops the test here.
    ASSERT_EQ (scene.processor.undoStack.size(), 1u);
    EXPECT_EQ (scene.lastStep(), scene.nameOf ("density"));

    auto& freeze = *surface.switches.at ("freeze");
    const bool frozen = plainValue (scene.processor, "freeze") > 0.5f;
    scene.window.click (freeze);
    EXPECT_EQ (plainValue (scene.processor, "freeze") > 0.5f, ! frozen);
    ASSERT_EQ (scene.processor.undoStack.size(), 2u);
    EXPECT_EQ (scene.lastStep(), scene.nameOf ("freeze"));

    auto& envelope = surface.choices.at ("envelope")->box;
    scene.window.click (envelope);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return envelope.openPanel != nullptr; }, 5000));
    auto* panel = envelope.openPanel.getComponent();
    ASSERT_GE (panel->rowButtons.size(), 3u);
    // Picks a row other than the current value, or the click could show no change: 2 becomes 1,
    // anything else becomes 2. Rows count from 0 like the parameter's values, hence the three rows
    // required above.
    const int chosen = plainValue (scene.processor, "envelope") == 2.0f ? 1 : 2;
    scene.window.click (*panel->rowButtons[(size_t) chosen]);
    EXPECT_EQ (plainValue (scene.processor, "envelope"), (float) chosen);
    ASSERT_EQ (scene.processor.undoStack.size(), 3u);
    EXPECT_EQ (scene.lastStep(), scene.nameOf ("envelope"));
}

TEST (SurfaceBinding, ParameterChangesMoveTheControls)
{
    SurfaceWindow scene;
    auto& surface = *scene.surface;

    setPlain (scene.processor, "scatter", 0.8f);
    EXPECT_FLOAT_EQ ((float) surface.dials.at ("scatter")->slider.getValue(), 0.8f);

    setPlain (scene.processor, "drone", 1.0f);
    EXPECT_TRUE (surface.switches.at ("drone")->getToggleState());
    setPlain (scene.processor, "drone", 0.0f);
    EXPECT_FALSE (surface.switches.at ("drone")->getToggleState());

    // The box's ids are one above the parameter's value: choice 2 has id 3.
    setPlain (scene.processor, "roamMode", 2.0f);
    EXPECT_EQ (surface.choices.at ("roamMode")->box.getSelectedId(), 3);

    // Both indices count from 0 and differ, so a swapped pair would not pass.
    setPlain (scene.processor, OrvelProcessor::drumStepId (2, 5), 1.0f);
    EXPECT_TRUE (surface.drumStepSwitches[2][5]->getToggleState());

    setPlain (scene.processor, "sceneMorph", 0.25f);
    EXPECT_FLOAT_EQ ((float) surface.sceneMorphSlider.getValue(), 0.25f);
}
