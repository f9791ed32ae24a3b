// The surface's commands driven through a real window: the seed field, the zoom buttons, MIDI
// LEARN and its menu, the drum grid, the phrase queue, the resample source switch and help.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/OrvelProcessor.h"
#include "editor/OrvelMenuPanel.h"
#include "editor/WindowDriver.h"
#include "surface/OrvelSurface.h"

namespace
{
// Builds the expected side of a comparison with rowTexts(). The list is passed inside the call's
// parentheses, so its commas do not split the arguments of the surrounding test macro.
juce::StringArray texts (std::initializer_list<juce::String> list)
{
    juce::StringArray array;
    for (auto& text : list)
        array.add (text);
    return array;
}

struct CommandScene
{
    explicit CommandScene (int page)
    {
        // Chrome and page are set before the size, so the resize that setSize() causes already
        // sees them. A test that changes the page or a view afterwards has to call layout()
        // itself.
        surface->useCompactChrome();
        surface->page = page;
        surface->setSize (1260, 636);
        window.top.addAndMakeVisible (*surface);
    }

    // A menu panel is a child of the window, not of the surface, so a test that stops with a menu
    // open would leave it behind. It is finished first, then the surface leaves the window; the
    // members are destroyed after that, surface before processor.
    ~CommandScene()
    {
        if (auto* panel = openPanel())
            panel->finish (0, {}, false);
        window.top.removeChildComponent (surface.get());
    }

    // Looks through the window's direct children for a menu. A finished panel can still be a child
    // until the message loop runs, so it is skipped; null means that no menu is open.
    OrvelMenuPanel* openPanel()
    {
        for (auto* child : window.top.getChildren())
            if (auto* panel = dynamic_cast<OrvelMenuPanel*> (child); panel != nullptr && ! panel->finished)
                return panel;
        return nullptr;
    }

    // Reads the menu's data rather than its buttons, so it also works for a submenu that is not
    // shown yet.
    juce::StringArray rowTexts (const OrvelMenuPanel::Level& level)
    {
        juce::StringArray texts;
        for (auto& node : level)
            texts.add (node.text);
        return texts;
    }

    // The row of the shown level that reads `text`.
    int rowIndex (const OrvelMenuPanel& panel, const juce::String& text)
    {
        // The index found here is also used for `rowButtons`, which runs parallel to `visible`.
        // The first match wins.
        for (size_t i = 0; i < panel.visible.size(); ++i)
            if (panel.visible[i]->text == text)
                return (int) i;
        // Marks the test as failed without leaving it; the caller then carries on with row 0.
        ADD_FAILURE() << "no row " << text;
        return 0;
    }

    float value (const char* id) { return testing_support::plainValue (processor, id); }

    testing_support::ScopedTemporaryHome home;
    window_driver::Window window { 1260, 636 };
    OrvelProcessor processor;
    std::unique_ptr<OrvelSurface> surface = std::make_unique<OrvelSurface> (processor);
};
}

TEST (SurfaceCommands, SeedFieldCommitsWithinOneToNineThousandNineHundredNinetyNine)
{
    CommandScene scene (OrvelSurface::asterism);
    REQUIRE_WINDOW (scene);
    auto& s = *scene.surface;
    s.asterismView = 1;   // SWARM holds the seed field
    s.layout();
    ASSERT_TRUE (s.seedEditor.isShowing());

    struct Case { const char* typed; float committed; const char* shown; };
    const Case cases[] { { "0", 1.0f, "1" }, { "", 1.0f, "1" }, { "9999", 9999.0f, "9999" }, { "0042", 42.0f, "42" } };
    for (auto& c : cases)
    {
        // Each case starts from a cleared field: select all, delete, then type. For "" nothing is
        // typed, and since the case before left the seed at 1, it is the field's text that has to
        // change, from empty back to "1".
        scene.window.click (s.seedEditor);
        scene.window.press (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        scene.window.press (juce::KeyPress::deleteKey);
        scene.window.type (c.typed);
        scene.window.press (juce::KeyPress::returnKey);
        // The field hands Return on through the message loop.
        testing_support::pumpMessagesUntil ([&] { return s.seedEditor.getText() == c.shown && scene.value ("seed") == c.committed; }, 3000);
        // The wait's own result is not used: if it times out, these checks fail and print the
        // actual values.
        EXPECT_EQ (scene.value ("seed"), c.committed) << c.typed;
        EXPECT_EQ (s.seedEditor.getText(), c.shown) << c.typed;
    }
}

TEST (SurfaceCommands, ZoomKeepsTheSpanBetweenTwoHundredthsAndTheWholeSample)
{
    CommandScene scene (OrvelSurface::sound);
    REQUIRE_WINDOW (scene);
    auto& s = *scene.surface;
    auto& canvas = s.sampleCanvas;
    // Zooming in halves the span and zooming out doubles it, about this position. In the first
    // case 0.03 becomes 0.015, is raised to 0.02 and lies 0.01 to each side of 0.5.
    scene.processor.playhead = 0.5f;
    struct Case { float start, end; juce::Button* button; float newStart, newEnd; };
    const Case cases[] {
        { 0.4f, 0.43f, &s.zoomInButton, 0.49f, 0.51f },   // 0.015 is raised to 0.02, about the head
        { 0.2f, 0.8f, &s.zoomOutButton, 0.0f, 1.0f },     // 1.2 is the whole sample
        { 0.0f, 1.0f, &s.zoomInButton, 0.25f, 0.75f },
    };
    for (auto& c : cases)
    {
        canvas.viewStart = c.start;
        canvas.viewEnd = c.end;
        scene.window.click (*c.button);
        EXPECT_NEAR (canvas.viewStart, c.newStart, 1e-5f);
        EXPECT_NEAR (canvas.viewEnd, c.newEnd, 1e-5f);
    }
    // Near the end the view stops at the sample's end.
    scene.processor.playhead = 0.99f;
    // The span halves from 0.4 to 0.2. Centred on 0.99 it would be 0.89..1.09, so it is shifted
    // back to 0.8..1.0 with its length kept, not cut off at 1.
    canvas.viewStart = 0.0f;
    canvas.viewEnd = 0.4f;
    scene.window.click (s.zoomInButton);
    EXPECT_NEAR (canvas.viewStart, 0.8f, 1e-5f);
    EXPECT_NEAR (canvas.viewEnd, 1.0f, 1e-5f);
}

TEST (SurfaceCommands, MidiLearnMenuArmsClearsAndCancels)
{
    CommandScene scene (OrvelSurface::mixer);
    REQUIRE_WINDOW (scene);
    auto& s = *scene.surface;
    auto& p = scene.processor;

    // Nothing mapped: plain names, "Clear mapping" there but disabled.
    scene.window.click (s.midiLearnButton);
    auto* panel = scene.openPanel();
    ASSERT_NE (panel, nullptr);
    auto rows = scene.rowTexts (panel->root);
    // A row's place in the menu is also its index in the MIDI arrays: 11 is Master, 1 is Drift and
    // 2 is Bloom.
    EXPECT_EQ (rows[11], "Master");
    ASSERT_EQ (panel->root.back().text, "Clear mapping");
    EXPECT_FALSE (panel->root.back().enabled);
    panel->finish (0, {}, true);
    testing_support::pumpMessages (20);

    // Master on controller 7 of channel 1 (code 7), Drift on controller 2 of channel 2 (130).
    p.midiMappings[11] = 7;
    // The code is 128 for each channel above the first, plus the controller: 130 = 128 + 2.
    p.midiMappings[1] = 130;
    // Values other than the cleared state, so that the checks for -1 and false below show a real
    // reset.
    p.midiValues[11] = 64;
    p.midiPickup[11] = true;
    scene.window.click (s.midiLearnButton);
    panel = scene.openPanel();
    ASSERT_NE (panel, nullptr);
    rows = scene.rowTexts (panel->root);
    EXPECT_EQ (rows[11], "Master   CC 7 / Ch 1");
    EXPECT_EQ (rows[1], "Drift   CC 2 / Ch 2");
    EXPECT_EQ (rows[0], "Scene Morph");
    auto& clear = panel->root.back();
    ASSERT_TRUE (clear.enabled);
    // The submenu lists just the mapped targets, in array order.
    EXPECT_EQ (scene.rowTexts (clear.sub), texts ({ "Drift", "Master" }));

    // Clearing Master through the submenu's row.
    panel->activate (scene.rowIndex (*panel, "Clear mapping"));
    // Activating the row replaces the shown level with its submenu, so the next rowIndex()
    // searches these two rows.
    ASSERT_EQ (panel->visible.size(), 2u);
    scene.window.click (*panel->rowButtons[(size_t) scene.rowIndex (*panel, "Master")]);
    // The pick takes effect through the message loop, so the mapping is waited for before the rest
    // is checked.
    testing_support::pumpMessagesUntil ([&] { return p.midiMappings[11].load() == -1; }, 3000);
    EXPECT_EQ (p.midiMappings[11].load(), -1);
    EXPECT_EQ (p.midiValues[11].load(), -1);
    EXPECT_FALSE (p.midiPickup[11].load());
    EXPECT_EQ (p.midiMappings[1].load(), 130);
    EXPECT_EQ (s.statusMessage, "MIDI mapping cleared.");
    testing_support::pumpMessages (20);

    // Arming "Bloom", then pressing again cancels instead of opening the menu.
    scene.window.click (s.midiLearnButton);
    panel = scene.openPanel();
    ASSERT_NE (panel, nullptr);
    scene.window.click (*panel->rowButtons[(size_t) scene.rowIndex (*panel, "Bloom")]);
    testing_support::pumpMessagesUntil ([&] { return p.midiLearnTarget.load() == 2; }, 3000);
    EXPECT_EQ (p.midiLearnTarget.load(), 2);
    EXPECT_EQ (s.statusMessage, "Move a MIDI control to assign Bloom.");
    testing_support::pumpMessages (20);
    // Set by hand, so the -1 expected after the cancel has to come from a reset.
    s.lastMidiLearnTarget = 2;
    scene.window.click (s.midiLearnButton);
    EXPECT_EQ (p.midiLearnTarget.load(), -1);
    EXPECT_EQ (s.lastMidiLearnTarget, -1);
    EXPECT_EQ (s.statusMessage, "MIDI learn canceled.");
    EXPECT_EQ (scene.openPanel(), nullptr);
}

TEST (SurfaceCommands, DrumGridQueueAndRecordSource)
{
    CommandScene scene (OrvelSurface::drums);
    REQUIRE_WINDOW (scene);
    auto& s = *scene.surface;
    auto& p = scene.processor;
    s.drumsView = 1;
    s.layout();

    // A step click toggles its step and selects the step mode.
    ASSERT_EQ (scene.value ("drumSequencer"), 0.0f);
    // Read before the click, so the check is for an inversion and does not depend on the default
    // pattern.
    const float step = scene.value (OrvelProcessor::drumStepId (1, 3));
    scene.window.click (*s.drumStepSwitches[1][3]);
    EXPECT_EQ (scene.value (OrvelProcessor::drumStepId (1, 3)), 1.0f - step);
    EXPECT_EQ (scene.value ("drumSequencer"), 1.0f);

    // CLEAR GRID: every step off in one undo step; the mode stays.
    std::vector<float> before;
    // Flattens the grid lane by lane: lane 1, step 3 is entry 1 x 16 + 3 = 19. The check after the
    // undo relies on this order.
    for (int lane = 0; lane < 4; ++lane)
        for (int step = 0; step < 16; ++step)
            before.push_back (scene.value (OrvelProcessor::drumStepId (lane, step)));
    // The step click above has already added to the stack, so the count is compared with this one,
    // not with zero.
    const auto steps = p.undoStack.size();
    scene.window.click (s.clearGridButton);
    EXPECT_EQ (p.undoStack.size(), steps + 1);
    EXPECT_EQ (p.undoStack.back().label, "Clear drum steps");
    for (int lane = 0; lane < 4; ++lane)
        for (int step = 0; step < 16; ++step)
            EXPECT_EQ (scene.value (OrvelProcessor::drumStepId (lane, step)), 0.0f) << lane << " " << step;
    EXPECT_EQ (scene.value ("drumSequencer"), 1.0f);
    // A single undo has to bring back the whole grid, including the step toggled above.
    p.undo();
    for (int lane = 0; lane < 4; ++lane)
        for (int step = 0; step < 16; ++step)
            EXPECT_EQ (scene.value (OrvelProcessor::drumStepId (lane, step)), before[(size_t) (lane * 16 + step)]);

    // "Queue N" stores step N - 1.
    s.page = OrvelSurface::phrase;
    s.layout();
    for (int n : { 1, 5, 8 })
    {
        // Checked before the click, so a wrongly labelled button stops the test instead of queuing
        // another step.
        ASSERT_EQ (s.queueButtons[(size_t) n - 1].getButtonText(), "Queue " + juce::String (n));
        scene.window.click (s.queueButtons[(size_t) n - 1]);
        EXPECT_EQ (p.queuedPhraseStep.load(), n - 1);
    }

    // The resample source switch reads its state.
    s.resampleFromOutput = true;
    for (auto [fromOutput, text] : { std::pair { false, "REC: INPUT" }, { true, "REC: OUTPUT" } })
    {
        // triggerClick() only posts the click, so the message loop must run before the state is
        // read. Starting from true, the first click gives input and the second output; the order
        // of the pairs depends on that.
        s.recordSourceButton.triggerClick();
        testing_support::pumpMessages (10);
        EXPECT_EQ (s.resampleFromOutput, fromOutput);
        EXPECT_EQ (s.recordSourceButton.getButtonText(), text);
    }
}

TEST (SurfaceCommands, HelpTextFollowsTheDeliverableTheProcessorWasMadeFor)
{
    testing_support::ScopedTemporaryHome home;
    // As the application makes its processor; a host's processor keeps another type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto application = std::make_unique<OrvelProcessor>();
    // The type is picked up when a processor is constructed, so it is set right before each one is
    // made.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto plugin = std::make_unique<OrvelProcessor>();
    // Put back, or processors made by later tests would also count as VST3.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    EXPECT_TRUE (OrvelSurface (*application).helpText().startsWith ("Open Audio / MIDI Settings above the instrument"));
    EXPECT_TRUE (OrvelSurface (*plugin).helpText().startsWith ("Use an instrument track for Orvel Grains Instrument"));
}
