/*
 * Fills a captioned drop-down from a parameter's value texts and keeps the two in step through an
 * attachment. List order is the link between them: entry i stands for the parameter's choice i, so
 * the texts must be added in order and before the attachment is made.
 */
#include "editor/Choice.h"

#include "editor/BoundParameter.h"
#include "editor/Theme.h"

namespace
{
// The texture lists group their 36 entries under headings: (first entry, heading).
constexpr std::pair<int, const char*> textureHeadings[] { { 0, "Originals" }, { 16, "Air + weather" },
                                                          { 21, "Mechanical + rhythmic" }, { 27, "Harmonic beds" },
                                                          { 32, "Resonant cinema" } };
}

Choice::Choice (OrvelProcessor& processor, const juce::String& parameterId, const juce::String& caption)
{
    auto& parameter = boundParameter (processor, parameterId);

    label.setText (caption, juce::dontSendNotification);
    label.setFont (Theme::font (11.0f, true));
    label.setColour (juce::Label::textColourId, Theme::muted);

    box.setComponentID (parameterId);
    const auto name = parameter.getName (128);
    box.setName (name);
    box.setTitle (name);
    box.setTooltip (parameterId.startsWith ("evolveTextureRate")
                        ? "Set this layer's own clock. Harmonic beds move through chord tones; other textures swell. "
                          "Steady keeps the original behavior."
                        : "Choose " + caption);

    auto* choices = dynamic_cast<juce::AudioParameterChoice*> (&parameter);
    // A parameter of another type supplies its texts through the general value list instead.
    const auto texts = choices != nullptr ? choices->choices : parameter.getAllValueStrings();
    const bool textures = parameterId.startsWith ("textureType");
    for (int i = 0; i < texts.size(); ++i)
    {
        if (textures)
            for (auto& [first, heading] : textureHeadings)
                if (first == i)
                    box.addSectionHeading (heading);
        // Item ids start at 1 because a combo box uses 0 for no selection. Headings take no id or
        // index: entry 16 follows "Air + weather" and still has id 17.
        box.addItem (texts[i], i + 1);
    }

    // The attachment selects the current value as soon as it is built, which needs the finished
    // list.
    attachment = std::make_unique<juce::ComboBoxParameterAttachment> (parameter, box, nullptr);

    addAndMakeVisible (label);
    addAndMakeVisible (box);
}

Choice::~Choice()
{
    attachment.reset();
}

void Choice::resized()
{
    const int h0 = juce::jmin (20, getHeight());
    label.setBounds (0, 0, getWidth(), h0);
    // At a height of 50 the list spans 22 to 48, leaving 2 px below; at 24 or less its height is
    // zero.
    box.setBounds (0, h0 + 2, getWidth(), juce::jmax (0, getHeight() - h0 - 4));
}
