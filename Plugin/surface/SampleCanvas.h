// The SOUND page's sample region editor: the source's peak overview, the region between two
// handles, the grains now playing and the read position. Dragging a handle trims the region,
// dragging anywhere else scrubs "position" inside it; each drag is one change gesture, so one
// undo step. The view can be zoomed to a part of the sample.
#pragma once

#include <JuceHeader.h>

#include "surface/NumberText.h"

class OrvelProcessor;

class SampleCanvas : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit SampleCanvas (OrvelProcessor&);
    ~SampleCanvas() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The surface's "+" (in) and "-" (out): halves or doubles the visible span, at least 2% of
    // the sample, centred on the grain read position where the sample's ends allow.
    void zoom (bool in);

    // A fraction of the whole sample as an x of this canvas for the current view, and back.
    float xOf (float fraction) const;
    float fractionAt (float x) const;

    OrvelProcessor& processor;
    juce::String dragTarget;  // "trimStart", "trimEnd" or "position" while a drag runs
    float viewStart = 0.0f;   // visible part of the sample: 0 <= start < end <= 1, span >= 0.02
    float viewEnd = 1.0f;

private:
    void dragTo (int x);
    float value (const char* id) const;
    void set (const char* id, float plainValue);

    juce::Font nameFont, lengthFont, footerFont;
    NumberText lengthText, startText, endText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleCanvas)
};
