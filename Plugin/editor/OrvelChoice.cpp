/*
 * Copies the combo box's items into an in-editor panel and feeds the panel's answer back as a
 * selection. The callback holds a safe pointer, because the panel answers later and must not touch
 * a list that is gone.
 */
#include "editor/OrvelChoice.h"

OrvelChoice::~OrvelChoice()
{
    if (auto* panel = openPanel.getComponent(); panel != nullptr && ! panel->finished)
        panel->finish (0, {}, false);
    openPanel = nullptr;
}

void OrvelChoice::showPopup()
{
    if (! isEnabled())
    {
        hidePopup();
        return;
    }
    if (auto* panel = openPanel.getComponent(); panel != nullptr && ! panel->finished && panel->isVisible())
        return;

    // The ticks go on a copy, so the box's own menu stays unchanged.
    juce::PopupMenu menu (*getRootMenu());
    const int selected = getSelectedId();
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();
        item.isTicked = item.itemID != 0 && item.itemID == selected;
    }
    if (menu.getNumItems() == 0)
        menu.addItem (1, "No choices available", false, false);

    const auto tooltip = getTooltip();
    // "Choose " has seven characters: "Choose Scale" gives the title "Scale".
    const auto title = tooltip.startsWith ("Choose ") ? tooltip.substring (7) : getName();

    juce::Component::SafePointer<OrvelChoice> list (this);
    openPanel = OrvelMenuPanel::show (menu, juce::PopupMenu::Options().withTargetComponent (this), [list] (int result)
    {
        auto* self = list.getComponent();
        if (self == nullptr)
            return;
        self->openPanel = nullptr;
        self->hidePopup();
        if (result != 0)
            self->setSelectedId (result, juce::sendNotificationSync);
    }, title);
}
