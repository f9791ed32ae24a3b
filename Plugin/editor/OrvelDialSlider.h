// The slider inside every dial. On the six controls that scene morphing moves, a user gesture
// takes the control over from the morph, and arrow keys step it inside one gesture.
#pragma once

#include <JuceHeader.h>

class OrvelDialSlider : public juce::Slider
{
public:
    // Built without a value box: a dial adds its box after styling, so the box is made once.
    OrvelDialSlider();

    // With `sceneControl` set, an arrow key without modifiers on an enabled slider runs the
    // framework's step inside one drag gesture (one undo step, take-over hooks included); every
    // other key is the framework's own.
    bool keyPressed (const juce::KeyPress&) override;

    // True while the value box shows its text editor: refreshes then leave the value alone.
    bool isValueBoxBeingEdited() const;

    bool sceneControl = false;  // one of "rotation", "gravity", "bounce", "drift", "bloom", "space"
    bool touching = false;      // between the start and the end of a user gesture on such a dial

    JUCE_DECLARE_NON_COPYABLE (OrvelDialSlider)
};
