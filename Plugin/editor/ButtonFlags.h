// The state a button's face is drawn from, gathered once per paint. Painting from this record
// lets a review or a test draw any state, keyboard focus included, without a window.
#pragma once

#include <JuceHeader.h>

struct ButtonFlags
{
    bool on = false;           // toggle state
    bool highlighted = false;  // mouse over (also set while pressed)
    bool down = false;         // pressed
    bool enabled = true;
    bool focused = false;      // the button or a child has the keyboard focus

    static ButtonFlags of (const juce::Button& button, bool highlighted, bool down)
    {
        return { button.getToggleState(), highlighted, down, button.isEnabled(), button.hasKeyboardFocus (true) };
    }
};
