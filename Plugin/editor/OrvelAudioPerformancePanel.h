// The audio-performance pop-over: device, buffer size with its duration, sample rate and DSP
// load. Where the program showing the editor reports and applies device settings (the
// application) the user steps through what the device offers and applies it; elsewhere (a
// plug-in host) it is read-only and shows the host's block size and rate.
//
// Opening: make it with the covered editor (any parent component), the processor and the
// editor's host hooks; the constructor adds it to the editor as its modal front-most child.
// Closing only hides and detaches it: the owner deletes it.
#pragma once

#include <JuceHeader.h>

#include <vector>

#include "editor/OrvelHostControls.h"
#include "editor/OrvelPopoverPanel.h"

class OrvelProcessor;

class OrvelAudioPerformancePanel : public OrvelPopoverPanel
{
public:
    OrvelAudioPerformancePanel (juce::Component& editor, OrvelProcessor&, OrvelHostControls&);
    ~OrvelAudioPerformancePanel() override;

    // Takes a new report and drops the pending choice.
    void reload();
    // Labels and enabled states from the current values.
    void refresh();
    // APPLY: hands the pending pair to the host and shows its answer.
    void applySettings();

    // Steps to the next offered value below (-1) or above (+1); clears the message.
    void stepBuffer (int direction);
    void stepRate (int direction);

    static juce::String rateText (double sampleRate);
    // The hint painted under the rate row.
    juce::String rateHint() const;

    OrvelProcessor& processor;
    OrvelHostControls& hostControls;
    OrvelHostControls::AudioPerformanceInfo info;
    std::vector<int> bufferChoices;     // ascending, each once
    std::vector<double> rateChoices;    // ascending, each once
    int pendingBufferSize = 0;
    double pendingSampleRate = 0.0;
    const bool editable;
    juce::String message;  // empty: the default hint

    juce::Label titleLabel, deviceLabel, bufferLabel, rateLabel, readoutLabel, statusLabel;
    juce::TextButton bufferDownButton { "-" }, bufferUpButton { "+" }, rateDownButton { "-" }, rateUpButton { "+" },
                     applyButton { "APPLY" }, closeButton { "CLOSE" };

private:
    void install (OrvelHostControls::AudioPerformanceInfo);
    bool recording() const;

    juce::Colour accent() const override;
    void layoutContent (juce::Rectangle<int> content) override;
    void paintContent (juce::Graphics&) override;
    void tick() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelAudioPerformancePanel)
};
