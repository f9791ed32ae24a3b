// Voice-filter panel over a real editor: starting channels, the layout at both editor sizes,
// typed filter values, the curve following changes made elsewhere, and CLOSE.
#include "editor/OrvelVoiceFilterPanel.h"
#include "EditorScene.h"
#include "TestSupport.h"

using testing_support::plainValue;
using testing_support::setPlain;

// Outside 0..7 the channel is clamped; everything on the card belongs to it.
TEST (VoiceFilterPanel, OpensOnTheClampedChannel)
{
    struct Case { int asked, channel; const char* name; const char* cutoffId; };
    const Case cases[] { { 9, 7, "DRUMS", "drumFilterCutoff" }, { -1, 0, "GRAINS", "grainFilterCutoff" },
                         { 3, 3, "ATMOSPHERE", "textureFilterCutoff" } };
    editor_scene::Scene scene;
    setPlain (scene.processor, "drumFilterMode", 6.0f);
    setPlain (scene.processor, "textureFilterMode", 2.0f);
    const char* modes[] { "NOTCH", "OFF", "LOW PASS 24" };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto& c = cases[i];
        SCOPED_TRACE (c.asked);
        OrvelVoiceFilterPanel panel (*scene.editor, scene.processor, c.asked);
        EXPECT_EQ (panel.channel, c.channel);
        EXPECT_EQ (panel.voiceChoice.getText(), c.name);
        EXPECT_EQ (panel.curve.channel, c.channel);
        EXPECT_EQ (panel.modeChoice.getText(), modes[i]);
        EXPECT_EQ (panel.cutoffDial->slider.getComponentID(), c.cutoffId);
        EXPECT_EQ (panel.cutoffDial->slider.findColour (juce::Slider::thumbColourId), Theme::channelColours[(size_t) c.channel]);
    }
}

// Card 720 x 560 centred; content 684 x 524 from (card + 18); close 78 px at the header's
// right; choosers (684 - 12) / 2 = 336 wide, 66 px below the content top; curve 684 x 214 from
// 122 px down; dials 334 x 66 at the content's left and left + 342, rows at 524 - 176 and 72 below.
TEST (VoiceFilterPanel, LayoutAtBothEditorSizesFollowsTheEditor)
{
    struct Case { int width, height, x, y; };
    const Case cases[] { { 1260, 800, 288, 138 }, { 760, 600, 38, 38 }, { 1260, 800, 288, 138 } };
    editor_scene::Scene scene;
    OrvelVoiceFilterPanel panel (*scene.editor, scene.processor, 0);
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        scene.editor->setSize (c.width, c.height);
        EXPECT_EQ (panel.cardBounds, juce::Rectangle<int> (c.x - 18, c.y - 18, 720, 560));
        EXPECT_EQ (panel.closeButton.getBounds(), juce::Rectangle<int> (c.x + 606, c.y, 78, 44));
        EXPECT_EQ (panel.voiceChoice.getBounds(), juce::Rectangle<int> (c.x, c.y + 66, 336, 44));
        EXPECT_EQ (panel.modeChoice.getBounds(), juce::Rectangle<int> (c.x + 348, c.y + 66, 336, 44));
        EXPECT_EQ (panel.curve.getBounds(), juce::Rectangle<int> (c.x, c.y + 122, 684, 214));
        EXPECT_EQ (panel.cutoffDial->getBounds(), juce::Rectangle<int> (c.x, c.y + 348, 334, 66));
        EXPECT_EQ (panel.resonanceDial->getBounds(), juce::Rectangle<int> (c.x + 342, c.y + 348, 334, 66));
        EXPECT_EQ (panel.driveDial->getBounds(), juce::Rectangle<int> (c.x, c.y + 420, 334, 66));
        EXPECT_EQ (panel.blendDial->getBounds(), juce::Rectangle<int> (c.x + 342, c.y + 420, 334, 66));
    }
    // A channel change keeps the layout for the new dials.
    panel.selectChannel (5);
    EXPECT_EQ (panel.blendDial->getBounds(), juce::Rectangle<int> (630, 558, 334, 66));
}

// "1.5K" is 1500 Hz ("k" in either case multiplies), "40" is 0.4, "3" is 3 dB; the boxes then
// read the values back in the panel's own texts.
TEST (VoiceFilterPanel, TypedValuesReachTheParameters)
{
    editor_scene::Scene scene;
    REQUIRE_WINDOW (scene);
    OrvelVoiceFilterPanel panel (*scene.editor, scene.processor, 2);
    struct Case { Dial& dial; const char* typed; const char* id; float value; const char* shown; };
    const Case cases[] {
        { *panel.cutoffDial, "1.5K", "padFilterCutoff", 1500.0f, "1500 Hz" },
        { *panel.cutoffDial, "880 Hz", "padFilterCutoff", 880.0f, "880 Hz" },
        { *panel.resonanceDial, "40", "padFilterRes", 0.4f, "40 %" },
        { *panel.driveDial, "3", "padFilterDrive", 3.0f, "3.0 dB" },
        { *panel.blendDial, "25 %", "padFilterMix", 0.25f, "25 %" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        scene.window.typeInto (c.dial.slider, c.typed);
        EXPECT_NEAR (plainValue (scene.processor, c.id), c.value, c.value * 1.0e-4f);
        EXPECT_EQ (window_driver::valueBox (c.dial.slider).getText(), c.shown);
    }
}

TEST (VoiceFilterPanel, FilterValueTexts)
{
    struct Case { int index; double value; const char* text; };
    const Case cases[] { { 0, 2000.4, "2000 Hz" }, { 0, 632.5, "633 Hz" }, { 1, 0.255, "26 %" },
                         { 2, 3.04, "3.0 dB" },    { 3, 1.0, "100 %" } };
    for (auto& c : cases)
        EXPECT_EQ (OrvelVoiceFilterPanel::filterValueText (c.index, c.value), c.text);

    struct Back { int index; const char* text; double value; };
    const Back backs[] { { 0, "2.5k", 2500.0 }, { 0, "1.5K", 1500.0 }, { 0, "440 Hz", 440.0 }, { 0, "Hz", 0.0 },
                         { 1, "40", 0.4 },       { 2, "3 dB", 3.0 },     { 3, "12.5 %", 0.125 } };
    for (auto& b : backs)
        EXPECT_DOUBLE_EQ (OrvelVoiceFilterPanel::filterValueFromText (b.index, b.text), b.value) << b.text;
}

// A change made elsewhere (here as a host's automation would) is drawn by the panel's own
// refresh, without any event reaching the curve. The panel covers a quiet component here: the
// editor's own repaints would redraw the curve too and hide a panel that never refreshes.
TEST (VoiceFilterPanel, CurveFollowsAutomation)
{
    editor_scene::Scene scene;
    REQUIRE_WINDOW (scene);
    scene.window.top.removeChildComponent (scene.editor.get());
    juce::Component quiet;
    quiet.setBounds (0, 0, 1260, 800);
    scene.window.top.addAndMakeVisible (quiet);
    OrvelVoiceFilterPanel panel (quiet, scene.processor, 6);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return ! panel.curve.isStale(); }));
    testing_support::pumpMessages (300);  // the window's first exposures pass

    setPlain (scene.processor, "bassFilterCutoff", 345.0f);
    EXPECT_TRUE (panel.curve.isStale());
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return ! panel.curve.isStale(); }));
    EXPECT_NEAR (panel.curve.shown.settings.cutoff, 345.0f, 0.05f);
    EXPECT_EQ (panel.curve.shown.channel, 6);
}

TEST (VoiceFilterPanel, CloseButtonClosesWithoutDeleting)
{
    editor_scene::Scene scene;
    REQUIRE_WINDOW (scene);
    juce::Component::SafePointer<OrvelVoiceFilterPanel> panel (new OrvelVoiceFilterPanel (*scene.editor, scene.processor, 0));
    EXPECT_EQ (panel->closeButton.getName(), "Close voice filters");
    scene.window.click (panel->closeButton);
    ASSERT_NE (panel.getComponent(), nullptr);
    EXPECT_FALSE (panel->isOpen());
    EXPECT_EQ (panel->getParentComponent(), nullptr);
    delete panel.getComponent();
}

// The voice and mode lists open their menu over the modal panel and are chosen from it; Escape
// then closes the menu first and the panel only with a second press.
TEST (VoiceFilterPanel, ListsChooseThroughTheMenuOverThePanel)
{
    editor_scene::Scene scene;
    REQUIRE_WINDOW (scene);
    OrvelVoiceFilterPanel panel (*scene.editor, scene.processor, 0);
    const auto open = [&] (OrvelChoice& list)
    {
        scene.window.click (list);
        testing_support::pumpMessagesUntil ([&] { return list.openPanel != nullptr; }, 5000);
        return list.openPanel.getComponent();
    };

    auto* menu = open (panel.voiceChoice);
    ASSERT_NE (menu, nullptr);
    scene.window.click (*menu->rowButtons[6]);  // BASS
    EXPECT_EQ (panel.channel, 6);
    EXPECT_EQ (panel.curve.channel, 6);

    menu = open (panel.modeChoice);
    ASSERT_NE (menu, nullptr);
    scene.window.click (*menu->rowButtons[4]);  // HIGH PASS 24
    EXPECT_EQ (plainValue (scene.processor, "bassFilterMode"), 4.0f);
    EXPECT_EQ (scene.processor.undoStack.back().label, scene.processor.parameters.getParameter ("bassFilterMode")->getName (128));

    ASSERT_NE (open (panel.modeChoice), nullptr);
    scene.window.press (juce::KeyPress::escapeKey);
    EXPECT_EQ (panel.modeChoice.openPanel, nullptr);
    EXPECT_TRUE (panel.isOpen());
    testing_support::pumpMessages (20);  // the menu lets go of the keyboard
    scene.window.press (juce::KeyPress::escapeKey);
    EXPECT_FALSE (panel.isOpen());
}
