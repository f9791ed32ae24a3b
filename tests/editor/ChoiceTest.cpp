// Choice lists open the menu panel, never the framework's popup: ticks, headings, titles,
// choosing and dismissing, and a list destroyed while its panel is open.
#include "editor/Choice.h"
#include "editor/InstrumentLook.h"
#include "editor/Theme.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <memory>

namespace
{
using testing_support::setPlain;

// Holds one list in a real window. The window is the first member and so is destroyed last, after
// the look it draws with, which is why the destructor takes things down by hand.
struct ChoiceScene
{
    ChoiceScene() { window.top.setLookAndFeel (&look); }
    ~ChoiceScene()
    {
        // The lists go first so that a panel still open is told to close; the message turn then
        // deletes it while the look is still set and alive.
        choice.reset();
        bare.reset();
        testing_support::pumpMessages (20);  // closed panels delete themselves on the next turn
        window.top.setLookAndFeel (nullptr);
    }

    // The reference stays valid until choice is reset or add is called again.
    Choice& add (const char* id, const char* caption)
    {
        choice = std::make_unique<Choice> (processor, id, caption);
        choice->setBounds (20, 20, 240, 60);
        window.top.addAndMakeVisible (*choice);
        return *choice;
    }

    // Clicks the list through the window; the framework opens its popup on the next turn.
    OrvelMenuPanel* open (OrvelChoice& box)
    {
        // Returns null if no panel shows up within the time limit, so callers assert on the result
        // before using it.
        window.click (box);
        testing_support::pumpMessagesUntil ([&] { return box.openPanel != nullptr; }, 5000);
        return box.openPanel.getComponent();
    }

    window_driver::Window window { 700, 760 };
    InstrumentLook look;
    OrvelProcessor processor;
    std::unique_ptr<Choice> choice;
    std::unique_ptr<OrvelChoice> bare;
};

// Walks depth first, so ticks inside submenus are collected along with those of the top level.
juce::StringArray tickedTexts (const OrvelMenuPanel::Level& level)
{
    juce::StringArray texts;
    for (auto& node : level)
    {
        if (node.ticked)
            texts.add (node.text);
        texts.addArray (tickedTexts (node.sub));
    }
    return texts;
}

}

TEST (Choice, ChoosingInThePanelSetsTheParameterAsOneStep)
{
    ChoiceScene scene;
    REQUIRE_WINDOW (scene);
    auto& box = scene.add ("root", "KEY").box;
    setPlain (scene.processor, "root", 3.0f);
    // Item ids start at 1 because JUCE keeps 0 for "nothing selected", so parameter value 3 is id
    // 4.
    EXPECT_EQ (box.getSelectedId(), 4);
    EXPECT_EQ (box.getTooltip(), "Choose KEY");

    auto* panel = scene.open (box);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->titleLabel.getText(), "KEY");
    ASSERT_EQ (panel->root.size(), 12u);
    EXPECT_EQ (tickedTexts (panel->root), juce::StringArray ("D#")) << "only the selected entry is ticked";

    // Row 9 counts from 0 and matches the parameter value expected below.
    scene.window.click (*panel->rowButtons[9]);  // "A"
    EXPECT_EQ (box.openPanel, nullptr);
    EXPECT_FLOAT_EQ (scene.processor.parameters.getRawParameterValue ("root")->load(), 9.0f);
    // The size of 1 also shows that setPlain above recorded no undo step of its own.
    ASSERT_EQ (scene.processor.undoStack.size(), 1u);
    EXPECT_EQ (scene.processor.undoStack.back().label, scene.processor.parameters.getParameter ("root")->getName (64));

    // Dismissed: nothing changes, and the list opens again.
    panel = scene.open (box);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (tickedTexts (panel->root), juce::StringArray ("A"));
    scene.window.press (juce::KeyPress::escapeKey);
    EXPECT_EQ (box.openPanel, nullptr);
    EXPECT_FLOAT_EQ (scene.processor.parameters.getRawParameterValue ("root")->load(), 9.0f);
    EXPECT_EQ (scene.processor.undoStack.size(), 1u);
    // This panel is left open on purpose of the check, and the scene's destructor closes it.
    EXPECT_NE (scene.open (box), nullptr);
}

TEST (Choice, TextureListsGroupTheirEntriesUnderFiveHeadings)
{
    ChoiceScene scene;
    REQUIRE_WINDOW (scene);
    auto& box = scene.add ("textureTypeB", "TEXTURE B").box;
    auto* panel = scene.open (box);
    ASSERT_NE (panel, nullptr);

    juce::StringArray headings;
    int entries = 0;
    for (auto& node : panel->root)
    {
        // Headings sit in the same level as the entries and are told apart by being disabled.
        if (node.enabled)
            ++entries;
        else
            headings.add (node.text + "@" + juce::String (entries));  // with the count of entries before it
    }
    // The running counts give the group sizes: 16, 5, 6, 5 and, up to the total of 36, 4.
    EXPECT_EQ (headings, juce::StringArray ({ "Originals@0", "Air + weather@16", "Mechanical + rhythmic@21",
                                              "Harmonic beds@27", "Resonant cinema@32" }));
    EXPECT_EQ (entries, 36);
    // Index 0 is the first heading, so the first entry is at index 1. Ids skip the headings: the
    // last of the 41 nodes has id 36.
    EXPECT_EQ (panel->root[1].text, "RAIN");
    EXPECT_EQ (panel->root[1].id, 1);
    EXPECT_EQ (panel->root.back().id, 36);
    EXPECT_EQ (panel->titleLabel.getText(), "TEXTURE B");
}

TEST (Choice, PanelTitleIsTheCaptionElseTheListsName)
{
    ChoiceScene scene;
    REQUIRE_WINDOW (scene);
    auto& box = scene.add ("evolveTextureRateA", "EVOLUTION CLOCK A").box;
    // This list has a help text of its own in place of "Choose " and the caption, and its panel is
    // titled with the parameter's name.
    EXPECT_TRUE (box.getTooltip().startsWith ("Set this layer's own clock."));
    auto* panel = scene.open (box);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->titleLabel.getText(), scene.processor.parameters.getParameter ("evolveTextureRateA")->getName (128));
}

TEST (Choice, DestroyedWithItsPanelOpenClosesThePanelUnheard)
{
    ChoiceScene scene;
    REQUIRE_WINDOW (scene);
    auto& box = scene.add ("scale", "SCALE").box;
    // A SafePointer turns null when its component is deleted, so the test can tell a closed panel
    // from a deleted one.
    juce::Component::SafePointer<OrvelMenuPanel> panel = scene.open (box);
    ASSERT_NE (panel, nullptr);
    int changes = 0;
    box.onChange = [&] { ++changes; };

    // Destroys the list too, so box dangles from here on and only the panel and the counter may be
    // used.
    scene.choice.reset();
    ASSERT_NE (panel, nullptr) << "the panel goes on the next turn";
    EXPECT_TRUE (panel->finished);
    EXPECT_FALSE (panel->isShowing());
    // With finished set, activating a row must reach neither the callback nor the parameter, both
    // checked below.
    panel->activate (2);  // a late click finds it closed
    testing_support::pumpMessages (20);
    EXPECT_EQ (panel, nullptr);
    EXPECT_EQ (changes, 0);
    EXPECT_FLOAT_EQ (scene.processor.parameters.getRawParameterValue ("scale")->load(), 0.0f);
    EXPECT_TRUE (scene.processor.undoStack.empty());
}

TEST (OrvelChoice, BareListsEmptyAndDisabled)
{
    ChoiceScene scene;
    REQUIRE_WINDOW (scene);
    scene.bare = std::make_unique<OrvelChoice>();
    auto& box = *scene.bare;
    EXPECT_TRUE (box.getName().isEmpty());
    box.setBounds (20, 100, 200, 40);
    scene.window.top.addAndMakeVisible (box);

    auto* panel = scene.open (box);
    ASSERT_NE (panel, nullptr);
    ASSERT_EQ (panel->root.size(), 1u);
    // An empty list still opens, with one disabled row standing in for the missing entries.
    EXPECT_EQ (panel->root[0].text, "No choices available");
    EXPECT_EQ (panel->root[0].id, 1);
    EXPECT_FALSE (panel->root[0].enabled);
    scene.window.press (juce::KeyPress::escapeKey);

    // A submenu's entries are ticked too; the title falls back to the list's name.
    juce::PopupMenu inner;
    inner.addItem (11, "Eleven");
    inner.addItem (12, "Twelve");
    box.getRootMenu()->addItem (1, "One");
    box.getRootMenu()->addSubMenu ("More", inner);
    box.setName ("Chord 3");
    // Id 12 exists only in the submenu, so the tick must be found below the top level; the parent
    // row "More" stays unticked.
    box.setSelectedId (12, juce::dontSendNotification);
    panel = scene.open (box);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (tickedTexts (panel->root), juce::StringArray ("Twelve"));
    EXPECT_EQ (panel->titleLabel.getText(), "Chord 3");
    scene.window.press (juce::KeyPress::escapeKey);

    box.setEnabled (false);
    // Called directly, so the result doesn't rest on a disabled component ignoring mouse clicks.
    box.showPopup();
    EXPECT_EQ (box.openPanel, nullptr) << "a disabled list opens nothing";
}
