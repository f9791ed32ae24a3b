// Master strip: layout at both editor widths, the output meters, the OUTPUT call-out, the scene
// refresh of DRIFT, BLOOM and SPACE, and the editor's hooks; the output panel's grid.
#include "editor/InstrumentLook.h"
#include "editor/OrvelMasterStrip.h"
#include "editor/Theme.h"
#include "PaintProbe.h"
#include "TestSupport.h"
#include "WindowDriver.h"

namespace
{
using testing_support::setPlain;

int visibleCallOuts (juce::Component& parent)
{
    int count = 0;
    for (auto* child : parent.getChildren())
        if (dynamic_cast<juce::CallOutBox*> (child) != nullptr && child->isVisible())
            ++count;
    return count;
}
}

// IW = W - 24, RB = 304 from 900 px on, else 254; xr = 12 + IW - RB; L = IW - RB split into
// quarters, thirds, halves; DESIGN centred in 78 px, 6 px gap, OUTPUT in 74 px, the meter after
// 10 px with 20 px of the block left over.
TEST (MasterStrip, LayoutAtBothEditorWidths)
{
    struct Case { int W; juce::Rectangle<int> drift, bloom, space, master, design, output, meter, audio; };
    const Case cases[] {
        // L = 932: d = 233, 233, 233, 233.
        { 1260, { 18, 3, 221, 58 }, { 251, 3, 221, 58 }, { 484, 3, 221, 58 }, { 717, 3, 221, 58 },
          { 946, 10, 74, 44 }, { 1028, 16, 74, 32 }, { 1112, 11, 126, 42 }, { 1108, 11, 134, 46 } },
        // L = 602: d = 150, 150, 151, 151.
        { 880, { 18, 3, 138, 58 }, { 168, 3, 138, 58 }, { 318, 3, 139, 58 }, { 469, 3, 139, 58 },
          { 616, 10, 74, 44 }, { 698, 16, 74, 32 }, { 782, 11, 76, 42 }, { 778, 11, 84, 46 } },
        // 900 is already wide: L = 572, d = 143, 143, 143, 143.
        { 900, { 18, 3, 131, 58 }, { 161, 3, 131, 58 }, { 304, 3, 131, 58 }, { 447, 3, 131, 58 },
          { 586, 10, 74, 44 }, { 668, 16, 74, 32 }, { 752, 11, 126, 42 }, { 748, 11, 134, 46 } },
    };
    OrvelProcessor processor;
    OrvelMasterStrip strip (processor);
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.W);
        strip.setSize (c.W, 64);
        EXPECT_EQ (strip.driftDial->getBounds(), c.drift);
        EXPECT_EQ (strip.bloomDial->getBounds(), c.bloom);
        EXPECT_EQ (strip.spaceDial->getBounds(), c.space);
        EXPECT_EQ (strip.masterDial->getBounds(), c.master);
        EXPECT_EQ (strip.designButton.getBounds(), c.design);
        EXPECT_EQ (strip.outputButton.getBounds(), c.output);
        EXPECT_EQ (strip.meterArea, c.meter);
        EXPECT_EQ (strip.audioButton.getBounds(), c.audio);
    }

    strip.setSize (100, 20);  // a degenerate bar: nothing negative
    for (auto* child : strip.getChildren())
        EXPECT_GE (child->getWidth(), 0);
    EXPECT_EQ (strip.meterArea.getWidth(), 0);
}

// The meters sit at meter y + 6 and y + 18, 6 px high; the fill is trunc (fraction x 126) wide.
TEST (MasterStrip, OutputMetersAndLoad)
{
    OrvelProcessor processor;
    OrvelMasterStrip strip (processor);
    strip.setSize (1260, 64);
    const auto paintStrip = [&] (float left, float right)
    {
        processor.outputPeakLeft = left;
        processor.outputPeakRight = right;
        return paint_probe::paint (1260, 64, 2.0f, Theme::bg, [&] (juce::Graphics& g) { strip.paint (g); });
    };
    const float x = 1112.0f, left = 11.0f + 9.0f, right = 11.0f + 21.0f;

    auto canvas = paintStrip (0.0f, 0.0f);
    EXPECT_TRUE (paint_probe::near (canvas.at (x + 4.0f, left), Theme::line)) << "silence leaves the track empty";
    EXPECT_TRUE (paint_probe::near (canvas.at (x + 4.0f, right), Theme::line));
    EXPECT_TRUE (paint_probe::near (canvas.at (20.0f, 0.5f), Theme::line)) << "the line along the top";
    EXPECT_TRUE (paint_probe::near (canvas.at (20.0f, 30.0f), Theme::panel));

    // 0.98 reads -0.18 dB: the fill is trunc (0.997 x 126) = 125 px, in the alert colour; 0.97 is mint.
    canvas = paintStrip (0.98f, 0.97f);
    EXPECT_TRUE (paint_probe::near (canvas.at (x + 60.0f, left), Theme::alert));
    EXPECT_TRUE (paint_probe::near (canvas.at (x + 60.0f, right), Theme::mint));

    // 0.01 is -40 dB: a third, 42 px.
    canvas = paintStrip (0.01f, 0.0f);
    EXPECT_TRUE (paint_probe::near (canvas.at (x + 38.0f, left), Theme::mint));
    EXPECT_TRUE (paint_probe::near (canvas.at (x + 46.0f, left), Theme::line));

    // "DSP 12.3% >" in muted text, left-justified in (meter x, meter y + 30, 126, 16).
    processor.cpuLoad = 12.34f;
    canvas = paintStrip (0.0f, 0.0f);
    EXPECT_NEAR (paint_probe::inkCentreY (canvas, { 1112, 41, 60, 16 }, Theme::muted, 60), 49.0f, 2.5f);
}

TEST (MasterStrip, SceneRefreshLeavesTouchedAndEditedDialsAlone)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    OrvelMasterStrip strip (processor);
    strip.setSize (1260, 64);
    for (auto* id : { "drift", "bloom", "space" })
        setPlain (processor, id, 0.1f);
    processor.captureScene (0);
    for (auto* id : { "drift", "bloom", "space" })
        setPlain (processor, id, 0.9f);
    setPlain (processor, "gain", 0.3f);
    processor.captureScene (1);
    setPlain (processor, "gain", 0.6f);
    setPlain (processor, "sceneMorph", 0.25f);
    setPlain (processor, "sceneOn", 1.0f);
    testing_support::renderBlocks (processor, 64, 2);

    strip.driftDial->slider.touching = true;
    strip.bloomDial->slider.showTextBox();
    ASSERT_TRUE (strip.bloomDial->slider.isValueBoxBeingEdited());
    strip.refreshSceneControls();
    EXPECT_NEAR (strip.driftDial->slider.getValue(), 0.9, 1.0e-6) << "held by the user";
    EXPECT_NEAR (strip.bloomDial->slider.getValue(), 0.9, 1.0e-6) << "being typed into";
    EXPECT_NEAR (strip.spaceDial->slider.getValue(), 0.3, 1.0e-6) << "heard at 0.1 + 0.25 x 0.8";
    EXPECT_NEAR (strip.masterDial->slider.getValue(), 0.6, 1.0e-6) << "MASTER follows its parameter, not the morph";
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("space")->load(), 0.9f) << "no notification";
    EXPECT_TRUE (processor.undoStack.size() == 2u) << "only the two captures";

    strip.driftDial->slider.touching = false;
    strip.bloomDial->slider.hideTextBox (true);
    strip.refreshSceneControls();
    EXPECT_NEAR (strip.driftDial->slider.getValue(), 0.3, 1.0e-6);
    EXPECT_NEAR (strip.bloomDial->slider.getValue(), 0.3, 1.0e-6);

    setPlain (processor, "sceneOn", 0.0f);
    strip.refreshSceneControls();
    EXPECT_NEAR (strip.spaceDial->slider.getValue(), 0.9, 1.0e-6) << "without the morph the parameter is shown";
}

TEST (MasterStrip, OutputOpensOneCallOutAndHooksAreOptional)
{
    if (! window_driver::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    window_driver::Window window (1260, 800);
    ASSERT_TRUE (window.focus());
    InstrumentLook look;
    OrvelProcessor processor;
    juce::Component editor;  // the strip's parent, which holds the call-out
    editor.setLookAndFeel (&look);
    editor.setBounds (0, 0, 1260, 800);
    window.top.addAndMakeVisible (editor);
    auto strip = std::make_unique<OrvelMasterStrip> (processor);
    strip->setBounds (0, 736, 1260, 64);
    editor.addAndMakeVisible (*strip);

    window.click (strip->designButton);
    window.click (strip->audioButton);  // no hooks: nothing happens

    int designs = 0, audios = 0;
    strip->onSoundDesigner = [&] { ++designs; };
    strip->onAudioPerformance = [&] { ++audios; };
    window.click (strip->designButton);
    window.click (strip->audioButton);
    EXPECT_EQ (designs, 1);
    EXPECT_EQ (audios, 1);

    window.click (strip->outputButton);
    ASSERT_NE (strip->outputCallOut, nullptr);
    EXPECT_EQ (strip->outputCallOut->getParentComponent(), &editor);
    EXPECT_TRUE (strip->outputCallOut->isCurrentlyModal());
    EXPECT_LT (strip->outputCallOut->getBounds().getCentreY(), 736) << "above the OUTPUT button";
    const juce::Component::SafePointer<OrvelOutputPanel> first = strip->outputPanel.get();

    // The call-out is modal: the next click on OUTPUT closes it, the one after opens a new one.
    // (A click on its button within 200 ms of opening is taken for the opening click's bounce.)
    testing_support::pumpMessages (250);
    window.movePointer (strip->outputButton);
    window.click (strip->outputButton);
    testing_support::pumpMessagesUntil ([&] { return visibleCallOuts (editor) == 0; });
    EXPECT_EQ (visibleCallOuts (editor), 0);
    window.click (strip->outputButton);
    testing_support::pumpMessagesUntil ([&] { return first == nullptr; });
    EXPECT_EQ (first, nullptr) << "the first panel was replaced";
    EXPECT_EQ (visibleCallOuts (editor), 1);
    // Asked again while one is open: the open one goes, one stays.
    const juce::Component::SafePointer<OrvelOutputPanel> second = strip->outputPanel.get();
    strip->outputButton.triggerClick();
    testing_support::pumpMessagesUntil ([&] { return second == nullptr; });
    EXPECT_EQ (second, nullptr);
    EXPECT_EQ (visibleCallOuts (editor), 1);
    EXPECT_EQ (editor.getNumChildComponents(), 2) << "the strip and one call-out";

    // A click outside closes it; it stays allocated until the next OUTPUT click.
    window.movePointer (editor, juce::Point<int> { 100, 100 });
    window.click (editor, juce::Point<int> { 100, 100 });
    testing_support::pumpMessagesUntil ([&] { return visibleCallOuts (editor) == 0; });
    EXPECT_EQ (visibleCallOuts (editor), 0);
    EXPECT_NE (strip->outputCallOut, nullptr);

    strip.reset();
    EXPECT_EQ (editor.getNumChildComponents(), 0) << "the strip takes its call-out with it";
    editor.setLookAndFeel (nullptr);
}

TEST (OutputPanel, SixLevelControlsInTwoColumns)
{
    OrvelProcessor processor;
    OrvelOutputPanel panel (processor);
    EXPECT_EQ (panel.getWidth(), 520);
    EXPECT_EQ (panel.getHeight(), 252);
    struct Case { const char* id; const char* caption; juce::Rectangle<int> bounds; const char* text; };
    const Case cases[] { { "grainVolume", "GRAINS", { 12, 10, 236, 68 }, "-3.1 dB" },
                         { "orbVolume", "ASTERISM", { 260, 10, 236, 68 }, "-5.2 dB" },
                         { "returnVolume", "FX RETURN", { 12, 90, 236, 68 }, "-1.9 dB" },
                         { "gain", "MASTER", { 260, 90, 236, 68 }, "-4.4 dB" },
                         { "outputTrim", "OUTPUT TRIM", { 12, 170, 236, 68 }, "0.0 dB" },
                         { "mix", "DRY / WET", { 260, 170, 236, 68 }, "100 %" } };
    for (size_t i = 0; i < 6; ++i)
    {
        auto& dial = *panel.dials[i];
        EXPECT_EQ (dial.slider.getComponentID(), cases[i].id);
        EXPECT_EQ (dial.label.getText(), cases[i].caption);
        EXPECT_EQ (dial.getBounds(), cases[i].bounds) << cases[i].id;
        EXPECT_EQ (dial.slider.getTextFromValue (dial.slider.getValue()), cases[i].text) << cases[i].id;
        EXPECT_EQ (dial.slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    }
}
