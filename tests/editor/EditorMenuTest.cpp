// Main menu: items, order and ids with and without the application's hooks, results, the
// starting section and voice of the panels, and one panel at a time.
#include "core/OrvelProcessor.h"
#include "editor/OrvelEditor.h"
#include "editor/OrvelMenuPanel.h"
#include "editor/OrvelPopoverPanel.h"
#include "editor/OrvelSoundDesignerPanel.h"
#include "editor/OrvelVoiceFilterPanel.h"
#include "TestSupport.h"

namespace
{
// The menu as (id, text) in order, a separator as (0, "-").
std::vector<std::pair<int, juce::String>> entries (const juce::PopupMenu& menu)
{
    std::vector<std::pair<int, juce::String>> list;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        list.emplace_back (item.isSeparator ? 0 : item.itemID, item.isSeparator ? juce::String ("-") : item.text);
        EXPECT_TRUE (item.isSeparator || (item.isEnabled && ! item.isTicked)) << item.text;
    }
    return list;
}

struct EditorFixture
{
    OrvelProcessor processor;
    std::unique_ptr<OrvelEditor> editor { dynamic_cast<OrvelEditor*> (processor.createEditor()) };
};
}

TEST (EditorMenu, ItemsInOrder)
{
    EditorFixture f;
    ASSERT_NE (f.editor, nullptr);
    const std::vector<std::pair<int, juce::String>> plugin {
        { 11, "Dice - full ambient patch" }, { 12, "Init / Dark Canvas" }, { 14, "Sound designer..." }, { 13, "Voice filters..." },
        { 1, "Variation" }, { 2, "Resample (replaces source)" }, { 7, "Browse / share takes..." }, { 0, "-" },
        { 3, "Save project..." }, { 4, "Open project..." }, { 5, "Save user preset..." }, { 0, "-" },
        { 8, "Previous preset" }, { 9, "Next preset" }, { 0, "-" }, { 10, "Audio performance..." }, { 0, "-" }, { 6, "Help" },
    };
    EXPECT_EQ (entries (f.editor->mainMenu()), plugin);

    f.processor.resampling = true;
    EXPECT_EQ (entries (f.editor->mainMenu())[5].second, "Stop resampling");
    f.processor.resampling = false;

    // The application's items stand between separators before "Help"; its ids reach its hook.
    std::vector<int> chosen;
    f.editor->addMenuItems = [] (juce::PopupMenu& m)
    {
        m.addItem (1000, "Audio device...");
        m.addItem (1001, "Quit");
    };
    f.editor->menuItemChosen = [&] (int id) { chosen.push_back (id); };
    auto application = plugin;
    application.insert (application.end() - 2, { { 0, "-" }, { 1000, "Audio device..." }, { 1001, "Quit" } });
    EXPECT_EQ (entries (f.editor->mainMenu()), application);

    const auto steps = f.processor.undoStack.size();
    f.editor->menuResult (1001);
    f.editor->menuResult (0);
    EXPECT_EQ (chosen, std::vector<int> { 1001 });
    EXPECT_EQ (f.processor.undoStack.size(), steps);
}

// With no factory preset current, previous loads 103 and next 0; from 104 next wraps to 0.
TEST (EditorMenu, PreviousAndNextPreset)
{
    EditorFixture f;
    ASSERT_EQ (f.processor.preset.load(), -1);
    f.editor->menuResult (8);
    EXPECT_EQ (f.processor.preset.load(), 103);
    f.processor.preset = -1;
    f.editor->menuResult (9);
    EXPECT_EQ (f.processor.preset.load(), 0);
    f.processor.preset = 104;
    f.editor->menuResult (9);
    EXPECT_EQ (f.processor.preset.load(), 0);
    f.editor->menuResult (8);
    EXPECT_EQ (f.processor.preset.load(), 104);
}

// The panels open on the part of the instrument on screen, one at a time.
TEST (EditorMenu, PanelsStartFromThePageShown)
{
    struct Case { bool perform; int page, voice, section; };
    const Case cases[] {
        { true, 0, 1, 1 }, { false, 1, 1, 1 }, { false, 5, 2, 2 }, { false, 9, 7, 6 }, { false, 2, 5, 8 },
        { false, 0, 0, 0 }, { false, 3, 0, 0 }, { false, 10, 0, 0 },
    };
    EditorFixture f;
    auto& editor = *f.editor;
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.perform ? "PERFORM " : "page ") + juce::String (c.page));
        editor.showPage (c.page);
        if (c.perform)
            editor.showPerform();
        editor.menuResult (14);
        auto* designer = dynamic_cast<OrvelSoundDesignerPanel*> (editor.soundDesignerPanel.get());
        ASSERT_NE (designer, nullptr);
        EXPECT_EQ (designer->section, c.section);
        editor.menuResult (13);
        EXPECT_EQ (editor.soundDesignerPanel, nullptr) << "the designer closes for the voice filters";
        auto* filters = dynamic_cast<OrvelVoiceFilterPanel*> (editor.voiceFilterPanel.get());
        ASSERT_NE (filters, nullptr);
        EXPECT_EQ (filters->channel, c.voice);
    }

    // A second opening makes a new panel; the master strip's buttons open theirs.
    juce::Component::SafePointer<juce::Component> first (editor.voiceFilterPanel.get());
    editor.menuResult (13);
    EXPECT_EQ (first.getComponent(), nullptr) << "the first panel is deleted";
    EXPECT_NE (editor.voiceFilterPanel, nullptr);
    editor.masterStrip.designButton.triggerClick();
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return editor.soundDesignerPanel != nullptr; }));
    EXPECT_EQ (editor.voiceFilterPanel, nullptr);
    editor.masterStrip.audioButton.triggerClick();
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return editor.audioPerformancePanel != nullptr; }));
    EXPECT_EQ (editor.soundDesignerPanel, nullptr);
    int children = 0;
    for (auto* child : editor.getChildren())
        children += dynamic_cast<OrvelPopoverPanel*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (children, 1);
}

// The menu's result arrives after its card closed; by then the editor may be gone.
TEST (EditorMenu, ResultAfterTheEditorIsGoneIsIgnored)
{
    EditorFixture f;
    f.editor->showMenu();
    OrvelMenuPanel* menu = nullptr;
    for (auto* child : f.editor->getChildren())
        if (auto* panel = dynamic_cast<OrvelMenuPanel*> (child))
            menu = panel;
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->target.get(), &f.editor->menuButton);
    auto result = menu->onResult;
    f.editor.reset();
    result (9);
    EXPECT_EQ (f.processor.preset.load(), -1);
}
