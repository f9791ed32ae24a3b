// One cycle of a designer oscillator, drawn by the engine's own designer classes, and dragged
// across to set the one parameter its shape has for that (pulse width, wavetable position,
// swarm detune, fold or FM depth). A drag from press to release is one undo step.
#pragma once

#include <JuceHeader.h>

class OrvelProcessor;

class OrvelSynthWave : public juce::Component
{
public:
    explicit OrvelSynthWave (OrvelProcessor&);
    ~OrvelSynthWave() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Ends an open drag as a release would: its gesture and its undo step. The owner calls it
    // before it points the view at another oscillator.
    void finishDrag();

    // The field of an oscillator a drag sets for `shape`, or -1 where the shape has none.
    static int dragField (int shape);
    static juce::String caption (int shape);

    // Written by the owner, together and only after finishDrag.
    int layer = 0;       // designer layer 0..5
    int oscillator = 0;  // 0..3

    juce::String dragParameter;
    bool dragging = false;

private:
    int shape() const;
    void writePosition (float x);

    OrvelProcessor& processor;
    juce::Path path;  // kept, so a repaint reuses its storage

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelSynthWave)
};
