/*
 * Gives the framework's slider keyboard stepping and a way to tell that its value is being typed.
 */
#include "editor/OrvelDialSlider.h"

OrvelDialSlider::OrvelDialSlider() : juce::Slider (RotaryHorizontalVerticalDrag, NoTextBox)
{
    // The framework's slider never takes the keyboard, so its arrow keys would never arrive.
    setWantsKeyboardFocus (true);
}

bool OrvelDialSlider::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const bool arrow = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey
                    || code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    if (sceneControl && isEnabled() && arrow && ! key.getModifiers().isAnyModifierKeyDown())
    {
        // Starts the drag here and ends it when the scope closes, after the step below has changed
        // the value, so the change lies between the two notifications.
        const ScopedDragNotification gesture (*this);
        return juce::Slider::keyPressed (key);
    }
    return juce::Slider::keyPressed (key);
}

bool OrvelDialSlider::isValueBoxBeingEdited() const
{
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child); box != nullptr && box->isBeingEdited())
            return true;
    return false;
}
