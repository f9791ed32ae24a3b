// Preset picker: card geometry, the two levels, dismissal, choosing and the host's resize.
#include "editor/OrvelPresetPicker.h"
#include "PaintProbe.h"
#include "WindowDriver.h"

#include <vector>

namespace
{
using Bank = OrvelPresetPicker::Bank;

// Ids are 100 * (b + 1) + e, so the fourth entry of the second bank is 203, and they stay distinct
// up to 100 entries a bank. The second bank and its third entry carry the "current" mark; with
// fewer than three entries each, the bank is marked but no entry is.
std::vector<Bank> banks (int count, int entriesEach)
{
    std::vector<Bank> list;
    for (int b = 0; b < count; ++b)
    {
        Bank bank { "Bank " + juce::String (b + 1), {}, b == 1 };
        for (int e = 0; e < entriesEach; ++e)
            bank.entries.push_back ({ 100 * (b + 1) + e, "Preset " + juce::String (b + 1) + "." + juce::String (e + 1), b == 1 && e == 2, true });
        list.push_back (std::move (bank));
    }
    return list;
}

// The surface's "User" bank with nothing saved yet.
Bank userBank()
{
    // Id 1000 lies outside the ids banks() gives for small lists, so a choice made here cannot be
    // mistaken for a preset. The last false on the second entry is what disables it.
    return { "User", { { 1000, "Save current preset...", false, true }, { 0, "No saved presets", false, false } }, false };
}

// A window whose content stands in for the editor, with the PRESET button where the header puts it.
struct Scene
{
    Scene()
    {
        content.setBounds (0, 0, 1260, 800);
        window.top.addAndMakeVisible (content);
        anchor.setBounds (404, 8, 304, 44);
        content.addAndMakeVisible (anchor);
    }

    // Replaces any earlier picker, so references from a previous call dangle afterwards. The new
    // picker is built before the assignment destroys the old one, and the callback reads the
    // picker member, so it relies on no choice being reported during construction.
    OrvelPresetPicker& open (std::vector<Bank> list)
    {
        picker = std::make_unique<OrvelPresetPicker> (content, anchor, std::move (list), [this] (int id)
        {
            chosen.push_back (id);
            // Sampled inside the callback, because a check after the click could not tell whether
            // closing came before or after the report.
            closedFirst = picker->getParentComponent() == nullptr && ! picker->isCurrentlyModal();
        });
        return *picker;
    }

    // Needs a picker, so call it after open(). It asks for both the parent and the modal state; a
    // picker that dropped just one of them counts as closed.
    bool isOpen() const { return picker->getParentComponent() == &content && picker->isCurrentlyModal(); }

    // Members are destroyed in reverse order: the picker goes before the anchor and content it was
    // given, and the window goes last.
    window_driver::Window window { 1300, 860 };
    juce::Component content;
    juce::TextButton anchor { "PRESET" };
    std::unique_ptr<OrvelPresetPicker> picker;
    std::vector<int> chosen;
    bool closedFirst = false;
};

}

// Worked out by hand: width min(max(anchor width, 340), W - 24, 440); x = 12 left of 12, else
// min(anchor x, max(W - width, 24) - 12); y = min(anchor bottom + 6, H - 160); height
// min(H - y - 12, 48 n + 60).
TEST (PresetPicker, CardFollowsItsAnchorInsideTheHost)
{
    // An open value of -1 stays on the categories, and n is then the number of banks; otherwise
    // that bank is opened and n is its number of entries.
    struct Case { const char* name; int W, H; juce::Rectangle<int> anchor; int banks, entries, open; juce::Rectangle<int> card; };
    // Two rows traced. Right edge: x = min(700, max(760 - 340, 24) - 12) = 408. Low window: y =
    // min(200 + 44 + 6, 300 - 160) = 140, and the height is min(300 - 140 - 12, 48 * 13 + 60) =
    // 148.
    const Case cases[] {
        { "PRESET at 1260x800, 13 categories", 1260, 800, { 404, 8, 304, 44 }, 13, 4, -1, { 404, 58, 340, 684 } },
        { "PRESET at 760x600: the list is cut at 12 px from the bottom", 760, 600, { 243, 8, 304, 44 }, 13, 4, -1, { 243, 58, 340, 530 } },
        { "anchor 5 px from the left edge", 760, 600, { 5, 8, 200, 44 }, 3, 4, -1, { 12, 58, 340, 204 } },
        { "anchor near the right edge: the card ends 12 px before it", 760, 600, { 700, 8, 50, 44 }, 3, 4, -1, { 408, 58, 340, 204 } },
        { "wide anchor: 440 wide at most", 1260, 800, { 100, 100, 600, 40 }, 2, 4, -1, { 100, 146, 440, 156 } },
        { "300 px high window: lifted to 140 and shortened", 760, 300, { 100, 200, 304, 44 }, 13, 4, -1, { 100, 140, 340, 148 } },
        { "an empty bank: the header only", 1260, 800, { 404, 8, 304, 44 }, 2, 0, 1, { 404, 58, 340, 60 } },
        { "an open bank of 10", 1260, 800, { 404, 8, 304, 44 }, 2, 10, 1, { 404, 58, 340, 540 } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Component host;
        host.setSize (c.W, c.H);
        juce::TextButton anchor ("PRESET");
        anchor.setBounds (c.anchor);
        host.addAndMakeVisible (anchor);
        OrvelPresetPicker picker (host, anchor, banks (c.banks, c.entries), {});
        if (c.open >= 0)
            picker.activate (c.open);
        EXPECT_EQ (picker.getBounds(), host.getLocalBounds());
        EXPECT_EQ (picker.card, c.card);
        // Both levels share one set of row buttons, sized for the longer list: 13 banks of 4
        // entries need 13 rows, 2 banks of 10 need 10. The empty bank still leaves 2.
        EXPECT_EQ (picker.rows.size(), (size_t) std::max (c.banks, c.entries));
    }
}

// The open bank of 10 in the card (404, 58, 340, 540): 8 px margins, 62 px CLOSE and 58 px BACK
// at y + 10, the title 4 px past BACK's 6 px gap, the rows 4 px below the 44 px header.
TEST (PresetPicker, HeaderAndRowsInsideTheCard)
{
    juce::Component host;
    host.setSize (1260, 800);
    juce::TextButton anchor ("PRESET");
    anchor.setBounds (404, 8, 304, 44);
    host.addAndMakeVisible (anchor);
    OrvelPresetPicker picker (host, anchor, banks (2, 10), {});
    EXPECT_FALSE (picker.backButton.isVisible());
    // Without BACK the title starts at 404 + 8 + 4 = 416. It ends at 670 on both levels, 4 px
    // before CLOSE, so BACK takes its room from the left: 670 - 480 = 190.
    EXPECT_EQ (picker.title.getBounds(), juce::Rectangle<int> (416, 66, 254, 44));

    picker.activate (1);
    EXPECT_EQ (picker.closeButton.getBounds(), juce::Rectangle<int> (674, 68, 62, 40));
    EXPECT_TRUE (picker.backButton.isVisible());
    EXPECT_EQ (picker.backButton.getBounds(), juce::Rectangle<int> (412, 68, 58, 40));
    EXPECT_EQ (picker.title.getBounds(), juce::Rectangle<int> (480, 66, 190, 44));
    EXPECT_EQ (picker.viewport.getBounds(), juce::Rectangle<int> (412, 114, 324, 476));
    // Rows are 44 px high at a 48 px pitch, so the tenth starts at 9 * 48 = 432 and ends at 476,
    // exactly the viewport's height.
    EXPECT_EQ (picker.rows[9]->getBounds(), juce::Rectangle<int> (0, 432, 310, 44));
    EXPECT_EQ (picker.viewport.getViewHeight(), picker.rowHolder.getHeight()) << "ten rows fit without scrolling";

    // 300 px high: the card is lifted to y 140 and 148 high; an 84 px row area under two
    // categories (92 px) scrolls.
    anchor.setBounds (100, 200, 304, 44);
    // The anchor is moved first so that the layout run by this resize already reads its new place.
    host.setSize (760, 300);
    // Called directly, since this host is in no window that could deliver a key.
    EXPECT_TRUE (picker.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (picker.card, juce::Rectangle<int> (100, 140, 340, 148));
    // 148 less two 8 px margins, the 44 px header and the 4 px gap leaves 84.
    EXPECT_EQ (picker.viewport.getHeight(), 84);
    EXPECT_GT (picker.rowHolder.getHeight(), picker.viewport.getViewHeight());
}

// The card (404, 58, 340, 204) over a host filled with the background colour.
TEST (PresetPicker, DimsTheWindowAroundTheCard)
{
    // An opaque fill gives the translucent backdrop a known colour to blend with.
    struct Host : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (Theme::bg); }
    } host;
    host.setSize (1260, 800);
    juce::TextButton anchor ("PRESET");
    anchor.setBounds (404, 8, 304, 44);
    host.addAndMakeVisible (anchor);
    OrvelPresetPicker picker (host, anchor, banks (3, 2), {});
    ASSERT_EQ (picker.card, juce::Rectangle<int> (404, 58, 340, 204));

    const auto canvas = paint_probe::paintComponent (host, 1.0f, Theme::bg);
    const auto dimmed = paint_probe::over (Theme::bg, juce::Colours::black.withAlpha (0.4f));
    const auto cardFill = Theme::panel.interpolatedWith (Theme::library, 0.11f);
    // The probes sit where no row or text is drawn. (405, 59) is inside the card's rectangle but
    // cut off by its rounding; the card ends at y 262 and its rows at 254, so (600, 258) falls in
    // the bottom margin.
    EXPECT_TRUE (paint_probe::near (canvas.at (100, 600), dimmed)) << "backdrop";
    EXPECT_TRUE (paint_probe::near (canvas.at (405, 59), dimmed)) << "outside the card's rounded corner";
    EXPECT_TRUE (paint_probe::near (canvas.at (408, 160), cardFill)) << "card margin";
    EXPECT_TRUE (paint_probe::near (canvas.at (600, 258), cardFill)) << "card margin under the rows";
}

TEST (PresetPicker, CategoriesThenEntriesWithBackAndLeft)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    auto& picker = scene.open (banks (3, 5));
    EXPECT_TRUE (scene.isOpen());
    EXPECT_EQ (picker.title.getText(), "Choose a category");
    EXPECT_FALSE (picker.backButton.isVisible());
    EXPECT_TRUE (picker.rows[1]->getToggleState()) << "the bank holding the current preset";
    // Five row buttons exist for the five entries, but three categories use just the first three.
    EXPECT_FALSE (picker.rows[3]->isVisible());

    scene.window.click (*picker.rows[1]);
    EXPECT_EQ (picker.bankIndex, 1);
    EXPECT_EQ (picker.title.getText(), "Bank 2");
    EXPECT_TRUE (picker.backButton.isVisible());
    // The buttons are reused, so an index changes meaning with the level: rows[2] was "Bank 3"
    // before the click.
    EXPECT_EQ (picker.rows[2]->getButtonText(), "Preset 2.3");
    EXPECT_TRUE (picker.rows[2]->getToggleState());
    EXPECT_TRUE (picker.rows[4]->isVisible());

    scene.window.click (picker.backButton);
    EXPECT_EQ (picker.bankIndex, -1);
    EXPECT_EQ (picker.title.getText(), "Choose a category");
    EXPECT_FALSE (picker.backButton.isVisible());

    scene.window.click (*picker.rows[2]);
    ASSERT_TRUE (scene.window.focus());
    EXPECT_TRUE (scene.window.press (juce::KeyPress::leftKey));
    EXPECT_EQ (picker.bankIndex, -1);
    EXPECT_TRUE (scene.window.press (juce::KeyPress::leftKey)) << "Left is taken on the categories too";
    EXPECT_TRUE (scene.isOpen());
    EXPECT_TRUE (scene.chosen.empty());
}

// Points are in the host's coordinates; the card's right and bottom edges lie outside it.
TEST (PresetPicker, EscapeCloseAndPressesOutsideTheCardDismissWithoutChoosing)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    // The point is read for presses alone. The picker covers the host from (0, 0), so host
    // coordinates are also the picker's own.
    struct Way { const char* name; int kind; juce::Point<int> at; bool dismisses; };
    enum { escape, close, press };
    // Rectangles exclude their right and bottom edges: x 743 is on the card and 744 is not. The
    // two inside presses land in the 8 px margin, clear of the rows, so they can neither dismiss
    // nor choose.
    const juce::Rectangle<int> card (404, 58, 340, 204);  // three categories
    const Way ways[] {
        { "Escape", escape, {}, true },
        { "CLOSE", close, {}, true },
        { "press far outside", press, { 100, 500 }, true },
        { "press on the right edge", press, { card.getRight(), card.getCentreY() }, true },
        { "press on the bottom edge", press, { card.getCentreX(), card.getBottom() }, true },
        { "press just inside the right edge", press, { card.getRight() - 1, card.getCentreY() }, false },
        { "press just inside the bottom edge", press, { card.getCentreX(), card.getBottom() - 1 }, false },
    };
    for (auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        auto& picker = scene.open (banks (3, 5));
        ASSERT_EQ (picker.card, card);
        ASSERT_TRUE (scene.window.focus());
        switch (way.kind)
        {
            case escape: EXPECT_TRUE (scene.window.press (juce::KeyPress::escapeKey)); break;
            case close: scene.window.click (picker.closeButton); break;
            default: scene.window.click (picker, way.at); break;
        }
        EXPECT_EQ (scene.isOpen(), ! way.dismisses);
        if (way.dismisses)
        {
            // Reading the picker here is valid because dismissal detaches and hides it while the
            // scene still owns it.
            EXPECT_FALSE (picker.isVisible());
            EXPECT_TRUE (scene.anchor.hasKeyboardFocus (false)) << "the anchor gets the keyboard back";
        }
        EXPECT_TRUE (scene.chosen.empty());
    }
}

// A disabled entry is tried by mouse, by Return and by a direct activate(), since each reaches the
// picker by a different route.
TEST (PresetPicker, ChoosingDismissesFirstAndDisabledEntriesOnlyTakeTheFocus)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    auto list = banks (2, 4);
    list.push_back (userBank());
    auto& picker = scene.open (std::move (list));
    scene.window.click (*picker.rows[2]);
    ASSERT_EQ (picker.title.getText(), "User");
    EXPECT_EQ (picker.rows[1]->getButtonText(), "No saved presets");

    ASSERT_TRUE (scene.window.focus());
    scene.window.click (*picker.rows[1]);
    EXPECT_TRUE (picker.rows[1]->hasKeyboardFocus (false)) << "a disabled entry can be focused";
    scene.window.press (juce::KeyPress::returnKey);
    // JUCE buttons answer Return with a posted click, so the queue must run before the absence of
    // a choice means anything.
    testing_support::pumpMessages (50);
    picker.activate (1);
    EXPECT_TRUE (scene.isOpen());
    EXPECT_TRUE (scene.chosen.empty()) << "but not chosen";

    scene.window.click (*picker.rows[0]);
    EXPECT_EQ (scene.chosen, std::vector<int> { 1000 });
    EXPECT_TRUE (scene.closedFirst) << "the picker is closed before its owner hears the choice";
    EXPECT_FALSE (scene.isOpen());

    // This destroys the first picker, so its reference must not be used below. The chosen list
    // carries over, hence 1000 followed by 203.
    auto& again = scene.open (banks (2, 4));
    scene.window.click (*again.rows[1]);
    scene.window.click (*again.rows[3]);
    EXPECT_EQ (scene.chosen, (std::vector<int> { 1000, 203 }));
}

TEST (PresetPicker, FollowsTheHostsSizeButNotItsMoves)
{
    juce::Component host;
    host.setBounds (0, 0, 1260, 800);
    juce::TextButton anchor ("PRESET");
    anchor.setBounds (404, 8, 304, 44);
    host.addAndMakeVisible (anchor);
    OrvelPresetPicker picker (host, anchor, banks (13, 2), {});

    host.setSize (760, 600);
    EXPECT_EQ (picker.getBounds(), juce::Rectangle<int> (0, 0, 760, 600));
    // 13 categories want 48 * 13 + 60 = 684 px, but 600 - 58 - 12 leaves 530.
    EXPECT_EQ (picker.card, juce::Rectangle<int> (404, 58, 340, 530));
    host.setSize (1000, 700);
    EXPECT_EQ (picker.getBounds(), juce::Rectangle<int> (0, 0, 1000, 700));

    // A child's bounds are relative to its parent, so a moved host needs no new layout; copying
    // the host's own bounds would shift the picker to (30, 30).
    host.setTopLeftPosition (30, 30);
    EXPECT_EQ (picker.getBounds(), juce::Rectangle<int> (0, 0, 1000, 700));
}
