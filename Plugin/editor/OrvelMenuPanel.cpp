/*
 * Shows a popup menu as a modal card over the whole host and reports a single result. The
 * constructor copies the menu into a tree of levels and makes enough row buttons for the longest
 * one. The stack holds the path of open levels: refreshPage shows its last entry, refreshRows
 * filters that level into visible and assigns the rows by index, and resized places them.
 * Choosing, cancelling and the loss of host or target all end in finish, which detaches the panel,
 * queues its deletion and only then runs the callbacks.
 */
#include "editor/OrvelMenuPanel.h"

#include "editor/Theme.h"

namespace
{
constexpr int searchThreshold = 12;  // levels with this many items get the search field
constexpr int rowHeight = 44;

// A component that is not on screen cannot take the keyboard focus; the review gallery and the
// benchmarks open panels over window-less editors.
void focusIfShowing (juce::Component& component)
{
    if (component.isShowing())
        component.grabKeyboardFocus();
}
}

const juce::String OrvelMenuPanel::tickPrefix = juce::String::fromUTF8 ("\xe2\x9c\x93  ");

OrvelMenuPanel* OrvelMenuPanel::show (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                      std::function<void (int)> onResult, const juce::String& title)
{
    juce::WeakReference<juce::Component> target = options.getTargetComponent();
    // Without a target nothing is shown and onResult is never called.
    if (target == nullptr)
        return nullptr;

    // The card covers the plug-in editor around the target, or the target itself if it is one;
    // outside an editor it covers the top-level component.
    juce::Component* hostComponent = dynamic_cast<juce::AudioProcessorEditor*> (target.get());
    if (hostComponent == nullptr)
        hostComponent = target->findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (hostComponent == nullptr)
        hostComponent = target->getTopLevelComponent();
    juce::WeakReference<juce::Component> host = hostComponent;

    for (auto* child : host->getChildren())
        if (auto* open = dynamic_cast<OrvelMenuPanel*> (child); open != nullptr && ! open->finished)
        {
            // The earlier menu counts as cancelled, so its callback gets 0 before the new card
            // exists. finish also removes that child from the list being walked, hence the break.
            open->finish (0, {}, true);
            break;
        }
    // The closed menu's callback may have taken the host or the target away.
    if (host == nullptr || target == nullptr)
        return nullptr;

    // The panel owns itself and is deleted some time after finish, so a caller that keeps the
    // pointer should hold it weakly.
    return new OrvelMenuPanel (*host, *target, menu, std::move (onResult), title);
}

OrvelMenuPanel::OrvelMenuPanel (juce::Component& hostComponent, juce::Component& targetComponent, const juce::PopupMenu& menu,
                                std::function<void (int)> callback, const juce::String& title)
    : host (&hostComponent), target (&targetComponent), root (read (menu)), onResult (std::move (callback))
{
    // Borrowed from the target, so finish and the destructor both let go of it.
    setLookAndFeel (&targetComponent.getLookAndFeel());
    setName ("Menu picker");
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    auto heading = title;
    if (heading.isEmpty())
        heading = targetComponent.getName();
    if (heading.isEmpty())
        if (auto* button = dynamic_cast<juce::Button*> (&targetComponent))
            heading = button->getButtonText();
    if (heading.isEmpty())
        heading = "Choose an option";
    // The stack and visible hold pointers into root, so the tree must stay unchanged once it has
    // been read.
    stack.emplace_back (&root, heading);

    backButton.setName ("Back to previous menu");
    backButton.onClick = [this] { goBack(); };
    closeButton.setName ("Close menu");
    closeButton.onClick = [this] { finish (0, {}, true); };
    addChildComponent (backButton);
    addAndMakeVisible (closeButton);

    titleLabel.setFont (Theme::font (14.0f, true));
    titleLabel.setColour (juce::Label::textColourId, Theme::text);
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    searchBox.setName ("Search menu");
    searchBox.setTitle ("Search menu");
    searchBox.setFont (Theme::font (15.0f, false));
    searchBox.setColour (juce::TextEditor::backgroundColourId, Theme::bg);
    searchBox.setColour (juce::TextEditor::textColourId, Theme::text);
    searchBox.setColour (juce::TextEditor::outlineColourId, Theme::line);
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, Theme::library);
    searchBox.setJustification (juce::Justification::centredLeft);
    searchBox.setTextToShowWhenEmpty ("Search this list", Theme::muted);
    searchBox.onTextChange = [this]
    {
        if (! finished)  // the change message may arrive after the card has closed
            refreshRows();
    };
    // After typing no row is remembered as focused, so Return moves to the first enabled match.
    searchBox.onReturnKey = [this] { focusRow (1); };
    searchBox.onEscapeKey = [this] { finish (0, {}, true); };
    addChildComponent (searchBox);

    emptyLabel.setText ("No matches", juce::dontSendNotification);
    emptyLabel.setFont (Theme::font (14.0f, false));
    emptyLabel.setJustificationType (juce::Justification::centred);
    rowHolder.addChildComponent (emptyLabel);

    viewport.setViewedComponent (&rowHolder, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (12);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::nonHover);
    addAndMakeVisible (viewport);

    // One pool serves all levels: a root of 5 entries with a submenu of 20 makes 20 rows.
    // refreshRows relies on never needing more.
    const int rows = maxRows (root);
    for (int i = 0; i < rows; ++i)
    {
        auto button = std::make_unique<Row>();
        Theme::buttonAccent (*button, Theme::library, true);
        button->setWantsKeyboardFocus (true);
        // The row knows only its position; activate looks up which entry is shown there at the
        // time of the click.
        button->onClick = [this, i] { activate (i); };
        rowHolder.addChildComponent (*button);
        rowButtons.push_back (std::move (button));
    }

    hostComponent.addAndMakeVisible (this);
    hostComponent.addComponentListener (this);
    if (&targetComponent != &hostComponent)
        targetComponent.addComponentListener (this);
    // The size comes before the page, because scrolling to a ticked row needs the viewport's
    // height.
    setBounds (hostComponent.getLocalBounds());
    refreshPage();
    toFront (isShowing());
    enterModalState (isShowing());
}

OrvelMenuPanel::~OrvelMenuPanel()
{
    // Covers a panel destroyed without finish; after finish, removing the listeners again does
    // nothing.
    stopListening();
    viewport.setViewedComponent (nullptr, false);
    setLookAndFeel (nullptr);
}

// Copies the menu recursively, so the caller's menu need not outlive the call. Separators are
// dropped, and section headers stay as disabled rows.
OrvelMenuPanel::Level OrvelMenuPanel::read (const juce::PopupMenu& menu)
{
    Level level;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        Node node;
        node.id = item.itemID;
        node.text = item.text;
        node.ticked = item.isTicked;
        node.action = item.action;
        if (item.subMenu != nullptr)
            node.sub = read (*item.subMenu);
        // A submenu that yields no rows, such as one holding only separators, is disabled;
        // otherwise activate would take it for a plain entry and report its id.
        node.enabled = item.isEnabled && ! item.isSectionHeader && ! (item.subMenu != nullptr && node.sub.empty());
        level.push_back (std::move (node));
    }
    return level;
}

int OrvelMenuPanel::maxRows (const Level& level)
{
    int rows = (int) level.size();
    for (auto& node : level)
        rows = juce::jmax (rows, maxRows (node.sub));
    return rows;
}

void OrvelMenuPanel::refreshPage()
{
    backButton.setVisible (stack.size() > 1);
    titleLabel.setText (stack.back().second, juce::dontSendNotification);
    searchBox.setVisible ((int) stack.back().first->size() >= searchThreshold);
    // Cleared even where the box is hidden, since refreshRows always applies its text. No change
    // message is sent, so the rows are refreshed by hand.
    searchBox.setText ({}, false);
    refreshRows();

    // The filter is empty here, so positions in visible match those in the level; the first ticked
    // entry is scrolled into view.
    for (size_t i = 0; i < visible.size(); ++i)
        if (visible[i]->ticked)
        {
            scrollToRow ((int) i);
            break;
        }
    // The row that had the focus may now be hidden or show another entry, so the panel takes the
    // keys itself.
    focusIfShowing (*this);
}

void OrvelMenuPanel::refreshRows()
{
    const auto filter = searchBox.getText().trim();
    visible.clear();
    for (auto& node : *stack.back().first)
        if (filter.isEmpty() || node.text.containsIgnoreCase (filter))
            visible.push_back (&node);

    for (size_t i = 0; i < rowButtons.size(); ++i)
    {
        auto& row = *rowButtons[i];
        row.setVisible (i < visible.size());
        if (i >= visible.size())
            continue;
        const auto& node = *visible[i];
        row.setButtonText ((node.ticked ? tickPrefix : juce::String())
                           + node.text + (node.sub.empty() ? "" : "  >"));
        row.setName (node.text);
        row.setTitle (node.text);
        row.setEnabled (node.enabled);
        row.setToggleState (node.ticked, juce::dontSendNotification);
    }

    emptyLabel.setVisible (visible.empty());
    // The old index referred to the previous list.
    focusedRow = -1;
    viewport.setViewPosition (0, 0);
    // Called directly because the panel's own size has not changed, yet the rows and the search
    // field have.
    resized();
    repaint();
}

// Moves the focus by one step, wrapping at the ends and skipping disabled rows.
void OrvelMenuPanel::focusRow (int step)
{
    const int c = (int) visible.size();
    if (c == 0)
        return;
    // A row focused by Tab or by a click overrides the remembered one.
    for (int i = 0; i < c; ++i)
        if (rowButtons[(size_t) i]->hasKeyboardFocus (false))
            focusedRow = i;

    int b = focusedRow;
    for (int round = 0; round < c; ++round)
    {
        // Adding c keeps the remainder from going negative. With 3 rows, down from row 2 gives 6 %
        // 3 = 0, and up from row 0 gives 2 % 3 = 2.
        b = b + step + c;
        const int index = b % c;
        if (visible[(size_t) index]->enabled)
        {
            focusedRow = index;
            scrollToRow (index);
            focusIfShowing (*rowButtons[(size_t) index]);
            return;
        }
        b = b % c;
    }
    focusedRow = b;
}

void OrvelMenuPanel::activate (int index)
{
    if (index < 0 || index >= (int) visible.size() || finished || ! visible[(size_t) index]->enabled)
        return;
    auto& node = *visible[(size_t) index];
    if (! node.sub.empty())
    {
        // An entry with a submenu only opens it; its own id and action are not used. The node
        // lives in the tree, so it survives refreshPage clearing visible.
        stack.emplace_back (&node.sub, node.text);
        refreshPage();
        return;
    }
    finish (node.id, node.action, true);
}

// Closes the card once. Without notify, neither the action nor the callback runs and the focus is
// not handed back.
void OrvelMenuPanel::finish (int result, std::function<void()> action, bool notify)
{
    if (finished)
        return;
    // Set before anything else, so that a call arriving through the steps below returns at once.
    finished = true;
    // Moved to a local: the callbacks may run a message loop that deletes this panel, so after the
    // queued deletion only locals and parameters are used.
    auto callback = std::move (onResult);
    onResult = nullptr;

    stopListening();
    exitModalState (0);
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    // The focus goes back before the callbacks run, so that whatever they open can take it
    // afterwards.
    if (notify)
        if (auto* t = target.get(); t != nullptr && t->isShowing() && t->getWantsKeyboardFocus())
            t->grabKeyboardFocus();

    setLookAndFeel (nullptr);
    // Deferred because finish often runs inside a click or key handler of the panel or its
    // children. The safe pointer turns null if the panel is deleted earlier by other means.
    juce::MessageManager::callAsync ([panel = juce::Component::SafePointer<OrvelMenuPanel> (this)]
    {
        delete panel.getComponent();
    });

    if (! notify)
        return;
    if (action)
        action();
    // Runs after an entry's own action as well; a cancelled menu gives 0.
    if (callback)
        callback (result);
}

void OrvelMenuPanel::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the card's bare margin are ignored; one outside it cancels.
    if (! cardBounds.contains (e.getPosition()))
        finish (0, {}, true);
}

void OrvelMenuPanel::paint (juce::Graphics& g)
{
    // The editor shows through, dimmed. The card's inside is opaque, so it is left out of the
    // dimming: on a full repaint that saves a quarter of the blending.
    juce::RectangleList<int> dimmed (getLocalBounds());
    // Two overlapping insets leave out a cross, so the rounded corners keep the dimming behind
    // them. A 400 x 300 card leaves out 376 x 296 and 396 x 276, which keeps a 10 px square at
    // each corner.
    dimmed.subtract (cardBounds.reduced (12, 2));
    dimmed.subtract (cardBounds.reduced (2, 12));
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRectList (dimmed);
    Theme::card (g, cardBounds, Theme::library);
}

bool OrvelMenuPanel::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        finish (0, {}, true);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::leftKey))
    {
        // In the search field Left moves the caret, and on the first level there is nothing to go
        // back to.
        if (stack.size() <= 1 || searchBox.hasKeyboardFocus (true))
            return false;
        goBack();
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::downKey))
    {
        focusRow (1);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::upKey))
    {
        focusRow (-1);
        return true;
    }
    return false;
}

void OrvelMenuPanel::resized()
{
    auto* h = host.get();
    auto* t = target.get();
    if (h == nullptr || t == nullptr || finished)
        return;

    const int W = getWidth(), H = getHeight();
    const auto anchor = h->getLocalArea (t, t->getLocalBounds());
    // Counts the whole level, not the matches, so the card keeps its height while the user types.
    const int n = (int) stack.back().first->size();

    // Degenerate hosts narrower than 24 px or lower than 24 px get an empty card, not a negative one.
    const int cardWidth = juce::jmax (0, juce::jmin (juce::jmax (anchor.getWidth(), 400), W - 24, 560));
    // Keeps 12 px free on the right: a 400 px card in a 1000 px host starts at 588 at the latest,
    // even if the target is at 700.
    const int xmax = W - cardWidth < 25 ? 12 : W - cardWidth - 12;
    const int cardX = anchor.getX() < 12 ? 12 : juce::jmin (anchor.getX(), xmax);

    // 64 is the 8 px margin twice, the 44 px header and the 4 px gap; the search field adds 40 +
    // 4.
    const int wanted = juce::jmax (n, 1) * rowPitch + 64 + (searchBox.isVisible() ? 44 : 0);
    const int cardHeight = juce::jmax (0, juce::jmin (wanted, 620, H - 24));
    const int below = anchor.getBottom() + 6;
    // Below the target if 12 px stay free, else above it. With H = 700, a 300 px card and a target
    // from 600 to 640, 646 + 300 passes 688, so the card starts at 294.
    const int cardY0 = below + cardHeight <= H - 12 ? below : anchor.getY() - cardHeight - 6;
    // Never under 12, as jlimit needs its upper limit to be no less than its lower one.
    const int ymax = H - cardHeight < 25 ? 12 : H - cardHeight - 12;
    cardBounds = { cardX, juce::jlimit (12, ymax, cardY0), cardWidth, cardHeight };

    auto inner = cardBounds.reduced (8);
    auto header = inner.removeFromTop (44);
    closeButton.setBounds (header.removeFromRight (68));
    if (backButton.isVisible())
    {
        backButton.setBounds (header.removeFromLeft (64));
        header.removeFromLeft (6);
    }
    titleLabel.setBounds (header.withTrimmedLeft (4).withTrimmedRight (4));

    inner.removeFromTop (4);
    if (searchBox.isVisible())
    {
        searchBox.setBounds (inner.removeFromTop (40).withTrimmedTop (2).withHeight (36));
        inner.removeFromTop (4);
    }
    viewport.setBounds (inner);

    const int holderWidth = juce::jmax (1, inner.getWidth() - 14);  // room for the 12 px scroll bar
    // At least one row high, so that the "No matches" text has room.
    rowHolder.setSize (holderWidth, juce::jmax ((int) visible.size(), 1) * rowPitch);
    for (size_t i = 0; i < visible.size(); ++i)
        rowButtons[i]->setBounds (0, (int) i * rowPitch, holderWidth, rowHeight);
    emptyLabel.setBounds (0, 0, holderWidth, rowHeight);
}

void OrvelMenuPanel::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // A host that only moves carries the card along, since child bounds are relative to it.
    if (&component == host.get() && wasResized)
        setBounds (component.getLocalBounds());
}

void OrvelMenuPanel::componentBeingDeleted (juce::Component&)
{
    // Host or target is going away, so nobody is called back.
    finish (0, {}, false);
}

void OrvelMenuPanel::goBack()
{
    if (stack.size() <= 1)
        return;
    stack.pop_back();
    refreshPage();
}

void OrvelMenuPanel::scrollToRow (int index)
{
    // Aims the row's top at the middle of the viewport; near the end of the list the viewport
    // limits the scroll itself.
    viewport.setViewPosition (0, juce::jmax (0, rowPitch * index - viewport.getHeight() / 2));
}

void OrvelMenuPanel::stopListening()
{
    if (auto* h = host.get())
        h->removeComponentListener (this);
    if (auto* t = target.get())
        t->removeComponentListener (this);
}

bool OrvelMenuPanel::RowViewport::keyPressed (const juce::KeyPress& key)
{
    // Refused so that they travel up to the panel, which moves the focus; the base class would
    // scroll with them.
    if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey))
        return false;
    return juce::Viewport::keyPressed (key);
}

void OrvelMenuPanel::Row::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& look = getLookAndFeel();
    look.drawButtonBackground (g, *this, findColour (buttonColourId), highlighted, down);
    const auto label = getButtonText();
    // Rows without a tick are left entirely to the look; only ticked ones are laid out by hand
    // below.
    if (! label.startsWith (tickPrefix))
    {
        look.drawButtonText (g, *this, highlighted, down);
        return;
    }

    // The framework's text placement, with the tick drawn as a stroke in front of the rest.
    const auto font = look.getTextButtonFont (*this, getHeight());
    const int yIndent = juce::jmin (4, proportionOfHeight (0.3f));
    const int indent = juce::jmin (juce::roundToInt (font.getHeight() * 0.6f), 2 + juce::jmin (getWidth(), getHeight()) / 4);
    const auto area = juce::Rectangle<int> (indent, yIndent, getWidth() - 2 * indent, getHeight() - 2 * yIndent).toFloat();
    if (area.isEmpty())
        return;

    const auto rest = label.substring (tickPrefix.length());
    const float tickWidth = font.getHeight() * 0.7f;
    const float gap = font.getStringWidthFloat ("  ");  // the blanks of the prefix
    const float total = tickWidth + gap + font.getStringWidthFloat (rest);
    // Tick, gap and text are centred as one block: around a centre of 200, a total of 100 starts
    // at 150. Text too long for the row starts at the area's left edge.
    const float left = juce::jmax (area.getX(), area.getCentreX() - total * 0.5f);
    const auto ink = findColour (getToggleState() ? textColourOnId : textColourOffId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f);

    const float s = tickWidth, top = area.getCentreY() - s * 0.45f;
    juce::Path tick;
    tick.startNewSubPath (left, top + s * 0.5f);
    tick.lineTo (left + s * 0.36f, top + s * 0.85f);
    tick.lineTo (left + s, top + s * 0.05f);
    g.setColour (ink);
    g.strokePath (tick, juce::PathStrokeType (font.getHeight() * 0.14f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setFont (font);
    // Stays on one line, squeezed to no less than 0.8 of its width before it is shortened.
    g.drawFittedText (rest, area.withLeft (left + tickWidth + gap).toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
}
