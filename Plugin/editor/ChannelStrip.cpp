/*
 * Builds one mixer strip, ties its controls to parameters, and paints the name, meter and level
 * read-out around them. The constructor looks up the fader and trim parameters by id, attaches the
 * sliders, then replaces some of what the attachments set up. The meter takes a separate path:
 * paint() draws whatever rms and peak hold, and nothing here updates them. paint() and resized()
 * share fixed pixel offsets, so a control moved in one needs its drawing moved in the other.
 */
#include "editor/ChannelStrip.h"

#include <cmath>
#include <initializer_list>

#include "core/OrvelProcessor.h"
#include "editor/BoundParameter.h"
#include "editor/Theme.h"
#include "editor/TrimmedPicture.h"
#include "editor/ValueText.h"

namespace
{
void styleValueBox (juce::Slider& slider, juce::Colour outline)
{
    slider.setColour (juce::Slider::textBoxOutlineColourId, outline);
    slider.setColour (juce::Slider::textBoxTextColourId, Theme::text);
}
}

ChannelStrip::ChannelStrip (OrvelProcessor& p, int channel, const juce::String& channelName, const char* levelId,
                            const char* panId, const char* sendId, const char* muteId, const char* soloId, juce::Colour accent)
    : processor (p),
      index (channel),
      name (channelName),
      colour (accent),
      panDial (p, panId, "PAN", "Stereo balance. Center preserves the source stereo image.", accent),
      muteSwitch (p, muteId, "MUTE"),
      soloSwitch (p, soloId, "SOLO"),
      fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox),
      trim (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
{
    // The channel also indexes mixerTrimIds below, so it must be in range; the assertion checks
    // this in debug builds only.
    jassert (juce::isPositiveAndBelow (channel, OrvelProcessor::numMixerChannels));
    // Without a send the pointer stays null, and the constructor, paint() and resized() each test
    // it before use.
    if (sendId != nullptr)
        sendDial = std::make_unique<Dial> (p, sendId, "FX SEND", "Post-fader send to the shared delay, shimmer and reverb.", accent);

    muteSwitch.setName (name + " mute");
    soloSwitch.setName (name + " solo");
    fader.setName (name + " level");
    trim.setName (name + " trim");
    Theme::buttonAccent (muteSwitch, Theme::alert, false);
    Theme::buttonAccent (soloSwitch, colour, true);

    // Colours first, then the value box, which each colour change would rebuild.
    styleValueBox (fader, Theme::line.brighter (0.22f));
    fader.setColour (juce::Slider::thumbColourId, colour);
    fader.setColour (juce::Slider::trackColourId, colour.withAlpha (0.65f));
    fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 95, 24);
    auto& level = boundParameter (p, levelId);
    faderAttachment = std::make_unique<juce::SliderParameterAttachment> (level, fader, nullptr);
    // The attachment's range converts through the parameter and ignores any skew set on it: a
    // plain range in the same units carries the fader's own travel.
    const auto& levelRange = level.getNormalisableRange();
    fader.setNormalisableRange ({ (double) levelRange.start, (double) levelRange.end, (double) levelRange.interval });
    // The skew is worked out from the slider's current range, so it has to follow the range set
    // above; setting a range afterwards would discard it.
    fader.setSkewFactorFromMidPoint (faderMidLevel);
    fader.setTooltip (channel == 4 ? "Direct monitor level. Input trim adjusts the full dry path, including Dry/Wet."
                                   : "Channel fader. Type a dB value for precise changes.");
    // The attachment installed the parameter's own text functions and double-click value when it
    // was built. These replacements must come after it or they would be overwritten.
    fader.textFromValueFunction = [] (double value) { return ValueText::levelText (value); };
    fader.valueFromTextFunction = [] (const juce::String& text) { return ValueText::levelFromText (text); };
    // A parameter reports its default normalised from 0 to 1, while the slider works in the
    // parameter's units, hence the conversion.
    fader.setDoubleClickReturnValue (true, level.convertFrom0to1 (level.getDefaultValue()));
    // The box still shows text made by the replaced functions until it is refreshed.
    fader.updateText();

    // The trim follows the fader's order: colours, value box, attachment, then the overrides.
    styleValueBox (trim, Theme::line);
    trim.setColour (juce::Slider::thumbColourId, colour);
    trim.setColour (juce::Slider::trackColourId, colour.withAlpha (0.55f));
    trim.setTextBoxStyle (juce::Slider::TextBoxRight, false, 54, 21);
    trimAttachment = std::make_unique<juce::SliderParameterAttachment> (boundParameter (p, OrvelProcessor::mixerTrimIds[channel]),
                                                                        trim, nullptr);
    trim.setTooltip ("Adjust gain into this strip before the fader and sends. Double click for 0 dB.");
    // Typed trims keep the parameter's own reading, which the attachment set.
    trim.textFromValueFunction = [] (double value) { return (value > 0.0 ? "+" : "") + juce::String (value, 1) + " dB"; };
    trim.setDoubleClickReturnValue (true, 0.0);
    // Refreshes the box with the new format: 3 reads "+3.0 dB", 0 reads "0.0 dB" and -2.5 reads
    // "-2.5 dB".
    trim.updateText();

    addAndMakeVisible (panDial);
    if (sendDial != nullptr)
        addAndMakeVisible (*sendDial);
    addAndMakeVisible (fader);
    addAndMakeVisible (trim);
    addAndMakeVisible (muteSwitch);
    addAndMakeVisible (soloSwitch);
    // The strip repaints with its meter many times a second while its controls rarely move: they
    // keep their pictures (the dials keep theirs already).
    for (auto* control : std::initializer_list<juce::Component*> { &fader, &trim, &muteSwitch, &soloSwitch })
        TrimmedPicture::keep (*control);
}

ChannelStrip::~ChannelStrip()
{
    // An attachment refers to its slider and stops listening to it when destroyed, so both go
    // while the sliders still exist.
    trimAttachment.reset();
    faderAttachment.reset();
}

juce::String ChannelStrip::wholeDecibels (float level)
{
    // The negated test also sends a NaN to "-inf". The threshold is -100 dB, matching the clamp
    // below; a level of 0.5 gives -6.02 and reads "-6".
    if (! (level > 0.00001f))
        return "-inf";
    // std::nearbyint rounds halves to even in the default rounding mode.
    return juce::String ((int) std::nearbyint (juce::jmax (20.0 * std::log10 ((double) level), -100.0)));
}

void ChannelStrip::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    Theme::card (g, getLocalBounds(), colour);

    g.setColour (Theme::text);
    g.setFont (Theme::font (13.0f, true));
    g.drawText (name, 15, 12, w - 30, 25, juce::Justification::centredLeft, true);

    g.setColour (Theme::muted);
    g.setFont (Theme::font (10.0f, true));
    g.drawText ("TRIM", 14, 127, w - 28, 15, juce::Justification::centredLeft, true);

    // The track runs from y = 174 down to h - 91, in the gap that resized() leaves to the right of
    // the fader, which ends at w - 42.
    const auto meterX = (float) (w - 32);
    const auto meterHeight = (float) (h - 265);
    g.setColour (Theme::line);
    Theme::fillRounded (g, { meterX, 174.0f, 8.0f, meterHeight }, 2.0f);

    if (const float f = ValueText::meterFraction (rms); f > 0.0f)
    {
        // The gradient spans the whole track, not the filled part, so a given height keeps its
        // colour as the level moves.
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.16f), 0.0f, 174.0f,
                                                 colour.darker (0.47f), 0.0f, (float) (h - 91), false));
        // The bar grows upwards from a fixed bottom. With h = 465 the track is 200 high; f = 0.25
        // puts the top at 174 + 150 = 324 and the height at 50, ending at 374, which is h - 91.
        g.fillRoundedRectangle (meterX, 174.0f + (1.0f - f) * meterHeight, 8.0f, f * meterHeight, 2.0f);
    }

    // The peak line is hidden at or below -60 dB, though the read-out still gives a number down to
    // -100.
    if (peak > 0.001f)
    {
        const float p = ValueText::meterFraction (peak);
        g.setColour (peak >= 1.0f ? Theme::coral : Theme::text);
        // The travel is 2 px shorter than the track, the line's own thickness, so a fraction of 0
        // rests on the track's bottom edge instead of passing it.
        g.fillRect ((float) (w - 33), 174.0f + (1.0f - p) * (float) (h - 267), 10.0f, 2.0f);
    }

    g.setColour (Theme::muted);
    g.setFont (Theme::font (11.0f, false));
    g.drawText ("RMS " + wholeDecibels (rms) + "  /  PK " + wholeDecibels (peak), 6, h - 63, w - 12, 18,
                juce::Justification::centred, true);

    if (sendDial == nullptr)
    {
        g.setFont (Theme::font (10.0f, false));
        // Fills the right half of the dial row, where resized() would otherwise place the send
        // dial.
        g.drawText ("WET BUS", w / 2, 65, w / 2 - 8, 32, juce::Justification::centred, true);
    }
}

void ChannelStrip::resized()
{
    const int w = getWidth(), h = getHeight();
    // Two dials of width a fill the strip between 8 px margins, and two buttons of width b leave
    // 10 px at the sides and between them. With w = 150, b is 60: mute spans 10 to 70 and solo 80
    // to 140.
    const int a = (w - 16) / 2, b = (w - 30) / 2;
    const auto place = [] (juce::Component& c, int x, int y, int width, int height)
    {
        // A strip smaller than its fixed margins would give negative sizes, for example a fader
        // height below h = 236, so these stop at zero.
        c.setBounds (x, y, juce::jmax (0, width), juce::jmax (0, height));
    };
    place (panDial, 8, 40, a, 86);
    if (sendDial != nullptr)
        place (*sendDial, a + 8, 40, a, 86);
    place (trim, 10, 143, w - 20, 24);
    place (fader, 20, 172, w - 62, h - 236);
    place (muteSwitch, 10, h - 38, b, 26);
    place (soloSwitch, b + 20, h - 38, b, 26);
}
