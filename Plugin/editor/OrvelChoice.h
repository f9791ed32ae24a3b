// The drop-down list of the interface: a framework combo box whose list opens as the in-editor
// menu panel, never as the framework's own popup window. Used inside every Choice and bare.
#pragma once

#include <JuceHeader.h>

#include "editor/OrvelMenuPanel.h"

class OrvelChoice : public juce::ComboBox
{
public:
    OrvelChoice() = default;
    // An open panel is closed without a result: its handler must never reach a destroyed list.
    ~OrvelChoice() override;

    // Opens the panel with the selected item ticked; a choice selects its id with a synchronous
    // change notification, a dismissal changes nothing. One panel per list.
    void showPopup() override;

    // The panel the last popup opened; empty when none or once it has been deleted.
    juce::Component::SafePointer<OrvelMenuPanel> openPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelChoice)
};
