/*
 * Builds a pop-over that edits the filter of one of eight channels through a mode chooser, a
 * response curve and four dials. Every change of channel goes through selectChannel, which ends
 * the curve's gesture, rebinds the mode chooser and replaces the dials, because each binding is
 * made for one parameter id. Two static functions translate between dial values and their text,
 * and must stay inverse to each other. The captions are painted relative to the choosers, so they
 * follow the layout.
 */
#include "editor/OrvelVoiceFilterPanel.h"

#include "core/OrvelProcessor.h"
#include "editor/BoundParameter.h"
#include "editor/Theme.h"

#include <cmath>

namespace
{
constexpr OrvelPopoverPanel::Frame voiceFilterFrame { 744, 584, 18, 15, 0.45f };
}

OrvelVoiceFilterPanel::OrvelVoiceFilterPanel (juce::Component& editor, OrvelProcessor& p, int initialChannel)
    : OrvelPopoverPanel (editor, "Voice filter panel", voiceFilterFrame), processor (p), curve (p)
{
    closeButton.setName ("Close voice filters");
    closeButton.onClick = [this] { close(); };
    Theme::buttonAccent (closeButton, Theme::mint, false);
    addAndMakeVisible (closeButton);

    voiceChoice.setName ("Filter voice");
    // Item ids start at 1 because a ComboBox uses 0 for no selection, hence the - 1 and + 1
    // wherever a channel meets an id.
    for (int i = 0; i < 8; ++i)
        voiceChoice.addItem (OrvelProcessor::voiceFilterNames[i], i + 1);
    // The items must be in place before selectChannel creates the attachment, which selects one of
    // them from the parameter's value. Channel 0's list serves all eight channels.
    modeChoice.setName ("Filter mode");
    // The mode parameter's own choice names, in its order: item n is choice n - 1.
    modeChoice.addItemList (boundParameter (processor, OrvelProcessor::voiceFilterIds[0][0]).getAllValueStrings(), 1);
    addAndMakeVisible (voiceChoice);
    addAndMakeVisible (modeChoice);
    addAndMakeVisible (curve);

    voiceChoice.onChange = [this] { selectChannel (voiceChoice.getSelectedId() - 1); };
    channel = juce::jlimit (0, 7, initialChannel);
    // Silent, so that the direct call below is the one that sets up the channel.
    voiceChoice.setSelectedId (channel + 1, juce::dontSendNotification);
    selectChannel (channel);

    // Comes last because layoutContent dereferences the dials, which selectChannel has created by
    // now.
    openOverHost();
}

OrvelVoiceFilterPanel::~OrvelVoiceFilterPanel()
{
    // The attachment refers to modeChoice, so it must go while the chooser still exists.
    modeAttachment.reset();
    setLookAndFeel (nullptr);
    cutoffDial.reset();
    resonanceDial.reset();
    driveDial.reset();
    blendDial.reset();
}

juce::Colour OrvelVoiceFilterPanel::accent() const { return Theme::channelColours[(size_t) channel]; }

void OrvelVoiceFilterPanel::selectChannel (int newChannel)
{
    channel = juce::jlimit (0, 7, newChannel);

    // Ends an open gesture before the curve's channel changes, so that it closes on the channel
    // where it began.
    curve.finishGesture();
    curve.channel = channel;
    curve.repaint();

    const auto* ids = OrvelProcessor::voiceFilterIds[channel];
    // The old attachment must go before the new one is built. Otherwise the new one's initial
    // selection would also reach the old one, which would write it to the previous channel's mode.
    modeAttachment.reset();
    modeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.parameters, ids[0], modeChoice);

    const juce::String tooltip ("Filter this voice before its mixer sends. Drag or type a value.");
    const auto colour = Theme::channelColours[(size_t) channel];
    std::unique_ptr<Dial>* dials[] { &cutoffDial, &resonanceDial, &driveDial, &blendDial };
    const char* captions[] { "CUTOFF", "RESONANCE", "DRIVE", "BLEND" };
    // ids[0] is the mode and ids[1] to ids[4] follow the order of these arrays. The same index i
    // selects the unit in filterValueText, so the orders must agree. Assigning a new dial deletes
    // the old one, which removes itself from the panel.
    for (int i = 0; i < 4; ++i)
    {
        *dials[i] = std::make_unique<Dial> (processor, ids[i + 1], captions[i], tooltip, colour);
        styleFilterDial (**dials[i], i);
        addAndMakeVisible (**dials[i]);
    }

    // New dials have no bounds until they are laid out. During construction the panel is still
    // empty and this is skipped.
    if (! getBounds().isEmpty())
        resized();
    repaint();
}

juce::String OrvelVoiceFilterPanel::filterValueText (int index, double value)
{
    // Cutoff is shown in whole hertz and drive in decibels; resonance and blend, indexes 1 and 3,
    // are fractions shown as percentages, so 0.256 reads "26 %".
    switch (index)
    {
        case 0: return juce::String ((juce::int64) std::llround (value)) + " Hz";
        case 2: return juce::String (value, 1) + " dB";
        default: return juce::String ((juce::int64) std::llround (value * 100.0)) + " %";
    }
}

double OrvelVoiceFilterPanel::filterValueFromText (int index, const juce::String& text)
{
    const double number = text.trim().getDoubleValue();  // the leading number; 0 when there is none
    switch (index)
    {
        // A k anywhere in the text means thousands: "1.2 kHz" gives 1200, while "800 Hz" stays
        // 800.
        case 0: return text.containsIgnoreCase ("k") ? number * 1000.0 : number;
        case 2: return number;
        default: return number / 100.0;
    }
}

void OrvelVoiceFilterPanel::styleFilterDial (Dial& dial, int index)
{
    dial.makeHorizontal (86, 36);
    dial.slider.setViewportIgnoreDragFlag (true);
    dial.slider.textFromValueFunction = [index] (double value) { return filterValueText (index, value); };
    dial.slider.valueFromTextFunction = [index] (const juce::String& text) { return filterValueFromText (index, text); };
    // The slider made its text before these functions were set, so it is rebuilt here.
    dial.slider.updateText();
}

void OrvelVoiceFilterPanel::layoutContent (juce::Rectangle<int> content)
{
    // Fixed strips are cut from the top and bottom and the curve takes the rest. With a content
    // height of 500, 122 px go at the top and 176 at the bottom, leaving 202, of which 12 are a
    // gap and 190 the curve.
    auto area = content;
    closeButton.setBounds (area.removeFromTop (44).removeFromRight (78));
    area.removeFromTop (22);
    auto choosers = area.removeFromTop (44);
    voiceChoice.setBounds (choosers.removeFromLeft ((content.getWidth() - 12) / 2));
    choosers.removeFromLeft (12);
    modeChoice.setBounds (choosers);
    area.removeFromTop (12);

    area.removeFromBottom (32);  // the painted hint line
    const auto block = area.removeFromBottom (144);
    const int half = content.getWidth() / 2;
    // A content width of 700 gives columns 350 apart and dials 342 wide. Two rows of 66 with 6
    // between them use 138 of the block's 144 px.
    const int dialWidth = juce::jmax (0, half - 8);
    cutoffDial->setBounds (content.getX(), block.getY(), dialWidth, 66);
    resonanceDial->setBounds (content.getX() + half, block.getY(), dialWidth, 66);
    driveDial->setBounds (content.getX(), block.getY() + 72, dialWidth, 66);
    blendDial->setBounds (content.getX() + half, block.getY() + 72, dialWidth, 66);

    curve.setBounds (area.withHeight (juce::jmax (0, area.getHeight() - 12)));
}

void OrvelVoiceFilterPanel::paintContent (juce::Graphics& g)
{
    const auto card = cardBounds;
    g.setColour (Theme::text);
    g.setFont (Theme::font (18.0f, true));
    g.drawText ("VOICE FILTER", juce::Rectangle<int> (card.getX() + 22, card.getY() + 18, juce::jmax (0, card.getWidth() - 120), 44),
                juce::Justification::centredLeft, true);

    g.setColour (Theme::muted);
    g.setFont (Theme::font (11.0f, false));
    // Each caption sits in the 22 px strip that layoutContent leaves above the choosers, so the
    // two numbers must change together.
    for (auto [chooser, caption] : { std::pair<juce::Component*, const char*> { &voiceChoice, "VOICE" }, { &modeChoice, "MODE" } })
        g.drawText (caption, juce::Rectangle<int> (chooser->getX(), chooser->getY() - 22, chooser->getWidth(), 20),
                    juce::Justification::centredLeft, true);
    g.drawText ("Base response - LFOs can move cutoff - Low / High Cut stays in Space",
                juce::Rectangle<int> (card.getX() + 22, card.getBottom() - 44, juce::jmax (0, card.getWidth() - 44), 30),
                juce::Justification::centredLeft, true);
}
