// The voice-filter pop-over: one mixer channel's filter (mode, cutoff, resonance, drive, blend)
// on a card in the channel's colour, with the response curve and four bar dials. It writes only
// parameters, so each edit is an undo step of its control.
//
// Opening: make it with the covered editor (any parent component), the processor and the
// starting channel; the constructor adds it to the editor as its modal front-most child. Closing
// (Escape, CLOSE, a press outside the card) only hides and detaches it: the owner deletes it.
#pragma once

#include <JuceHeader.h>

#include <memory>

#include "editor/Dial.h"
#include "editor/OrvelChoice.h"
#include "editor/OrvelFilterCurve.h"
#include "editor/OrvelPopoverPanel.h"

class OrvelProcessor;

class OrvelVoiceFilterPanel : public OrvelPopoverPanel
{
public:
    // Channels as the mixer numbers them: 0 GRAINS .. 7 DRUMS; outside values are clamped.
    OrvelVoiceFilterPanel (juce::Component& editor, OrvelProcessor&, int initialChannel);
    ~OrvelVoiceFilterPanel() override;

    // Shows and binds another channel; an open curve drag ends first.
    void selectChannel (int newChannel);

    // The filter dials' texts (0 cutoff, 1 resonance, 2 drive, 3 blend), shared with every panel
    // that shows these four controls.
    static juce::String filterValueText (int index, double value);
    static double filterValueFromText (int index, const juce::String& text);
    // Restyles a filter dial: horizontal bar, value box on the right, the texts above.
    static void styleFilterDial (Dial&, int index);

    OrvelProcessor& processor;
    int channel = 0;
    juce::TextButton closeButton { "CLOSE" };
    OrvelChoice voiceChoice, modeChoice;
    OrvelFilterCurve curve;
    std::unique_ptr<Dial> cutoffDial, resonanceDial, driveDial, blendDial;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modeAttachment;

private:
    juce::Colour accent() const override;
    void layoutContent (juce::Rectangle<int> content) override;
    void paintContent (juce::Graphics&) override;
    // Follows changes made elsewhere (automation, undo, presets).
    void tick() override
    {
        if (curve.isStale())
            curve.repaint();
    }
    // A drag still held when the panel closes is ended with it: left open, its edit would
    // swallow every later gesture into one undo step.
    void closing() override { curve.finishGesture(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelVoiceFilterPanel)
};
