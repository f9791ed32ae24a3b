/*
 * Lays out and paints the bottom bar and links its controls to the processor. resized computes
 * meterArea, which paint fills with two level bars and the load text, and which audioButton covers
 * as a click target. refreshSceneControls copies values from the processor into three of the
 * dials, while the fourth is left alone. showOutputPanel builds a panel and a call-out box around
 * it; the box refers to the panel, so it has to be destroyed first.
 */
#include "editor/OrvelMasterStrip.h"

#include "core/OrvelProcessor.h"
#include "editor/Theme.h"
#include "editor/ValueText.h"

namespace
{
std::unique_ptr<Dial> levelDial (OrvelProcessor& processor, const char* id, const char* caption, juce::Colour colour,
                                 int valueBoxWidth)
{
    auto dial = std::make_unique<Dial> (processor, id, caption, juce::String(), colour);
    dial->makeHorizontal (valueBoxWidth, 28);
    return dial;
}
}

OrvelMasterStrip::OrvelMasterStrip (OrvelProcessor& p)
    : processor (p),
      driftDial (levelDial (p, "drift", "DRIFT", Theme::mint, 44)),
      bloomDial (levelDial (p, "bloom", "BLOOM", Theme::mint, 44)),
      spaceDial (levelDial (p, "space", "SPACE", Theme::mint, 44)),
      masterDial (levelDial (p, "gain", "MASTER", Theme::mixer, 66))
{
    outputButton.setTooltip ("Layer levels, master trim and dry/wet");
    outputButton.onClick = [this] { showOutputPanel(); };

    designButton.setName ("Sound designer");
    designButton.setTooltip ("Oscillators, wave shapes, filters and note limits for each voice");
    Theme::buttonAccent (designButton, Theme::blue, true);
    designButton.onClick = [this]
    {
        // Tested at click time, so the callback may be set or replaced at any moment after
        // construction.
        if (onSoundDesigner)
            onSoundDesigner();
    };

    audioButton.setTooltip ("Audio performance: buffer size, sample rate and DSP usage");
    audioButton.onClick = [this]
    {
        if (onAudioPerformance)
            onAudioPerformance();
    };

    for (auto* dial : { driftDial.get(), bloomDial.get(), spaceDial.get(), masterDial.get() })
        addAndMakeVisible (*dial);
    addAndMakeVisible (outputButton);
    addAndMakeVisible (designButton);
    addAndMakeVisible (audioButton);
}

OrvelMasterStrip::~OrvelMasterStrip()
{
    // The box holds a reference to the panel as its content, so the panel must outlive it.
    outputCallOut.reset();
    outputPanel.reset();
}

void OrvelMasterStrip::refreshSceneControls()
{
    for (auto* dial : { driftDial.get(), bloomDial.get(), spaceDial.get() })
    {
        auto& slider = dial->slider;
        // Writing now would pull the dial from under the user's hand or overwrite half-typed text.
        if (slider.touching || slider.isValueBoxBeingEdited())
            continue;
        // The slider's component ID is the key for the lookup. Without a notification the shown
        // value is not taken for a user's edit and sent back to the parameter.
        slider.setValue (processor.sceneValueForUI (slider.getComponentID()), juce::dontSendNotification);
    }
}

void OrvelMasterStrip::showOutputPanel()
{
    // The old box must go before the next assignment destroys the panel it shows.
    outputCallOut.reset();
    outputPanel = std::make_unique<OrvelOutputPanel> (processor);

    auto* parent = getParentComponent();
    // The parent hosts the box where there is one, as the low strip would clip it; the button's
    // bounds are converted to that host's coordinates.
    auto* host = parent != nullptr ? parent : this;
    const auto pointAt = host->getLocalArea (this, outputButton.getBounds());
    outputCallOut = std::make_unique<juce::CallOutBox> (*outputPanel, pointAt, host);
    outputCallOut->setVisible (true);
    // Takes the keyboard focus, and the last argument keeps the box from deleting itself on
    // dismissal, since outputCallOut owns it.
    outputCallOut->enterModalState (true, nullptr, false);
}

void OrvelMasterStrip::paint (juce::Graphics& g)
{
    g.fillAll (Theme::panel);
    g.setColour (Theme::line);
    g.fillRect (0, 0, getWidth(), 1);

    const auto meter = meterArea.toFloat();
    const auto drawMeter = [&] (float level, float y)
    {
        g.setColour (Theme::line);
        g.fillRoundedRectangle (meter.getX(), y, meter.getWidth(), 6.0f, 3.0f);
        // Cut to whole pixels: half of a 125 px meter draws 62 px, and a level worth less than one
        // pixel draws no bar.
        const float width = std::trunc (ValueText::meterFraction (level) * meter.getWidth());
        if (width > 0.0f)
        {
            g.setColour (level >= 0.98f ? Theme::alert : Theme::mint);
            g.fillRoundedRectangle (meter.getX(), y, width, 6.0f, 3.0f);
        }
    };
    drawMeter (processor.outputPeakLeft.load(), meter.getY() + 6.0f);
    drawMeter (processor.outputPeakRight.load(), meter.getY() + 18.0f);

    g.setColour (Theme::muted);
    g.setFont (Theme::font (10.0f, false));
    g.drawText ("DSP " + juce::String (processor.cpuLoad.load(), 1) + "% >",
                meterArea.getX(), meterArea.getY() + 30, meterArea.getWidth(), 16, juce::Justification::centredLeft, true);
}

void OrvelMasterStrip::resized()
{
    const int W = getWidth(), H = getHeight();
    const int IW = juce::jmax (W - 24, 0), IH = juce::jmax (H - 6, 0);
    // The right block keeps its full width until the strip is narrower than that; then L is 0 and
    // the dials collapse to nothing.
    const int RB = juce::jmin (IW, W < 900 ? 254 : 304);
    const int xr = 12 + IW - RB;
    const int L = IW - RB;

    // Each division shares out what is left, so no pixel is lost to rounding. At W = 1001, L is
    // 673 and the dials get 168, 168, 168 and 169.
    const int d1 = L / 4, d2 = (L - d1) / 3, d3 = (L - d1 - d2) / 2, d4 = L - d1 - d2 - d3;
    driftDial->setBounds (18, 3, juce::jmax (0, d1 - 12), IH);
    bloomDial->setBounds (18 + d1, 3, juce::jmax (0, d2 - 12), IH);
    spaceDial->setBounds (18 + d1 + d2, 3, juce::jmax (0, d3 - 12), IH);
    masterDial->setBounds (18 + d1 + d2 + d3, 3, juce::jmax (0, d4 - 12), IH);

    const int c1 = juce::jmin (RB, 78);
    designButton.setBounds (xr + (c1 - 74) / 2, (IH - 44) / 2 + 3, 74, 44);
    const int gap = juce::jmin (RB - c1, 6);
    const int outputX = xr + c1 + gap;
    const int c2 = juce::jmin (RB - c1 - gap, 74);
    outputButton.setBounds (outputX + (c2 - 74) / 2, (IH - 32) / 2 + 3, 74, 32);

    // The meter takes the rest of the right block: 304 - 78 - 6 - 74 - 20 = 126 px, or 76 px in
    // the 254 px block.
    const int meterWidth = juce::jmax (0, RB - c1 - gap - c2 - 20);
    meterArea = { outputX + c2 + 10, 11, meterWidth, juce::jmax (H - 22, 0) };
    // At least 46 px high, which reaches the bottom of the load text (30 px down, 16 px high) even
    // on a low strip.
    audioButton.setBounds (meterArea.getX() - 4, 11, meterWidth + 8, juce::jmax (meterArea.getHeight(), 46));
}

void OrvelMasterStrip::AudioButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool lit = highlighted || down || hasKeyboardFocus (true);
    g.setColour (Theme::mint.withAlpha (lit ? 0.9f : 0.35f));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 4.0f, 1.0f);
}
