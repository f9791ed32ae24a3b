// The pop-over frame every panel shares: card placement at the editor's sizes and on resizes,
// the three ways to close and the one press that does not, and the panel's life after closing.
#include "core/OrvelProcessor.h"
#include "editor/OrvelPopoverPanel.h"
#include "editor/Theme.h"
#include "EditorScene.h"

namespace
{
// The smallest panel on the frame: a card with one CLOSE button in its top right corner.
struct TestPanel : OrvelPopoverPanel
{
    explicit TestPanel (juce::Component& editor) : OrvelPopoverPanel (editor, "Test panel", { 744, 584, 18, 15, 0.45f })
    {
        closeButton.onClick = [this] { close(); };
        addAndMakeVisible (closeButton);
        openOverHost();
    }

    juce::Colour accent() const override { return Theme::mint; }
    void layoutContent (juce::Rectangle<int> content) override
    {
        closeButton.setBounds (content.removeFromTop (44).removeFromRight (78));
        contentBounds = content;
    }
    void tick() override { ++ticks; }
    void closing() override { ++closings; }

    juce::TextButton closeButton { "CLOSE" };
    juce::Rectangle<int> contentBounds;
    int ticks = 0, closings = 0;
};

using editor_scene::Scene;
}

// Card: min(W, 744) - 24 by min(H, 584) - 24, centred with integer halves.
TEST (PopoverPanel, CardCentredAtEditorSizesAndFollowsResizes)
{
    struct Case { int width, height; juce::Rectangle<int> card; };
    const Case cases[] {
        { 1260, 800, { 270, 120, 720, 560 } },
        { 760, 600, { 20, 20, 720, 560 } },
        { 1261, 801, { 270, 120, 720, 560 } },  // (1261 - 720) / 2 = 270 and (801 - 560) / 2 = 120
        { 700, 500, { 12, 12, 676, 476 } },     // below the limits the margins stay 12 px
        { 10, 10, { 5, 5, 0, 0 } },             // nothing left for a card: empty, never negative
    };
    Scene scene;
    TestPanel panel (*scene.editor);
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        scene.editor->setSize (c.width, c.height);  // the editor's own limits do not bind a plain setSize
        EXPECT_EQ (panel.getBounds(), scene.editor->getLocalBounds());
        EXPECT_EQ (panel.cardBounds, c.card);
        EXPECT_EQ (panel.contentBounds.getWidth(), juce::jmax (0, c.card.getWidth() - 36));
    }
}

// Escape, CLOSE and a press on the dimmed area close the panel without deleting it; a press on
// the card's empty area does not.
TEST (PopoverPanel, ClosesOnEscapeCloseAndOutsidePressButNotOnTheCard)
{
    enum Way { escape, closeButton, outside, onCard };
    const std::pair<Way, bool> cases[] { { escape, true }, { closeButton, true }, { outside, true }, { onCard, false } };
    for (auto [way, closes] : cases)
    {
        SCOPED_TRACE (way);
        Scene scene;
        REQUIRE_WINDOW (scene);
        auto panel = std::make_unique<TestPanel> (*scene.editor);
        ASSERT_TRUE (panel->isCurrentlyModal());
        ASSERT_EQ (panel->getParentComponent(), scene.editor.get());
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel->hasKeyboardFocus (true); }));

        switch (way)
        {
            case escape: EXPECT_TRUE (scene.window.press (juce::KeyPress::escapeKey)); break;
            case closeButton: scene.window.click (panel->closeButton); break;
            case outside: scene.window.click (*panel, juce::Point<int> (100, 400)); break;
            case onCard: scene.window.click (*panel, panel->cardBounds.getCentre()); break;
        }

        EXPECT_EQ (panel->isOpen(), ! closes);
        EXPECT_EQ (panel->isVisible(), ! closes);
        EXPECT_EQ (panel->getParentComponent() == nullptr, closes);
        EXPECT_EQ (panel->isCurrentlyModal (false), ! closes);
        EXPECT_EQ (panel->closings, closes ? 1 : 0);
        if (closes)
        {
            // Stopped: no more ticks, and a second close changes nothing.
            const int ticks = panel->ticks;
            testing_support::pumpMessages (200);
            EXPECT_EQ (panel->ticks, ticks);
            panel->close();
            EXPECT_EQ (panel->closings, 1);
        }
        panel.reset();  // the owner deletes it, closed or open
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}

// Other keys pass on; the timer runs while open; an editor gone first leaves a panel that
// neither follows nor unregisters from it.
TEST (PopoverPanel, LeavesOtherKeysAndOutlivesItsEditor)
{
    Scene scene;
    auto panel = std::make_unique<TestPanel> (*scene.editor);
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (panel->isOpen());
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel->ticks > 1; }));

    scene.editor.reset();
    EXPECT_EQ (panel->host.getComponent(), nullptr);
    panel.reset();
}
