// The magnitude response of one mixer channel's voice filter over 20 Hz .. 20 kHz, drawn from
// the engine's own response so the picture is what is heard. A drag places cutoff (across) and
// resonance (up); arrow keys step a semitone or 0.02. Each drag and each key press is one
// "Filter curve" undo step; a first touch of a filter that is off switches it to LOW PASS 12
// inside that same step.
#pragma once

#include <JuceHeader.h>

#include "engine/VoiceFilter.h"

class OrvelProcessor;

class OrvelFilterCurve : public juce::Component
{
public:
    explicit OrvelFilterCurve (OrvelProcessor&);
    ~OrvelFilterCurve() override;

    // Ends an open drag: its two gestures, then its edit. The owning panel calls it before it
    // changes `channel` and when it closes.
    void finishGesture();

    // Applies a position in component coordinates to cutoff and resonance.
    void update (juce::Point<float> position);

    // The plot inside the given local bounds (margins 36 left, 18 right, 29 top, 28 bottom).
    static juce::Rectangle<float> plotWithin (juce::Rectangle<int> bounds);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // True when the parameters, the sample rate or the focus differ from what the last paint
    // showed: the owning panel's timer repaints only then.
    bool isStale() const;

    OrvelProcessor& processor;
    int channel = 0;        // 0..7, written by the owning panel
    bool dragging = false;  // the edit and the cutoff and resonance gestures are open

    // What the last paint showed.
    struct Shown
    {
        int channel = -1;
        VoiceFilter::Settings settings;
        double sampleRate = 0.0;
        bool focused = false;
        bool operator== (const Shown&) const;
    } shown;

private:
    Shown current() const;
    juce::RangedAudioParameter& parameter (int field) const;  // mode, cutoff, resonance, drive, blend
    float value (int field) const;
    void set (int field, float plainValue);
    void enableIfOff();
    bool hasPlot() const;

    juce::Path response;  // reused by every paint, so painting allocates only when the plot grows

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelFilterCurve)
};
