// Filter curve: presses and drags map to cutoff and resonance, arrow keys step a semitone or
// 0.02, each gesture is one "Filter curve" undo step, and an open drag never outlives its panel
// or its channel. The curve sits in the voice-filter panel over a real editor, 684 x 214, so its
// plot is (36, 29, 630, 157) with the bottom at 186.
#include "editor/BoundParameter.h"
#include "editor/OrvelVoiceFilterPanel.h"
#include "EditorScene.h"
#include "PaintProbe.h"
#include "TestSupport.h"

#include <cmath>

using editor_scene::leftButton;
using editor_scene::rightButton;
using testing_support::plainValue;
using testing_support::setPlain;

namespace
{
struct CurveScene : editor_scene::Scene
{
    CurveScene() { setPlain (processor, "grainFilterMode", 2.0f); }  // LOW PASS 24

    size_t steps() const { return processor.undoStack.size(); }
    juce::String lastStep() const { return processor.undoStack.empty() ? juce::String() : processor.undoStack.back().label; }

    OrvelVoiceFilterPanel panel { *editor, processor, 0 };
    OrvelFilterCurve& curve = panel.curve;
};

constexpr int plotLeft = 36, plotRight = 666, plotBottom = 186;
}

// x: 20 Hz at the plot's left edge, 20 kHz at its right, 20 x 1000^0.5 in the middle;
// y: resonance 1 above the plot, 0 below it, (186 - y) / 157 inside.
TEST (FilterCurve, PressesPlaceCutoffAndResonance)
{
    struct Case { juce::Point<int> at; float cutoff, resonance; };
    const Case cases[] {
        { { plotLeft, 107 }, 20.0f, 79.0f / 157.0f },
        { { plotRight, 107 }, 20000.0f, 79.0f / 157.0f },
        { { (plotLeft + plotRight) / 2, 107 }, 632.456f, 79.0f / 157.0f },
        { { 10, 5 }, 20.0f, 1.0f },    // left of and above the plot: the axis ends
        { { 680, 205 }, 20000.0f, 0.0f },
    };
    CurveScene scene;
    REQUIRE_WINDOW (scene);
    ASSERT_EQ (scene.curve.getBounds().getWidth(), 684);
    ASSERT_EQ (scene.curve.getBounds().getHeight(), 214);
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        const auto before = scene.steps();
        scene.window.click (scene.curve, c.at);
        EXPECT_NEAR (plainValue (scene.processor, "grainFilterCutoff"), c.cutoff, c.cutoff * 1.0e-3f);
        EXPECT_NEAR (plainValue (scene.processor, "grainFilterRes"), c.resonance, 1.0e-4f);
        EXPECT_EQ (scene.steps(), before + 1);
        EXPECT_EQ (scene.lastStep(), "Filter curve");
        EXPECT_FALSE (scene.curve.dragging);
    }
    EXPECT_TRUE (scene.curve.hasKeyboardFocus (false));
}

// A whole drag is one step, ending where the pointer let go; a filter that is off is switched
// to LOW PASS 12 inside that same step, and one undo puts everything back.
TEST (FilterCurve, DragIsOneStepAndSwitchesAnOffFilterOn)
{
    CurveScene scene;
    REQUIRE_WINDOW (scene);
    setPlain (scene.processor, "grainFilterMode", 0.0f);
    setPlain (scene.processor, "grainFilterCutoff", 1000.0f);
    const auto before = scene.steps();

    scene.window.drag (scene.curve, { 100, 150 }, { plotRight, 29 });
    EXPECT_EQ (scene.steps(), before + 1);
    EXPECT_EQ (scene.lastStep(), "Filter curve");
    EXPECT_EQ (plainValue (scene.processor, "grainFilterMode"), 1.0f);
    EXPECT_NEAR (plainValue (scene.processor, "grainFilterCutoff"), 20000.0f, 1.0f);
    EXPECT_NEAR (plainValue (scene.processor, "grainFilterRes"), 1.0f, 1.0e-4f);
    EXPECT_EQ (scene.processor.editDepth, 0);

    scene.processor.undo();
    EXPECT_EQ (plainValue (scene.processor, "grainFilterMode"), 0.0f);
    EXPECT_NEAR (plainValue (scene.processor, "grainFilterCutoff"), 1000.0f, 0.5f);
    EXPECT_EQ (plainValue (scene.processor, "grainFilterRes"), 0.0f);
}

// Twelve right arrows double the cutoff, each its own step; the range ends hold; up and down
// move resonance by 0.02 inside 0..1; other keys are not the curve's.
TEST (FilterCurve, ArrowKeysStepInOwnUndoSteps)
{
    CurveScene scene;
    REQUIRE_WINDOW (scene);
    scene.curve.grabKeyboardFocus();
    ASSERT_TRUE (scene.curve.hasKeyboardFocus (false));

    setPlain (scene.processor, "grainFilterCutoff", 1000.0f);
    const auto before = scene.steps();
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE (scene.window.press (juce::KeyPress::rightKey));
    EXPECT_NEAR (plainValue (scene.processor, "grainFilterCutoff"), 2000.0f, 1.0f);
    EXPECT_EQ (scene.steps(), before + 12);
    EXPECT_EQ (scene.lastStep(), "Filter curve");

    struct Case { int key; float from, to; const char* id; };
    const Case cases[] {
        { juce::KeyPress::rightKey, 19000.0f, 20000.0f, "grainFilterCutoff" },
        { juce::KeyPress::leftKey, 21.0f, 20.0f, "grainFilterCutoff" },
        { juce::KeyPress::leftKey, 2000.0f, 2000.0f * 0.9438743f, "grainFilterCutoff" },
        { juce::KeyPress::upKey, 0.5f, 0.52f, "grainFilterRes" },
        { juce::KeyPress::upKey, 0.99f, 1.0f, "grainFilterRes" },
        { juce::KeyPress::downKey, 0.01f, 0.0f, "grainFilterRes" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " from " + juce::String (c.from));
        setPlain (scene.processor, c.id, c.from);
        EXPECT_TRUE (scene.window.press (c.key));
        EXPECT_NEAR (plainValue (scene.processor, c.id), c.to, std::abs (c.to) * 1.0e-4f + 1.0e-5f);
    }

    const auto cutoff = plainValue (scene.processor, "grainFilterCutoff");
    const auto steps = scene.steps();
    EXPECT_FALSE (scene.curve.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (plainValue (scene.processor, "grainFilterCutoff"), cutoff);
    EXPECT_EQ (scene.steps(), steps);

    // Off: one arrow switches to LOW PASS 12 and moves the value in the same step.
    setPlain (scene.processor, "grainFilterMode", 0.0f);
    setPlain (scene.processor, "grainFilterCutoff", 1000.0f);
    EXPECT_TRUE (scene.window.press (juce::KeyPress::rightKey));
    EXPECT_EQ (plainValue (scene.processor, "grainFilterMode"), 1.0f);
    EXPECT_NEAR (plainValue (scene.processor, "grainFilterCutoff"), 1059.4631f, 0.1f);
    EXPECT_EQ (scene.steps(), steps + 1);
    scene.processor.undo();
    EXPECT_EQ (plainValue (scene.processor, "grainFilterMode"), 0.0f);
    EXPECT_NEAR (plainValue (scene.processor, "grainFilterCutoff"), 1000.0f, 0.5f);
}

TEST (FilterCurve, RightButtonPressDoesNothing)
{
    CurveScene scene;
    REQUIRE_WINDOW (scene);
    scene.panel.closeButton.grabKeyboardFocus();
    const auto cutoff = plainValue (scene.processor, "grainFilterCutoff");
    const auto steps = scene.steps();

    scene.mouse (scene.curve, { 300, 100 }, rightButton);
    scene.mouse (scene.curve, { 400, 60 }, rightButton);
    scene.mouse (scene.curve, { 400, 60 }, {});
    EXPECT_FALSE (scene.curve.dragging);
    EXPECT_FALSE (scene.curve.hasKeyboardFocus (true));
    EXPECT_EQ (plainValue (scene.processor, "grainFilterCutoff"), cutoff);
    EXPECT_EQ (scene.steps(), steps);
    EXPECT_EQ (scene.processor.editDepth, 0);
}

// Closing the panel (Escape, or CLOSE and an outside press, which close it the same way) while
// a drag is held ends the drag's step at once, so the next gesture is a step of its own.
TEST (FilterCurve, ClosingThePanelMidDragEndsTheStep)
{
    for (bool byEscape : { true, false })
    {
        SCOPED_TRACE (byEscape ? "Escape" : "close");
        CurveScene scene;
        REQUIRE_WINDOW (scene);
        const auto before = scene.steps();
        scene.mouse (scene.curve, { 300, 100 }, leftButton);
        scene.mouse (scene.curve, { 500, 60 }, leftButton);  // still held
        ASSERT_TRUE (scene.curve.dragging);

        if (byEscape)
            EXPECT_TRUE (scene.window.press (juce::KeyPress::escapeKey));
        else
            scene.panel.close();
        EXPECT_FALSE (scene.panel.isOpen());
        EXPECT_FALSE (scene.curve.dragging);
        EXPECT_EQ (scene.processor.editDepth, 0);
        EXPECT_EQ (scene.steps(), before + 1);
        EXPECT_EQ (scene.lastStep(), "Filter curve");

        auto& volume = boundParameter (scene.processor, "grainVolume");
        volume.beginChangeGesture();
        volume.setValueNotifyingHost (0.25f);
        volume.endChangeGesture();
        EXPECT_EQ (scene.steps(), before + 2);
        EXPECT_EQ (scene.lastStep(), volume.getName (128));
        scene.mouse (*scene.editor, { 5, 5 }, {});  // the button goes up where the panel was
    }
}

// Choosing another voice mid-drag ends that drag's step first; the curve, mode chooser and
// dials then belong to the new channel.
TEST (FilterCurve, ChannelChangeMidDragEndsTheStepFirst)
{
    CurveScene scene;
    REQUIRE_WINDOW (scene);
    setPlain (scene.processor, "padFilterMode", 5.0f);  // BAND PASS
    const auto before = scene.steps();
    scene.mouse (scene.curve, { 300, 100 }, leftButton);
    ASSERT_TRUE (scene.curve.dragging);

    scene.panel.voiceChoice.setSelectedId (3, juce::sendNotificationSync);  // PAD, as the list does
    EXPECT_FALSE (scene.curve.dragging);
    EXPECT_EQ (scene.processor.editDepth, 0);
    EXPECT_EQ (scene.steps(), before + 1);
    EXPECT_EQ (scene.lastStep(), "Filter curve");
    EXPECT_EQ (scene.curve.channel, 2);
    EXPECT_EQ (scene.panel.modeChoice.getText(), "BAND PASS");
    EXPECT_EQ (scene.panel.cutoffDial->slider.getComponentID(), "padFilterCutoff");

    // The rest of the drag writes nothing: it began on the old channel.
    const auto padCutoff = plainValue (scene.processor, "padFilterCutoff");
    scene.mouse (scene.curve, { 600, 40 }, leftButton);
    scene.mouse (scene.curve, { 600, 40 }, {});
    EXPECT_EQ (plainValue (scene.processor, "padFilterCutoff"), padCutoff);
    EXPECT_EQ (scene.steps(), before + 1);
}

// With no room for a plot, presses and keys are ignored: nothing opens, nothing is written.
TEST (FilterCurve, NoPlotIgnoresPressesAndKeys)
{
    editor_scene::Scene scene;
    REQUIRE_WINDOW (scene);
    OrvelFilterCurve curve (scene.processor);
    curve.setBounds (10, 10, 50, 200);  // 50 - 36 - 18 < 0: no width
    scene.editor->addAndMakeVisible (curve);
    const auto cutoff = plainValue (scene.processor, "grainFilterCutoff");
    const auto mode = plainValue (scene.processor, "grainFilterMode");

    scene.mouse (curve, { 40, 100 }, leftButton);  // held: a press that opened anything would show now
    EXPECT_FALSE (curve.dragging);
    EXPECT_EQ (scene.processor.editDepth, 0);
    scene.mouse (curve, { 40, 100 }, {});
    curve.update ({ 40.0f, 100.0f });
    curve.grabKeyboardFocus();
    EXPECT_FALSE (scene.window.press (juce::KeyPress::rightKey));
    EXPECT_FALSE (curve.dragging);
    EXPECT_EQ (scene.processor.editDepth, 0);
    EXPECT_EQ (plainValue (scene.processor, "grainFilterCutoff"), cutoff);
    EXPECT_EQ (plainValue (scene.processor, "grainFilterMode"), mode);
    EXPECT_TRUE (scene.processor.undoStack.empty());

    // Painting a plot with no width or height draws no response and writes nothing either.
    curve.setSize (20, 20);
    paint_probe::paintComponent (curve, 1.0f, juce::Colours::black);
}

// Off: a flat faint line at 0 dB (y = 186 - 157 x 48 / 66 = 71.8). LOW PASS 24 at 1 kHz: at
// 15 kHz the response lies below -48 dB, on the plot's bottom.
TEST (FilterCurve, PaintsTheEngineResponse)
{
    OrvelProcessor processor;
    OrvelFilterCurve curve (processor);
    curve.setSize (684, 214);
    const auto accent = Theme::channelColours[0];
    const auto column = [] (float x) { return juce::Rectangle<int> ((int) x - 1, 24, 3, 170); };

    setPlain (processor, "grainFilterMode", 0.0f);
    auto canvas = paint_probe::paintComponent (curve, 2.0f, Theme::bg);
    const auto faint = paint_probe::over (Theme::bg, accent.withAlpha (0.4f));
    EXPECT_NEAR (paint_probe::inkCentreY (canvas, column (86.0f), faint, 12), 71.8f, 1.0f);
    EXPECT_NEAR (paint_probe::inkCentreY (canvas, column (600.0f), faint, 12), 71.8f, 1.0f);

    setPlain (processor, "grainFilterMode", 2.0f);
    setPlain (processor, "grainFilterCutoff", 1000.0f);
    canvas = paint_probe::paintComponent (curve, 2.0f, Theme::bg);
    EXPECT_NEAR (paint_probe::inkCentreY (canvas, column (86.0f), accent, 12), 71.8f, 1.5f);
    EXPECT_NEAR (paint_probe::inkCentreY (canvas, column (640.0f), accent, 12), 186.0f, 1.5f);
}
