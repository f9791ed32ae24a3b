// The compact header driven as a user would in a window on the desktop: the HARMONY menu through
// the menu panel, and the tempo stepper's buttons, value box and arrow keys, each change one
// undo step named after its parameter.
#include "surface/OrvelSurface.h"

#include "TestSupport.h"
#include "core/OrvelProcessor.h"
#include "editor/OrvelMenuPanel.h"
#include "editor/WindowDriver.h"

namespace
{
// The surface as the editor holds it, in compact form, inside an editor in a window.
struct HeaderScene
{
    // Members are built in this order and destroyed in reverse, so the temporary home is in place
    // before the processor is created and goes last, and the surface and the editor, both built on
    // the processor, go before it.
    testing_support::ScopedTemporaryHome home;
    window_driver::Window window { 1140, 524 };
    OrvelProcessor processor;
    window_driver::StubEditor editor { processor };
    OrvelSurface surface { processor };
    // Counts calls to onLayoutChanged, which lets the tests tell a menu choice that switches page
    // from one that only changes a parameter.
    int relayouts = 0;

    HeaderScene()
    {
        surface.useCompactChrome();
        surface.onLayoutChanged = [this] { ++relayouts; };
        editor.setBounds (0, 0, 1140, 524);
        window.top.addAndMakeVisible (editor);
        surface.setBounds (0, 0, 1140, 524);
        editor.addAndMakeVisible (surface);
        // Setting the page does not move any components by itself, so layout() has to follow it.
        // Neither this call nor the setBounds above may raise the counter, as the tests expect it
        // to be 0 until a page switch.
        surface.page = OrvelSurface::sound;
        surface.layout();
    }

    float value (const char* id) { return testing_support::plainValue (processor, id); }

    // Looks the menu up afresh among the editor's children on each call and passes over a finished
    // panel, so nullptr means that no menu is open even if a closed one is still attached. Fetch
    // it again after a click rather than keeping the pointer.
    OrvelMenuPanel* panel()
    {
        for (auto* child : editor.getChildren())
            if (auto* open = dynamic_cast<OrvelMenuPanel*> (child); open != nullptr && ! open->finished)
                return open;
        return nullptr;
    }

    // Clicks HARMONY and returns the panel's rows as "text" or "text (ticked)".
    std::vector<juce::String> openMenu()
    {
        // Cleared before the click, so whatever is on the stack afterwards comes from this menu
        // visit and tests can expect exactly one step, or none after a dismissal.
        processor.undoStack.clear();
        window.click (surface.harmonyButton);
        std::vector<juce::String> rows;
        auto* open = panel();
        if (open == nullptr)
        {
            // The ASSERT macros return without a value and cannot be used in a function that
            // returns one. The failure is recorded here instead, and the caller gets an empty
            // list.
            ADD_FAILURE() << "HARMONY opened no menu";
            return rows;
        }
        EXPECT_EQ (open->target.get(), &surface.harmonyButton);
        for (auto* node : open->visible)
            rows.push_back (node->text + (node->ticked ? " (ticked)" : ""));
        return rows;
    }

    // Clicks the row whose text is `text` on the shown level; a submenu opens in place.
    void click (const juce::String& text)
    {
        // A fatal failure here leaves only this helper; the calling test carries on.
        auto* open = panel();
        ASSERT_NE (open, nullptr);
        for (size_t i = 0; i < open->visible.size(); ++i)
            if (open->visible[i]->text == text)
            {
                // rowButtons runs parallel to visible, so one index serves both. The click may
                // replace the rows, hence the return straight after the messages are pumped
                // instead of another turn of the loop.
                window.click (*open->rowButtons[i]);
                testing_support::pumpMessages (20);
                return;
            }
        FAIL() << "no menu row " << text;
    }

    juce::Slider& tempo() { return surface.dials.at ("tempo")->slider; }

    // Finds the button by its text among the slider's own children. It returns a reference and so
    // has no null to give back: a missing button throws, which fails the test.
    juce::Button& stepButton (const juce::String& text)
    {
        for (auto* child : tempo().getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return *button;
        throw std::logic_error ("tempo has no button " + text.toStdString());
    }
};
}

TEST (SurfaceHeader, HarmonyMenuTicksFollowTheParameters)
{
    HeaderScene scene;
    REQUIRE_WINDOW (scene);
    struct Case { float harmonic, hostSync, bars; const char* first; const char* second; const char* ticked; };
    const Case cases[] {
        { 1.0f, 0.0f, 3.0f, "Scale-quantized grains (ticked)", "Follow host tempo / transport", "3 bars (ticked)" },
        { 0.0f, 1.0f, 1.0f, "Scale-quantized grains", "Follow host tempo / transport (ticked)", "1 bar (ticked)" },
        { 0.0f, 0.0f, 8.0f, "Scale-quantized grains", "Follow host tempo / transport", "8 bars (ticked)" },
    };
    for (auto& c : cases)
    {
        // All three parameters are set before the menu is opened, since the ticks are read from
        // the rows as they stand once it is open.
        testing_support::setPlain (scene.processor, "harmonic", c.harmonic);
        testing_support::setPlain (scene.processor, "hostSync", c.hostSync);
        testing_support::setPlain (scene.processor, "bars", c.bars);
        const auto rows = scene.openMenu();
        ASSERT_EQ (rows.size(), 4u);
        EXPECT_EQ (rows[0], c.first);
        EXPECT_EQ (rows[1], c.second);
        EXPECT_EQ (rows[2], "Bars per chord");
        EXPECT_EQ (rows[3], "Edit chord journey and bass phrase...");

        scene.click ("Bars per chord");
        std::vector<juce::String> bars;
        // Gathers every ticked row rather than looking for the expected one, so a second tick left
        // on another bar count would also fail the comparison.
        for (auto* node : scene.panel()->visible)
            if (node->ticked)
                bars.push_back (node->text + " (ticked)");
        EXPECT_EQ (bars, std::vector<juce::String> { c.ticked }) << c.ticked;
        EXPECT_EQ (scene.panel()->visible.size(), 8u);
        // Closes the menu without choosing, so the next case starts with no panel open.
        scene.window.click (scene.panel()->closeButton);
        testing_support::pumpMessages (20);
    }
}

TEST (SurfaceHeader, HarmonyMenuChoicesAreOneUndoStepEach)
{
    HeaderScene scene;
    REQUIRE_WINDOW (scene);
    // The starting values make each case a real change: bars goes 4, 8, 1, harmonic goes 1, 0, 1
    // and hostSync goes 0, 1. The cases build on each other, so reordering them can leave one with
    // nothing to change.
    testing_support::setPlain (scene.processor, "bars", 4.0f);
    testing_support::setPlain (scene.processor, "harmonic", 1.0f);
    testing_support::setPlain (scene.processor, "hostSync", 0.0f);

    struct Case { std::vector<const char*> path; const char* id; float expected; const char* undoName; };
    const Case cases[] {
        { { "Bars per chord", "8 bars" }, "bars", 8.0f, "Bars per chord" },
        { { "Bars per chord", "1 bar" }, "bars", 1.0f, "Bars per chord" },
        { { "Scale-quantized grains" }, "harmonic", 0.0f, "Shared harmony" },
        { { "Scale-quantized grains" }, "harmonic", 1.0f, "Shared harmony" },
        { { "Follow host tempo / transport" }, "hostSync", 1.0f, "Host tempo sync" },
    };
    for (auto& c : cases)
    {
        scene.openMenu();
        for (auto* row : c.path)
            scene.click (row);
        // Choosing a final row must also close the menu, including from inside the submenu.
        EXPECT_EQ (scene.panel(), nullptr) << c.path.back();
        EXPECT_EQ (scene.value (c.id), c.expected) << c.path.back();
        ASSERT_EQ (scene.processor.undoStack.size(), 1u) << c.path.back();
        EXPECT_EQ (scene.processor.undoStack.back().label, c.undoName);
    }
    EXPECT_EQ (scene.surface.page, OrvelSurface::sound);
    EXPECT_EQ (scene.relayouts, 0);
}

TEST (SurfaceHeader, EditChordJourneyOpensPhraseAndDismissalChangesNothing)
{
    HeaderScene scene;
    REQUIRE_WINDOW (scene);
    const float before[] { scene.value ("harmonic"), scene.value ("hostSync"), scene.value ("bars") };

    // Dismissed at the top level, from inside the submenu, and with Escape.
    for (int way = 0; way < 3; ++way)
    {
        scene.openMenu();
        if (way == 1)
            scene.click ("Bars per chord");
        if (way == 2)
            scene.window.press (juce::KeyPress::escapeKey);
        else
            scene.window.click (scene.panel()->closeButton);
        testing_support::pumpMessages (20);
        EXPECT_EQ (scene.panel(), nullptr) << way;
        EXPECT_TRUE (scene.processor.undoStack.empty()) << way;
        EXPECT_EQ (scene.surface.page, OrvelSurface::sound) << way;
    }
    EXPECT_EQ (scene.relayouts, 0);
    EXPECT_EQ (scene.value ("harmonic"), before[0]);
    EXPECT_EQ (scene.value ("hostSync"), before[1]);
    EXPECT_EQ (scene.value ("bars"), before[2]);

    scene.openMenu();
    scene.click ("Edit chord journey and bass phrase...");
    EXPECT_EQ (scene.surface.page, OrvelSurface::phrase);
    // The page switch reports exactly one layout change and, as checked below, adds no undo step.
    EXPECT_EQ (scene.relayouts, 1);
    EXPECT_TRUE (scene.surface.phraseDiceButton.isVisible()) << "the PHRASE page is laid out";
    EXPECT_FALSE (scene.surface.sampleCanvas.isVisible());
    EXPECT_TRUE (scene.processor.undoStack.empty());
}

TEST (SurfaceHeader, TempoStepperStepsByWholeBeatsOneUndoStepEach)
{
    HeaderScene scene;
    REQUIRE_WINDOW (scene);
    auto& tempo = scene.tempo();
    EXPECT_EQ (tempo.getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_EQ (tempo.getTextBoxPosition(), juce::Slider::TextBoxLeft);
    EXPECT_EQ (tempo.getTextBoxWidth(), 88);
    EXPECT_EQ (tempo.getTextBoxHeight(), 34);
    EXPECT_EQ (tempo.getInterval(), 1.0);
    EXPECT_EQ (tempo.getMinimum(), 30.0);
    EXPECT_EQ (tempo.getMaximum(), 180.0);
    EXPECT_TRUE (tempo.getTooltip().startsWith ("Tap - / + to change BPM"));
    // The steps start from 72, and messages are pumped so the slider can take up the new value
    // before the first click, which expects 73.
    testing_support::setPlain (scene.processor, "tempo", 72.0f);
    testing_support::pumpMessages (5);

    // Each expected value follows from the step before it: 72 becomes 73, 74, 73, then 97 and 120
    // as typed, then 121 and 120 by arrow key. A step added in the middle shifts the relative ones
    // after it.
    struct Step { const char* what; std::function<void()> act; float expected; };
    const Step steps[] {
        { "+", [&] { scene.window.click (scene.stepButton ("+")); }, 73.0f },
        { "+ again", [&] { scene.window.click (scene.stepButton ("+")); }, 74.0f },
        { "-", [&] { scene.window.click (scene.stepButton ("-")); }, 73.0f },
        { "typed 97", [&] { scene.window.typeInto (tempo, "97"); }, 97.0f },
        { "typed 120 BPM", [&] { scene.window.typeInto (tempo, "120 BPM"); }, 120.0f },
        { "up arrow", [&] { tempo.grabKeyboardFocus(); scene.window.press (juce::KeyPress::upKey); }, 121.0f },
        { "down arrow", [&] { tempo.grabKeyboardFocus(); scene.window.press (juce::KeyPress::downKey); }, 120.0f },
    };
    for (auto& step : steps)
    {
        // Cleared for each step, so a single entry shows that one gesture makes one undo step,
        // typing included.
        scene.processor.undoStack.clear();
        step.act();
        testing_support::pumpMessages (10);
        EXPECT_EQ (scene.value ("tempo"), step.expected) << step.what;
        ASSERT_EQ (scene.processor.undoStack.size(), 1u) << step.what;
        EXPECT_EQ (scene.processor.undoStack.back().label, "Tempo") << step.what;
    }

    // A typed fraction lands on a whole beat; Shift with an arrow is left alone.
    scene.window.typeInto (tempo, "88.6");
    // 88.6 tells rounding from truncation, which would give 88.
    EXPECT_EQ (scene.value ("tempo"), 89.0f);
    // Drops the step left by the typed value, so an empty stack below can only mean that the
    // shifted arrow did nothing.
    scene.processor.undoStack.clear();
    tempo.grabKeyboardFocus();
    scene.window.press (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (scene.value ("tempo"), 89.0f);
    EXPECT_TRUE (scene.processor.undoStack.empty());
}
