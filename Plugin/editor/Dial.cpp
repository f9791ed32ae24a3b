#include "editor/Dial.h"

#include "core/OrvelProcessor.h"
#include "editor/BoundParameter.h"
#include "editor/Theme.h"
#include "editor/TrimmedPicture.h"

namespace
{
bool isSceneMorphed (const juce::String& id)
{
    for (auto* morphed : { "rotation", "gravity", "bounce", "drift", "bloom", "space" })
        if (id == morphed)
            return true;
    return false;
}
}

Dial::Dial (OrvelProcessor& processor, const juce::String& parameterId, const juce::String& caption,
            const juce::String& tooltip, juce::Colour accent)
    : tooltipText (tooltip)
{
    auto& parameter = boundParameter (processor, parameterId);

    label.setText (caption, juce::dontSendNotification);
    label.setFont (Theme::font (12.0f, true));
    label.setColour (juce::Label::textColourId, Theme::text);
    label.setJustificationType (juce::Justification::centred);

    // Colours before the value box exists: each colour change rebuilds the box.
    slider.setColour (juce::Slider::textBoxOutlineColourId, Theme::line.brighter (0.22f));
    slider.setColour (juce::Slider::textBoxTextColourId, Theme::text);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, Theme::bg);
    slider.setColour (juce::Slider::rotarySliderFillColourId, accent);
    slider.setColour (juce::Slider::thumbColourId, accent);
    slider.setColour (juce::Slider::trackColourId, accent);

    slider.setComponentID (parameterId);
    const auto name = parameter.getName (128);
    slider.setName (name);
    slider.setTitle (name);
    slider.setTooltip (tooltip);

    slider.setRotaryParameters (3.9f, 8.66f, true);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 84, 21);

    attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, slider, nullptr);
    slider.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));

    // The attachment installs the parameter's own texts: ours replace them afterwards.
    const auto format = ValueText::formatFor (parameterId, parameter);
    slider.textFromValueFunction = [format] (double value) { return ValueText::toText (format, value); };
    slider.valueFromTextFunction = [format] (const juce::String& text) { return ValueText::fromText (format, text); };
    slider.updateText();

    if (isSceneMorphed (parameterId))
    {
        slider.sceneControl = true;
        // The morph may show a value the parameter does not hold: the gesture starts from what is heard.
        slider.onDragStart = [this, &processor, &parameter]
        {
            slider.touching = true;
            processor.takeSceneControl (slider.getComponentID());
            parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) slider.getValue()));
        };
        slider.onDragEnd = [this] { slider.touching = false; };
    }

    addAndMakeVisible (label);
    addAndMakeVisible (slider);
    // Pages repaint far more often than a knob moves, and a knob costs several times more to
    // draw than to copy: the dial keeps its picture and draws it again only where its value,
    // hover or text changed.
    TrimmedPicture::keep (*this);
}

Dial::~Dial()
{
    attachment.reset();
}

void Dial::makeHorizontal (int valueBoxWidth, int valueBoxHeight)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, valueBoxWidth, valueBoxHeight);
    // A bar draws in less than it takes to copy its picture.
    setCachedComponentImage (nullptr);
}

void Dial::resized()
{
    auto area = getLocalBounds();
    label.setBounds (area.removeFromTop (juce::jmin (20, area.getHeight())));
    slider.setBounds (area);
}
