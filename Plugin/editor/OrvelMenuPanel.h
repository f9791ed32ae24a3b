// The one way the interface shows a menu: an in-editor card over the dimmed editor, with large
// rows, submenus opened in place behind a BACK button, a search field on long levels, and mouse
// and keyboard control. The panel owns itself and deletes itself after delivering its result.
#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class OrvelMenuPanel : public juce::Component,
                       private juce::ComponentListener
{
public:
    // One menu item, copied from the framework menu when the panel opens.
    struct Node
    {
        int id = 0;
        juce::String text;
        bool enabled = true;   // false for section headers and for items whose submenu is empty
        bool ticked = false;
        std::function<void()> action;
        std::vector<Node> sub;  // empty when the item has no submenu
    };
    using Level = std::vector<Node>;

    // Opens a panel for `menu` next to the options' target component and returns it (the caller
    // may keep a SafePointer); returns nullptr, and never calls back, without a target. The
    // callback gets the chosen id, or 0 when the menu was dismissed, after the card has closed
    // and after the item's own action. A panel already open over the same host is closed with 0.
    static OrvelMenuPanel* show (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                 std::function<void (int)> onResult, const juce::String& title);

    OrvelMenuPanel (juce::Component& host, juce::Component& target, const juce::PopupMenu& menu,
                    std::function<void (int)> onResult, const juce::String& title);
    ~OrvelMenuPanel() override;

    static Level read (const juce::PopupMenu&);
    // The largest item count of the level and of every level below it; 0 for an empty level.
    static int maxRows (const Level&);

    void refreshPage();
    void refreshRows();
    void focusRow (int step);
    void activate (int index);
    // Closes the panel once: leaves the screen, then, only with `notify`, runs `action` and the
    // result callback. Without `notify` the callback is dropped unrun. The panel is deleted on the
    // message loop's next turn.
    void finish (int result, std::function<void()> action, bool notify);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // The panel's state, open to its tests and the review gallery.
    juce::WeakReference<juce::Component> host;    // the component the panel covers
    juce::WeakReference<juce::Component> target;  // the control the card opens next to
    Level root;
    std::vector<std::pair<Level*, juce::String>> stack;  // the path to the shown level, root first
    std::vector<Node*> visible;                          // the shown level's nodes that pass the search
    std::function<void (int)> onResult;
    juce::Component rowHolder;
    // Up and Down move between rows, so the viewport leaves them to the panel.
    struct RowViewport : juce::Viewport
    {
        bool keyPressed (const juce::KeyPress&) override;
    } viewport;
    // A row draws the tick that leads a ticked item's text itself: the interface's typeface on
    // Linux has no check mark glyph.
    struct Row : juce::TextButton
    {
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };
    std::vector<std::unique_ptr<Row>> rowButtons;  // maxRows (root) of them, reused on every level
    juce::TextButton backButton { "BACK" }, closeButton { "CLOSE" };
    juce::Label titleLabel, emptyLabel;
    juce::TextEditor searchBox;
    juce::Rectangle<int> cardBounds;  // in panel coordinates; empty until the first layout
    int focusedRow = -1;              // index into `visible` of the row that last had keyboard focus
    bool finished = false;

    static constexpr int rowPitch = 48;
    static const juce::String tickPrefix;  // "✓  ", leading a ticked row's text

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    void goBack();
    void scrollToRow (int index);
    void stopListening();

    JUCE_DECLARE_NON_COPYABLE (OrvelMenuPanel)
};
