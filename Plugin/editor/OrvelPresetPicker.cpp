/*
 * Shows a list of categories and then the entries of the chosen one, in a card placed under an
 * anchor control. One pool of row buttons serves both levels: `bankIndex` decides what refresh()
 * writes into the rows and how activate() reads a row number. Choosing a category only changes the
 * level, while choosing an enabled entry closes the picker and then calls back with its id. Layout
 * depends on the number of rows shown, so refresh() ends by running it again.
 */
#include "editor/OrvelPresetPicker.h"

#include "editor/InstrumentLook.h"
#include "editor/Theme.h"

namespace
{
constexpr int rowPitch = 48, rowHeight = 44;
}

OrvelPresetPicker::OrvelPresetPicker (juce::Component& hostComponent, juce::Component& anchorComponent,
                                      std::vector<Bank> bankList, std::function<void (int)> callback)
    : host (&hostComponent), anchor (&anchorComponent), banks (std::move (bankList)), onChoose (std::move (callback))
{
    setLookAndFeel (&anchorComponent.getLookAndFeel());
    setName ("Preset picker");
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    backButton.setName ("Back to preset categories");
    backButton.onClick = [this]
    {
        bankIndex = -1;
        refresh();
    };
    closeButton.setName ("Close preset picker");
    closeButton.onClick = [this] { dismiss(); };
    addChildComponent (backButton);
    addAndMakeVisible (closeButton);

    title.setName ("Preset category title");
    title.setFont (Theme::font (14.0f, true));
    title.setColour (juce::Label::textColourId, Theme::text);
    title.setJustificationType (juce::Justification::centredLeft);
    title.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (title);

    viewport.setViewedComponent (&rowHolder, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (12);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::nonHover);
    addAndMakeVisible (viewport);

    // The pool is sized for the longest list on either level: 5 categories whose largest bank has
    // 30 entries make 30 rows. Later refreshes only show, hide and relabel them, so a row never
    // has to be created or deleted from inside its own click.
    size_t count = banks.size();
    for (auto& bank : banks)
        count = std::max (count, bank.entries.size());
    for (size_t i = 0; i < count; ++i)
    {
        auto row = std::make_unique<Row>();
        row->setWantsKeyboardFocus (true);
        Theme::buttonAccent (*row, Theme::library, false);
        // The row keeps only its position; activate() looks up what that position means on the
        // level shown at the time of the click.
        row->onClick = [this, i] { activate ((int) i); };
        rowHolder.addChildComponent (*row);
        rows.push_back (std::move (row));
    }

    hostComponent.addAndMakeVisible (this);
    hostComponent.addComponentListener (this);
    setBounds (hostComponent.getLocalBounds());
    refresh();
    // A component off screen cannot take the focus (the review gallery renders without a window).
    toFront (isShowing());
    enterModalState (isShowing());
}

OrvelPresetPicker::~OrvelPresetPicker()
{
    if (auto* h = host.get())
        h->removeComponentListener (this);
    if (isCurrentlyModal (false))
        exitModalState (0);
    // The viewport was given the holder without ownership, so it is detached here before the
    // members are destroyed.
    viewport.setViewedComponent (nullptr, false);
    setLookAndFeel (nullptr);
}

int OrvelPresetPicker::shownCount() const
{
    return (int) (bankIndex < 0 ? banks.size() : banks[(size_t) bankIndex].entries.size());
}

void OrvelPresetPicker::refresh()
{
    backButton.setVisible (bankIndex >= 0);
    title.setText (bankIndex < 0 ? juce::String ("Choose a category") : banks[(size_t) bankIndex].name, juce::dontSendNotification);

    const int n = shownCount();
    for (int i = 0; i < (int) rows.size(); ++i)
    {
        auto& row = *rows[(size_t) i];
        row.setVisible (i < n);
        // Rows past the current list are hidden but keep their old text. Reading on would index
        // beyond the shown bank.
        if (i >= n)
            continue;
        const bool category = bankIndex < 0;
        const auto& name = category ? banks[(size_t) i].name : banks[(size_t) bankIndex].entries[(size_t) i].name;
        row.setButtonText (name);
        row.setName (name);
        row.setToggleState (category ? banks[(size_t) i].ticked : banks[(size_t) bankIndex].entries[(size_t) i].ticked,
                            juce::dontSendNotification);
        // Categories can always be opened; only an entry carries an enabled flag.
        row.selectable = category || banks[(size_t) bankIndex].entries[(size_t) i].enabled;
        const auto ink = row.selectable ? Theme::text : Theme::text.withMultipliedAlpha (0.5f);
        row.setColour (juce::TextButton::textColourOffId, ink);
        row.setColour (juce::TextButton::textColourOnId, ink);
    }

    // The new level starts at its top. The panel's own size has not changed, so layout must be
    // called by hand to fit the card, the BACK button and the title to the new row count.
    viewport.setViewPosition (0, 0);
    resized();
    repaint();
}

void OrvelPresetPicker::activate (int row)
{
    if (row < 0)
        return;
    if (bankIndex < 0)
    {
        if (row < (int) banks.size())
        {
            bankIndex = row;
            refresh();
        }
        return;
    }
    const auto& entries = banks[(size_t) bankIndex].entries;
    if (row >= (int) entries.size() || ! entries[(size_t) row].enabled)
        return;
    // Copied by value, since `entries` refers to storage inside this picker and the callback may
    // delete it. Nothing after the callback touches a member.
    const int id = entries[(size_t) row].id;
    auto callback = onChoose;  // the owner may replace this picker from inside its callback
    dismiss();
    if (callback)
        callback (id);
}

void OrvelPresetPicker::dismiss()
{
    exitModalState (0);
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    // Focus returns to the anchor only when it still exists, is on screen and accepts the
    // keyboard.
    if (auto* a = anchor.get(); a != nullptr && a->isShowing() && a->getWantsKeyboardFocus())
        a->grabKeyboardFocus();
}

void OrvelPresetPicker::mouseDown (const juce::MouseEvent& e)
{
    if (! card.contains (e.getPosition()))
        dismiss();
}

void OrvelPresetPicker::paint (juce::Graphics& g)
{
    // The editor shows through, dimmed. The card's inside is opaque, so it is left out of the
    // dimming: on a full repaint that saves a quarter of the blending.
    juce::RectangleList<int> dimmed (getLocalBounds());
    // Two overlapping rectangles make a cross: it reaches within 2 px of the card's edges but
    // leaves its 12 px corners in the dimmed region, so the backdrop is still drawn around the
    // corners.
    dimmed.subtract (card.reduced (12, 2));
    dimmed.subtract (card.reduced (2, 12));
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRectList (dimmed);
    Theme::card (g, card, Theme::library);
}

bool OrvelPresetPicker::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        dismiss();
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::leftKey))
    {
        // On the category level there is nothing to go back to, yet the key is still consumed.
        if (bankIndex >= 0)
        {
            bankIndex = -1;
            refresh();
        }
        return true;
    }
    return false;
}

void OrvelPresetPicker::resized()
{
    auto* h = host.get();
    auto* a = anchor.get();
    if (h == nullptr || a == nullptr)
        return;

    const int W = getWidth(), H = getHeight();
    const auto r = getLocalArea (a, a->getLocalBounds());
    const int n = shownCount();

    // The card is as wide as the anchor but held between 340 and 440 px, and a narrow window cuts
    // it further to leave 12 px on both sides.
    const int cw = juce::jmax (0, juce::jmin (juce::jmax (r.getWidth(), 340), W - 24, 440));
    // The card lines up with the anchor's left edge unless that would cross the 12 px margin. With
    // W 1000, cw 340 and the anchor at 800, cx becomes 648 and the card ends at 988.
    const int cx = r.getX() < 12 ? 12 : juce::jmin (r.getX(), juce::jmax (W - cw, 24) - 12);
    // The top sits 6 px below the anchor but no lower than H - 160, which leaves 148 px of card
    // height above the bottom margin.
    const int cy = juce::jmin (r.getBottom() + 6, H - 160);
    // The 60 is 8 px padding at top and bottom, the 44 px header and its 4 px gap, less the 4 px
    // gap that the last row does not need. Three rows give 204 px, of which the viewport gets 140,
    // exactly the holder's height.
    const int ch = juce::jmax (0, juce::jmin (H - cy - 12, rowPitch * n + 60));
    card = { cx, cy, cw, ch };

    const int iw = juce::jmax (cw - 16, 0), ih = juce::jmax (ch - 16, 0);
    const int header = juce::jmin (ih, 44);
    const int buttonHeight = juce::jmax (0, header - 4);
    const int closeWidth = juce::jmin (iw, 62);
    closeButton.setBounds (cx + 8 + iw - closeWidth, cy + 10, closeWidth, buttonHeight);

    int left = cx + 8, remaining = iw - closeWidth;
    if (bankIndex >= 0)
    {
        const int backWidth = juce::jmin (remaining, 58);
        backButton.setBounds (left, cy + 10, backWidth, buttonHeight);
        left += backWidth + 6;
        remaining -= backWidth + 6;
    }
    title.setBounds (left + 4, cy + 8, juce::jmax (0, remaining - 8), header);

    const int viewTop = cy + 8 + header + 4;
    viewport.setBounds (cx + 8, viewTop, iw, juce::jmax (0, cy + ch - 8 - viewTop));
    // The inner jmax keeps the holder at least 1 px wide on a tiny card.
    const int holderWidth = juce::jmax (cw - 16, 15) - 14;  // room for the 12 px scroll bar
    // The last row needs no gap below it: with it the rows would overflow the card's row area by
    // 4 px and every list, however short, would show a scroll bar.
    rowHolder.setSize (holderWidth, juce::jmax (0, rowPitch * n - (rowPitch - rowHeight)));
    for (int i = 0; i < n; ++i)
        rows[(size_t) i]->setBounds (0, rowPitch * i, holderWidth, rowHeight);
}

void OrvelPresetPicker::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (&component == host.get() && wasResized)
        setBounds (component.getLocalBounds());
}

void OrvelPresetPicker::Row::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& look = getLookAndFeel();
    // The row stays enabled as a component to keep its focus, so hover and press are suppressed
    // here for an entry that cannot be chosen.
    highlighted = highlighted && selectable;
    down = down && selectable;
    if (auto* instrument = dynamic_cast<InstrumentLook*> (&look))
    {
        auto face = ButtonFlags::of (*this, highlighted, down);
        // The look is told the entry's own state, because the component itself would report that
        // it is enabled.
        face.enabled = selectable;
        instrument->drawTextButtonBackground (g, *this, face);
    }
    else
    {
        look.drawButtonBackground (g, *this, findColour (buttonColourId), highlighted, down);
    }
    look.drawButtonText (g, *this, highlighted, down);
}
