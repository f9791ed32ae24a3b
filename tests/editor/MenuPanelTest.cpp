// Menu panel: card geometry, reading menus, search, keys, results and the panel's lifetime.
#include "editor/OrvelMenuPanel.h"
#include "PaintProbe.h"
#include "WindowDriver.h"

#include <vector>

using window_driver::StubEditor;
using window_driver::StubProcessor;

namespace
{
// Ids run from 1, so the item in row i answers i + 1. A count of 0 gives an empty menu, which the
// card test uses for its one-row case.
juce::PopupMenu plainItems (int count, const juce::String& prefix = "Item ")
{
    juce::PopupMenu menu;
    for (int i = 1; i <= count; ++i)
        menu.addItem (i, prefix + juce::String (i));
    return menu;
}

// Sets only the target component. The panel takes its host, its anchor rectangle and its title
// from that target, so the target has to be placed in its parent before the menu is shown.
juce::PopupMenu::Options at (juce::Component& target)
{
    return juce::PopupMenu::Options().withTargetComponent (&target);
}

// Panels close on the message loop's next turn; a test that opened some lets them go.
void letPanelsGo() { testing_support::pumpMessages (20); }

// An enabled item whose submenu has no items; the framework's addSubMenu would disable it itself.
juce::PopupMenu::Item emptySubmenu (const juce::String& text, bool withSeparator)
{
    // A fresh Item is enabled, and id 0 together with a non-null subMenu marks it as a submenu
    // entry. The reading code therefore meets an enabled entry that leads nowhere and has to
    // disable it itself.
    juce::PopupMenu::Item item (text);
    item.itemID = 0;
    item.subMenu = std::make_unique<juce::PopupMenu>();
    if (withSeparator)  // added as an item: addSeparator() leaves an empty menu alone
    {
        juce::PopupMenu::Item separator;
        separator.isSeparator = true;
        item.subMenu->addItem (std::move (separator));
    }
    return item;
}

// Reads the rows that pass the current search, not the whole level. The texts are copied, so the
// list stays valid after the panel changes level or goes away.
juce::StringArray visibleTexts (const OrvelMenuPanel& panel)
{
    juce::StringArray texts;
    for (auto* node : panel.visible)
        texts.add (node->text);
    return texts;
}

// An editor on the desktop with a MENU button where the header puts it.
struct Scene
{
    // The window is larger than the editor, so the editor keeps its full 1260 x 800. The target's
    // right edge is at 1250, which forces a 400 px card to the left: 1260 - 12 - 400 = 848.
    Scene()
    {
        editor.setBounds (0, 0, 1260, 800);
        window.top.addAndMakeVisible (editor);
        target.setBounds (1162, 8, 88, 44);
        editor.addAndMakeVisible (target);
    }

    // The panel belongs to the menu code, not to the caller. It is deleted on a later turn of the
    // message loop once it has finished, so a test that pumps messages after closing it should
    // hold it in a SafePointer.
    OrvelMenuPanel* show (const juce::PopupMenu& menu, std::function<void (int)> onResult = {})
    {
        return OrvelMenuPanel::show (menu, at (target), std::move (onResult), {});
    }

    // The order of these members matters: the editor refers to the processor and both components
    // sit inside the window. Destruction runs backwards, so the button goes first, then the
    // editor, the processor and the window.
    window_driver::Window window { 1300, 860 };
    StubProcessor processor;
    StubEditor editor { processor };
    juce::TextButton target { "MENU" };
};

}

// Card rectangles worked out by hand from the placement rules: width min(max(anchor width, 400),
// W - 24, 560); below the anchor with a 6 px gap when it fits above H - 12, else above it; 48 px a
// row plus 64, plus 44 with the search field, at most 620 and H - 24; 12 px margins.
TEST (MenuPanel, CardFollowsItsControlInsideTheHost)
{
    struct Case { const char* name; int W, H; juce::Rectangle<int> anchor; int items; bool search; juce::Rectangle<int> card; };
    // Worked through for the second row: 14 items need 14 x 48 + 64 + 44 = 780 px, cut to 600 - 24
    // = 576. Below the anchor that would end at 58 + 576 = 634, past 588, and above it there are
    // only 8 px, so y is held at 12. The right margin gives x = 760 - 12 - 400 = 348.
    const Case cases[] {
        { "MENU at 1260x800: pushed left to keep 12 px, 620 high at most", 1260, 800, { 1162, 8, 88, 44 }, 14, true, { 848, 58, 400, 620 } },
        { "MENU at 760x600: fits neither below nor above, held 12 px from the top", 760, 600, { 662, 8, 88, 44 }, 14, true, { 348, 12, 400, 576 } },
        { "anchor 5 px from the left edge", 1260, 800, { 5, 300, 120, 40 }, 4, false, { 12, 346, 400, 256 } },
        { "anchor near the bottom: above it with the same gap", 760, 600, { 40, 450, 240, 38 }, 5, false, { 40, 140, 400, 304 } },
        { "wide anchor: 560 wide at most", 1260, 800, { 100, 100, 700, 40 }, 3, false, { 100, 146, 560, 208 } },
        { "11 items: no search field", 1260, 800, { 300, 100, 100, 40 }, 11, false, { 300, 146, 400, 592 } },
        { "12 items: search field", 1260, 800, { 300, 100, 100, 40 }, 12, true, { 300, 146, 400, 620 } },
        { "empty menu: one row's height", 1260, 800, { 300, 200, 100, 40 }, 0, false, { 300, 246, 400, 112 } },
        { "300 px high host", 760, 300, { 40, 100, 200, 40 }, 20, true, { 40, 12, 400, 276 } },
        { "host too narrow for a margin on each side", 400, 600, { 200, 50, 80, 30 }, 2, false, { 12, 86, 376, 160 } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Processor, editor and target are new for each row, so no case inherits another's panel
        // or layout. The editor is destroyed with its panel still open, which finishes that panel
        // and leaves its deletion to the message loop.
        StubProcessor processor;
        StubEditor editor (processor);
        editor.setSize (c.W, c.H);
        juce::TextButton target ("Target");
        target.setBounds (c.anchor);
        editor.addAndMakeVisible (target);

        auto* panel = OrvelMenuPanel::show (plainItems (c.items), at (target), {}, {});
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getParentComponent(), &editor);
        // The panel covers the whole host and not just the card. The area around the card belongs
        // to it too, which is how it can dim the editor and catch clicks outside the card.
        EXPECT_EQ (panel->getBounds(), editor.getLocalBounds());
        EXPECT_EQ (panel->cardBounds, c.card);
        EXPECT_EQ (panel->searchBox.isVisible(), c.search);
        EXPECT_EQ (panel->emptyLabel.isVisible(), c.items == 0);
        // The holder has the full height of the rows even when the card is capped: 14 items give
        // 672 px, which the viewport then scrolls. With no items it keeps 48 px so that the empty
        // label has a row to stand in.
        EXPECT_EQ (panel->rowHolder.getHeight(), std::max (c.items, 1) * 48);
    }
    letPanelsGo();
}

// Inside the card (848, 58, 400, 620): 8 px margins, a 44 px header, 4 px, the 40 px search band,
// 4 px, the rows; the holder leaves 14 px for the scroll bar.
TEST (MenuPanel, HeaderSearchAndRowsInsideTheCard)
{
    StubProcessor processor;
    StubEditor editor (processor);
    editor.setSize (1260, 800);
    juce::TextButton target ("MENU");
    target.setBounds (1162, 8, 88, 44);
    editor.addAndMakeVisible (target);

    // Thirteen plain items and the submenu make 14 rows, enough for the search field and for a
    // card at its 620 px limit. "More" is the last row, index 13.
    juce::PopupMenu menu = plainItems (13);
    menu.addSubMenu ("More", plainItems (3));
    auto* panel = OrvelMenuPanel::show (menu, at (target), {}, {});
    EXPECT_EQ (panel->closeButton.getBounds(), juce::Rectangle<int> (1172, 66, 68, 44));
    EXPECT_FALSE (panel->backButton.isVisible());
    // The title starts 12 px inside the card and ends at 1168, 4 px before CLOSE at 1172.
    EXPECT_EQ (panel->titleLabel.getBounds(), juce::Rectangle<int> (860, 66, 308, 44));
    // The search band covers y 114 to 154, below the header's end at 110. The box is inset by 2 px
    // at top and bottom, hence y 116 and a height of 36.
    EXPECT_EQ (panel->searchBox.getBounds(), juce::Rectangle<int> (856, 116, 384, 36));
    // The rows begin at 154 + 4 = 158 and end 8 px above the card's bottom: 678 - 8 - 158 = 512. A
    // row button is 44 px high in a 48 px step, which leaves a 4 px gap between rows.
    EXPECT_EQ (panel->viewport.getBounds(), juce::Rectangle<int> (856, 158, 384, 512));
    EXPECT_EQ (panel->rowButtons[1]->getBounds(), juce::Rectangle<int> (0, 48, 370, 44));
    EXPECT_EQ (panel->rowButtons.size(), 14u);  // the largest level

    // activate takes a zero-based index into the shown rows, not an item id. The card keeps its
    // top left corner and shrinks to 3 x 48 + 64 = 208.
    panel->activate (13);  // "More": 3 items, so no search field, and BACK in the header
    EXPECT_EQ (panel->cardBounds, juce::Rectangle<int> (848, 58, 400, 208));
    EXPECT_TRUE (panel->backButton.isVisible());
    EXPECT_EQ (panel->backButton.getBounds(), juce::Rectangle<int> (856, 66, 64, 44));
    // BACK ends at 920 and the title follows after 10 px. Its right end stays at 1168, so only the
    // left side gives way: 1168 - 930 = 238.
    EXPECT_EQ (panel->titleLabel.getBounds(), juce::Rectangle<int> (930, 66, 238, 44));
    EXPECT_EQ (panel->titleLabel.getText(), "More");
    EXPECT_EQ (panel->viewport.getBounds(), juce::Rectangle<int> (856, 114, 384, 144));
    letPanelsGo();
}

// The card (300, 146, 400, 160) over an editor filled with the background colour.
TEST (MenuPanel, DimsTheEditorAroundTheCard)
{
    StubProcessor processor;
    StubEditor editor (processor);
    editor.setSize (1260, 800);
    juce::TextButton target ("Target");
    target.setBounds (300, 100, 100, 40);
    editor.addAndMakeVisible (target);
    auto* panel = OrvelMenuPanel::show (plainItems (2), at (target), {}, {});
    ASSERT_EQ (panel->cardBounds, juce::Rectangle<int> (300, 146, 400, 160));

    const auto canvas = paint_probe::paintComponent (editor, 1.0f, Theme::bg);
    // The expected colour is composited in the same way as the backdrop, 40 % black over the
    // background. The editor has to be painted as a whole, since the dimming shows only where the
    // panel lies over it.
    const auto dimmed = paint_probe::over (Theme::bg, juce::Colours::black.withAlpha (0.4f));
    const auto cardFill = Theme::panel.interpolatedWith (Theme::library, 0.11f);
    EXPECT_TRUE (paint_probe::near (canvas.at (100, 600), dimmed)) << "backdrop";
    // This point is 1 px inside the card's rectangle on both axes, so a card with square corners
    // would show its fill here. The next two points lie in the 8 px margin, 4 px from the left
    // edge and 4 px from the bottom, clear of the row buttons.
    EXPECT_TRUE (paint_probe::near (canvas.at (301, 147), dimmed)) << "outside the card's rounded corner";
    EXPECT_TRUE (paint_probe::near (canvas.at (304, 226), cardFill)) << "card margin";
    EXPECT_TRUE (paint_probe::near (canvas.at (500, 302), cardFill)) << "card margin under the rows";
    letPanelsGo();
}

TEST (MenuPanel, HostIsTheNearestEditorElseTheTopLevelComponent)
{
    juce::Component top;
    top.setSize (1000, 700);
    StubProcessor processor;
    StubEditor editor (processor);
    editor.setBounds (20, 30, 900, 600);
    top.addAndMakeVisible (editor);
    // The group puts one more parent between the button and the editor. The host search has to
    // walk up past it, and the anchor has to add both offsets: 100 + 10 = 110 and 100 + 20 = 120.
    juce::Component group;
    group.setBounds (100, 100, 300, 300);
    editor.addAndMakeVisible (group);
    juce::TextButton inside ("Inside"), outside ("Outside");
    inside.setBounds (10, 20, 120, 40);
    group.addAndMakeVisible (inside);
    outside.setBounds (940, 10, 50, 30);
    top.addAndMakeVisible (outside);

    auto* panel = OrvelMenuPanel::show (plainItems (2), at (inside), {}, {});
    EXPECT_EQ (panel->getParentComponent(), &editor);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 900, 600));
    // The anchor in editor coordinates is (110, 120, 120, 40): the card opens 6 px below it.
    EXPECT_EQ (panel->cardBounds.getPosition(), juce::Point<int> (110, 166));

    auto* onEditor = OrvelMenuPanel::show (plainItems (2), at (editor), {}, {});
    EXPECT_EQ (onEditor->getParentComponent(), &editor) << "an editor is its own host";

    // This button is a sibling of the editor and has no editor among its parents, so the top-level
    // component becomes the host.
    auto* onTop = OrvelMenuPanel::show (plainItems (2), at (outside), {}, {});
    EXPECT_EQ (onTop->getParentComponent(), &top);
    EXPECT_EQ (onTop->getBounds(), top.getLocalBounds());

    int calls = 0;
    // Options without a target leave nothing to anchor to or to search for a host from. Messages
    // are pumped before the count is checked, so that a late answer would be noticed as well.
    EXPECT_EQ (OrvelMenuPanel::show (plainItems (2), {}, [&] (int) { ++calls; }, {}), nullptr);
    letPanelsGo();
    EXPECT_EQ (calls, 0) << "a menu without a target is not shown and never answers";
}

TEST (MenuPanel, ReadKeepsItemsInOrderAndDisablesHeadersAndEmptySubmenus)
{
    int fired = 0;
    juce::PopupMenu sub;
    sub.addItem (21, "Inner", true, true);
    // Eight entries go in and seven come out: the separator leaves no node, so later indices move
    // up by one and "Deeper" is node 4. A section header becomes a disabled row with id 0.
    juce::PopupMenu menu;
    menu.addSectionHeader ("Moods");
    menu.addItem (juce::PopupMenu::Item ("Act").setID (3).setAction ([&] { ++fired; }));
    menu.addSeparator();
    menu.addItem (4, "Off", false, false);
    menu.addItem (5, "On", true, true);
    menu.addSubMenu ("Deeper", sub);
    menu.addItem (emptySubmenu ("Nothing", false));
    menu.addItem (emptySubmenu ("Only a line", true));

    const auto root = OrvelMenuPanel::read (menu);
    // The last field is the number of child nodes. "Only a line" holds a separator, yet it ends
    // with 0 children and disabled, so emptiness is judged after separators have been dropped.
    struct Row { const char* text; int id; bool enabled, ticked; size_t sub; };
    const Row expected[] { { "Moods", 0, false, false, 0 }, { "Act", 3, true, false, 0 }, { "Off", 4, false, false, 0 },
                           { "On", 5, true, true, 0 }, { "Deeper", 0, true, false, 1 }, { "Nothing", 0, false, false, 0 },
                           { "Only a line", 0, false, false, 0 } };
    ASSERT_EQ (root.size(), std::size (expected));
    for (size_t i = 0; i < root.size(); ++i)
    {
        SCOPED_TRACE (expected[i].text);
        EXPECT_EQ (root[i].text, expected[i].text);
        EXPECT_EQ (root[i].id, expected[i].id);
        EXPECT_EQ (root[i].enabled, expected[i].enabled);
        EXPECT_EQ (root[i].ticked, expected[i].ticked);
        EXPECT_EQ (root[i].sub.size(), expected[i].sub);
    }
    EXPECT_TRUE (root[4].sub[0].ticked);
    // Calling an empty std::function throws, so the test stops here if the action was not carried
    // over.
    ASSERT_TRUE (root[1].action);
    root[1].action();
    EXPECT_EQ (fired, 1) << "the item's action is copied";

    EXPECT_EQ (OrvelMenuPanel::maxRows ({}), 0);
    // The largest count over the levels is taken, not their sum: the root has 7 rows and its
    // submenu 1. In the next menu the root has a single row and the submenu 30, so the answer is
    // 30.
    EXPECT_EQ (OrvelMenuPanel::maxRows (root), 7);
    juce::PopupMenu small;
    small.addSubMenu ("Long", plainItems (30));
    EXPECT_EQ (OrvelMenuPanel::maxRows (OrvelMenuPanel::read (small)), 30) << "a deeper level may be the longest";
}

TEST (MenuPanel, RowsShowTicksAndSubmenuMarksAndDisabledRowsCannotBeChosen)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    // The submenu's 8 rows outnumber the root's 4, so 8 row buttons exist while the root is shown.
    // The index checks below depend on that surplus.
    juce::PopupMenu bars;
    for (int n = 1; n <= 8; ++n)
        bars.addItem (10 + n, juce::String (n) + " bars", true, n == 3);
    juce::PopupMenu menu;
    menu.addItem (1, "Scale-quantized grains", true, true);
    menu.addSubMenu ("Bars per chord", bars);
    menu.addItem (emptySubmenu ("Nothing here", false));
    menu.addItem (2, "Unavailable", false, false);

    std::vector<int> results;
    juce::Component::SafePointer<OrvelMenuPanel> panel = scene.show (menu, [&] (int id) { results.push_back (id); });
    // The mark is given as UTF-8 bytes, so it has to go through fromUTF8; a juce::String built
    // straight from a char pointer expects plain ASCII.
    const juce::String tick = juce::String::fromUTF8 ("\xe2\x9c\x93  ");
    EXPECT_EQ (panel->rowButtons[0]->getButtonText(), tick + "Scale-quantized grains");
    EXPECT_TRUE (panel->rowButtons[0]->getToggleState());
    // The button's name stays the bare item text, while the tick and the submenu arrow are added
    // to the visible text only.
    EXPECT_EQ (panel->rowButtons[0]->getName(), "Scale-quantized grains");
    EXPECT_EQ (panel->rowButtons[1]->getButtonText(), "Bars per chord  >");
    EXPECT_EQ (panel->rowButtons[2]->getButtonText(), "Nothing here") << "an empty submenu has nothing to open";
    EXPECT_FALSE (panel->rowButtons[2]->isEnabled());

    scene.window.click (*panel->rowButtons[3]);
    // These calls go past the disabled buttons straight to the panel, which has to check for
    // itself. Index 4 has a button but no item at this level, so the range must be that of the
    // shown rows, not of the buttons.
    panel->activate (2);
    panel->activate (4);
    panel->activate (-1);
    EXPECT_TRUE (panel->isShowing()) << "disabled rows, an empty submenu and rows out of range do nothing";
    EXPECT_TRUE (results.empty());

    scene.window.click (*panel->rowButtons[1]);
    // The stack holds one entry for each open level, the root included. Opening a submenu pushes
    // an entry and refills the same row buttons, so row 2 now reads "3 bars"; BACK pops it.
    ASSERT_EQ (panel->stack.size(), 2u);
    EXPECT_EQ (panel->titleLabel.getText(), "Bars per chord");
    EXPECT_EQ (panel->rowButtons[2]->getButtonText(), tick + "3 bars");
    EXPECT_EQ (panel->visible.size(), 8u);

    scene.window.click (panel->backButton);
    EXPECT_EQ (panel->stack.size(), 1u);
    EXPECT_EQ (panel->titleLabel.getText(), "MENU") << "the title is the target button's text";
    EXPECT_FALSE (panel->backButton.isVisible());
    EXPECT_FALSE (panel->rowButtons[4]->isVisible()) << "rows past the level's items are hidden";
    scene.window.click (panel->closeButton);
    EXPECT_EQ (results, std::vector<int> { 0 });
    letPanelsGo();
}

// A level of 20 items: the search keeps case-insensitive matches in menu order, shows "No matches"
// in one row's height when nothing matches, and starts empty on every level change.
TEST (MenuPanel, SearchFiltersTheShownLevelAndClearsOnLevelChange)
{
    // Nineteen names and the submenu give the 20 rows. "pad" matches at the end of a word, at the
    // start of one in capitals, and inside the text of a submenu entry.
    Scene scene;
    REQUIRE_WINDOW (scene);
    const char* names[] { "Warm Pad", "Glass", "PADDED ROOM", "Drone", "Low", "Keys", "Pluck", "Shimmer", "Tape", "Air",
                          "Dust", "Choir", "Bells", "Strings", "Noise", "Bowed", "Rain", "Sub", "Wind" };
    juce::PopupMenu menu;
    int id = 1;
    for (auto* name : names)
        menu.addItem (id++, name);
    juce::PopupMenu morePads = plainItems (12, "Pad ");
    menu.addSubMenu ("More pads", morePads);
    auto* panel = scene.show (menu);
    ASSERT_TRUE (panel->searchBox.isVisible());

    // The box tells the panel of a change asynchronously: wait until the rows follow.
    auto typeInto = [&] (const juce::String& text, int expectedRows)
    {
        // An ASSERT in a lambda leaves the lambda only, not the test, and needs it to return void.
        // The click gives the box the keyboard; without that the typed text would go elsewhere.
        ASSERT_TRUE (scene.window.focus());
        scene.window.click (panel->searchBox);
        ASSERT_TRUE (panel->searchBox.hasKeyboardFocus (false));
        scene.window.type (text);
        EXPECT_EQ (panel->searchBox.getText(), text);
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return (int) panel->visible.size() == expectedRows; }));
    };
    typeInto ("pad", 3);
    EXPECT_EQ (visibleTexts (*panel), juce::StringArray ({ "Warm Pad", "PADDED ROOM", "More pads" }));
    EXPECT_EQ (panel->rowButtons[1]->getButtonText(), "PADDED ROOM");
    EXPECT_FALSE (panel->rowButtons[3]->isVisible());
    // The height comes from the level's 20 items and not from the 3 matches, so the card does not
    // jump while the user types.
    EXPECT_EQ (panel->cardBounds.getHeight(), 620) << "the card keeps the level's size";

    // A row index counts the filtered rows: row 2 is "More pads" here, whereas in the full level
    // it is "PADDED ROOM". A click has to be resolved through the visible list.
    scene.window.click (*panel->rowButtons[2]);
    ASSERT_EQ (panel->titleLabel.getText(), "More pads");
    // Twelve items are just enough for the search field, so the box stays on screen across the
    // level change and its old text has to be cleared explicitly.
    EXPECT_TRUE (panel->searchBox.isVisible());
    EXPECT_TRUE (panel->searchBox.isEmpty());
    EXPECT_EQ (visibleTexts (*panel).size(), 12);

    typeInto ("zz", 0);
    EXPECT_TRUE (panel->visible.empty());
    EXPECT_TRUE (panel->emptyLabel.isVisible());
    EXPECT_EQ (panel->emptyLabel.getText(), "No matches");
    EXPECT_EQ (panel->rowHolder.getHeight(), 48);

    scene.window.click (panel->backButton);
    EXPECT_TRUE (panel->searchBox.isEmpty());
    EXPECT_EQ (visibleTexts (*panel).size(), 20);
    EXPECT_FALSE (panel->emptyLabel.isVisible());
    // Closes the panel with result 0 and an empty action while the scene is still alive. The pump
    // that follows lets the deletion happen before the editor and window go.
    panel->finish (0, {}, false);
    letPanelsGo();
}

// Rows: 0 "Moods" (a heading), 1 A, 2 B (disabled), 3 C, 4 D, 5 "More" (a submenu of 12 items).
TEST (MenuPanel, ArrowKeysSkipDisabledRowsAndWrapLeftGoesBack)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    auto menu = []
    {
        juce::PopupMenu m;
        m.addSectionHeader ("Moods");
        m.addItem (1, "A");
        m.addItem (2, "B", false);
        m.addItem (3, "C");
        m.addItem (4, "D");
        m.addSubMenu ("More", plainItems (12));
        return m;
    };
    // Checks the panel's own index and the real keyboard focus together, since either could move
    // without the other. The row must not be negative, because it is used as an index into the
    // buttons.
    auto expectFocus = [] (OrvelMenuPanel& panel, int row)
    {
        EXPECT_EQ (panel.focusedRow, row);
        EXPECT_TRUE (panel.rowButtons[(size_t) row]->hasKeyboardFocus (false)) << "row " << row;
    };
    auto press = [&] (int key) { EXPECT_TRUE (scene.window.focus()); return scene.window.press (key); };

    auto* down = scene.show (menu());
    EXPECT_EQ (down->focusedRow, -1);
    // From -1 the search for an enabled row starts at 0, skips the heading and lands on 1. Later
    // it skips the disabled row 2, and from 5 it wraps to 0 and again moves on to 1.
    for (int row : { 1, 3, 4, 5, 1 })
    {
        EXPECT_TRUE (press (juce::KeyPress::downKey));
        expectFocus (*down, row);
    }

    // Showing the second menu finishes the first one, so the first pointer must not be used from
    // here on. The new panel starts with no focused row.
    auto* up = scene.show (menu());
    // With c = 6 rows and the index at -1, one step up gives -1 - 1 + 6 = 4, so the first press
    // lands on "D" and not on the last row. Row 5 comes up only after wrapping past the heading.
    for (int row : { 4, 3, 1, 5 })  // from nothing, Up starts at c - 2
    {
        EXPECT_TRUE (press (juce::KeyPress::upKey));
        expectFocus (*up, row);
    }

    EXPECT_FALSE (press (juce::KeyPress::leftKey)) << "nothing to go back to";
    // A JUCE button answers Return by posting its click, so the level changes only once the
    // message loop has run.
    EXPECT_TRUE (press (juce::KeyPress::returnKey));  // on "More"
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return up->stack.size() == 2; }));
    EXPECT_TRUE (up->hasKeyboardFocus (false)) << "a new level gives the panel the keyboard";

    up->searchBox.grabKeyboardFocus();
    // The panel is called directly because its refusal is what counts: returning false leaves the
    // key to the text box for moving the caret. The real key press that follows must not change
    // the level either.
    EXPECT_FALSE (up->keyPressed (juce::KeyPress (juce::KeyPress::leftKey))) << "Left belongs to the search box while it has the focus";
    press (juce::KeyPress::leftKey);
    EXPECT_EQ (up->stack.size(), 2u);

    // With the keyboard back on the panel the same key goes up a level. Going back also clears the
    // focused row, so the next arrow key starts afresh.
    up->grabKeyboardFocus();
    EXPECT_TRUE (press (juce::KeyPress::downKey));
    expectFocus (*up, 0);
    EXPECT_TRUE (press (juce::KeyPress::leftKey));
    EXPECT_EQ (up->stack.size(), 1u);
    EXPECT_EQ (up->focusedRow, -1);
    up->finish (0, {}, false);
    letPanelsGo();
}

TEST (MenuPanel, ReturnInTheSearchBoxFocusesTheFirstMatch)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    juce::PopupMenu menu;
    // The heading takes row 0 of the full level and cannot be focused. It does not contain "1", so
    // after filtering "Pad 1" is row 0, and a focused row of 0 shows that the filter was applied
    // before the focus moved.
    menu.addSectionHeader ("Pads");
    for (int i = 1; i <= 12; ++i)
        menu.addItem (i, "Pad " + juce::String (i));
    auto* panel = scene.show (menu);
    scene.window.click (panel->searchBox);
    scene.window.type ("1");
    scene.window.press (juce::KeyPress::returnKey);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel->focusedRow >= 0; }));
    EXPECT_EQ (visibleTexts (*panel), juce::StringArray ({ "Pad 1", "Pad 10", "Pad 11", "Pad 12" }));
    EXPECT_EQ (panel->focusedRow, 0);
    panel->finish (0, {}, false);
    letPanelsGo();
}

// The item's action runs first, then the callback, both after the card has left the screen; the
// control gets the keyboard back; the panel itself goes on the message loop's next turn.
TEST (MenuPanel, ChoosingRunsTheActionThenTheCallbackAfterTheCardCloses)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    juce::StringArray events;
    juce::PopupMenu menu;
    menu.addItem (juce::PopupMenu::Item ("Save project...").setID (3).setAction ([&] { events.add ("action"); }));
    menu.addItem (4, "Open project...");

    // Declared before the menu is shown because the callback looks at it by reference. "closed" is
    // recorded only if the panel still exists but has no parent, is hidden and is no longer modal
    // when the result arrives.
    juce::Component::SafePointer<OrvelMenuPanel> panel;
    panel = scene.show (menu, [&] (int id)
    {
        events.add ("result " + juce::String (id));
        if (panel != nullptr && panel->getParentComponent() == nullptr && ! panel->isVisible() && ! panel->isCurrentlyModal())
            events.add ("closed");
    });
    ASSERT_TRUE (panel->isCurrentlyModal());
    scene.window.click (*panel->rowButtons[0]);
    EXPECT_EQ (events, juce::StringArray ({ "action", "result 3", "closed" }));
    EXPECT_TRUE (scene.target.hasKeyboardFocus (false));

    EXPECT_NE (panel, nullptr) << "still allocated while the click unwinds";
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel == nullptr; }));
    panel = nullptr;

    panel = scene.show (menu, [&] (int id) { events.add ("second " + juce::String (id)); });
    // finish runs the action it is given and looks none up by id, so item 4 adds only its result.
    // The second call and the click on the finished panel's row must add nothing, and no messages
    // are pumped before them because the panel would then be deleted.
    panel->finish (4, {}, true);
    panel->finish (5, {}, true);
    scene.window.click (*panel->rowButtons[0]);
    EXPECT_EQ (events.joinIntoString (","), "action,result 3,closed,second 4") << "a panel finishes once";
    letPanelsGo();
}

TEST (MenuPanel, EveryDismissalAnswersZeroWithoutTheItemAction)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    enum Way { close, backdrop, escape, searchEscape, secondMenu };
    const std::pair<Way, const char*> ways[] { { close, "CLOSE" }, { backdrop, "click outside the card" }, { escape, "Escape" },
                                               { searchEscape, "Escape in the search box" }, { secondMenu, "another menu" } };
    for (auto& [way, name] : ways)
    {
        SCOPED_TRACE (name);
        // The counters are new for each way of closing, and the callbacks hold references to them.
        // The panel must therefore have answered before this pass of the loop ends.
        int actions = 0;
        std::vector<int> results;
        juce::PopupMenu menu;
        // Twelve items bring up the search box, which the Escape case needs. Each item has an
        // action, so running one by mistake would be counted whichever row it came from.
        for (int i = 1; i <= 12; ++i)
            menu.addItem (juce::PopupMenu::Item ("Item " + juce::String (i)).setID (i).setAction ([&] { ++actions; }));
        juce::Component::SafePointer<OrvelMenuPanel> panel = scene.show (menu, [&] (int id) { results.push_back (id); });
        ASSERT_TRUE (scene.window.focus());

        // A press on the card itself, away from its children, keeps it open.
        scene.window.click (*panel, juce::Point<int> (panel->cardBounds.getCentreX(), panel->cardBounds.getBottom() - 3));
        ASSERT_TRUE (results.empty());

        OrvelMenuPanel* second = nullptr;
        switch (way)
        {
            case close: scene.window.click (panel->closeButton); break;
            case backdrop: scene.window.click (*panel, juce::Point<int> (20, 700)); break;
            case escape: EXPECT_TRUE (scene.window.press (juce::KeyPress::escapeKey)); break;
            // Escape is pressed while the text box holds the keyboard, and the panel hears of it
            // through the message loop, hence the wait. In the other cases the answer is there
            // without an extra pump.
            case searchEscape:
                scene.window.click (panel->searchBox);
                ASSERT_TRUE (panel->searchBox.hasKeyboardFocus (false));
                scene.window.press (juce::KeyPress::escapeKey);
                testing_support::pumpMessagesUntil ([&] { return ! results.empty(); });
                break;
            case secondMenu: second = scene.show (plainItems (2)); break;
        }
        EXPECT_EQ (results, std::vector<int> { 0 });
        EXPECT_EQ (actions, 0);
        // Either state is right: if messages were handled in the meantime the panel is already
        // deleted, otherwise it is only detached and waiting for its deletion.
        EXPECT_TRUE (panel == nullptr || panel->getParentComponent() == nullptr);
        if (second != nullptr)
        {
            EXPECT_EQ (second->getParentComponent(), &scene.editor) << "the new menu is the open one";
            second->finish (0, {}, false);
        }
    }
    letPanelsGo();
}

TEST (MenuPanel, DeletingTheTargetOrTheHostDropsTheCallback)
{
    if (! window_driver::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // Editor and target are on the heap here so that one can be deleted before the other. JUCE
    // parents do not own their children: deleting the editor only detaches the target and the
    // panel.
    for (bool deleteHost : { false, true })
    {
        SCOPED_TRACE (deleteHost ? "host" : "target");
        window_driver::Window window (1300, 860);
        StubProcessor processor;
        auto editor = std::make_unique<StubEditor> (processor);
        editor->setBounds (0, 0, 1260, 800);
        window.top.addAndMakeVisible (*editor);
        auto target = std::make_unique<juce::TextButton> ("Choice");
        target->setBounds (40, 400, 200, 40);
        editor->addAndMakeVisible (*target);

        int calls = 0;
        juce::Component::SafePointer<OrvelMenuPanel> panel = OrvelMenuPanel::show (plainItems (3), at (*target), [&] (int) { ++calls; }, {});
        if (deleteHost)
            editor.reset();
        else
            target.reset();
        // The panel reacts during the deletion itself: it is finished, detached and no longer
        // modal before any message is handled. Only freeing it waits for the loop. Unlike a
        // dismissal, this does not even answer 0, since whoever asked may be gone.
        ASSERT_NE (panel, nullptr);
        EXPECT_TRUE (panel->finished);
        EXPECT_EQ (panel->getParentComponent(), nullptr);
        EXPECT_FALSE (panel->isCurrentlyModal());
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel == nullptr; }));
        EXPECT_EQ (calls, 0);
    }
}

// Thirty items, the 16th ticked: a 512 px row area scrolls to 48 * 15 - 256.
TEST (MenuPanel, TickedRowIsScrolledIntoView)
{
    StubProcessor processor;
    StubEditor editor (processor);
    editor.setSize (1260, 800);
    juce::TextButton target ("Atmosphere");
    target.setBounds (1162, 8, 88, 44);
    editor.addAndMakeVisible (target);
    juce::PopupMenu menu;
    for (int i = 1; i <= 30; ++i)
        menu.addItem (i, "Texture " + juce::String (i), true, i == 16);
    auto* panel = OrvelMenuPanel::show (menu, at (target), {}, {});
    ASSERT_EQ (panel->viewport.getHeight(), 512);
    // Row 15 starts at 720, and taking off half the view, 256, puts its top edge at mid-height.
    // The furthest scroll is 30 x 48 - 512 = 928, so 464 is not cut off at either end.
    EXPECT_EQ (panel->viewport.getViewPositionY(), 464);
    EXPECT_EQ (panel->titleLabel.getText(), "Atmosphere") << "the target's name before a button's text";
    letPanelsGo();
}

TEST (MenuPanel, FollowsTheHostsSizeButNotItsMoves)
{
    // The editor lays out its children before its listeners hear of the new size.
    struct Editor : StubEditor
    {
        using StubEditor::StubEditor;
        // Keeps the button 98 px from the right edge: x is 1162 at 1260 px and 662 at 760 px, the
        // same anchors as in the first two card cases.
        void resized() override { menuButton.setBounds (getWidth() - 98, 8, 88, 44); }
        juce::TextButton menuButton { "MENU" };
    };
    StubProcessor processor;
    Editor editor (processor);
    editor.addAndMakeVisible (editor.menuButton);
    editor.setBounds (0, 0, 1260, 800);
    auto* panel = OrvelMenuPanel::show (plainItems (14), at (editor.menuButton), {}, {});
    ASSERT_EQ (panel->cardBounds, juce::Rectangle<int> (848, 58, 400, 620));

    // No new show call is made: the open panel takes the host's new size and places its card again
    // from the button's new position.
    editor.setSize (760, 600);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 760, 600));
    EXPECT_EQ (panel->cardBounds, juce::Rectangle<int> (348, 12, 400, 576));

    // Panel bounds are relative to the host, so a move must leave them at (0, 0). Copying the
    // host's own bounds would shift the panel by 50 px inside it.
    editor.setTopLeftPosition (50, 50);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 760, 600));
    letPanelsGo();
}
