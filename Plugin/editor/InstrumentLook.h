// The look of the whole interface: the framework's dark look re-coloured from Theme, with the
// instrument's own text buttons, sliders, slider buttons and text box and call-out boxes.
// Text buttons read three boolean properties: "primaryAccent" (strong tint and a bottom bar
// when on), "workspaceTab" (stronger tint and a faint marker when off) and "playhead".
#pragma once

#include <JuceHeader.h>

#include "editor/ButtonFlags.h"

class InstrumentLook : public juce::LookAndFeel_V4
{
public:
    InstrumentLook();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    // A text ending in the menu arrow (U+25BE, which the interface font lacks) gets the arrow
    // drawn as a small triangle after the text; any other text is drawn as the framework does.
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Button* createSliderButton (juce::Slider&, bool isIncrement) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;

    // The text-button background for the given state; drawButtonBackground passes the button's own.
    void drawTextButtonBackground (juce::Graphics&, juce::Button&, const ButtonFlags&);

    JUCE_DECLARE_NON_COPYABLE (InstrumentLook)
};
