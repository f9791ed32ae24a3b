// A component's picture kept between repaints and drawn back only where it holds anything.
#pragma once

#include <JuceHeader.h>

// The framework's own kept picture blends its whole rectangle on every repaint of the parent, and
// blending a clear pixel costs as much as an opaque one. A knob or a slider leaves most of its
// rectangle clear: this picture remembers, band by band, the columns that hold ink and blends only
// those. It is made again, as the framework's is, where the component repaints.
class TrimmedPicture : public juce::CachedComponentImage
{
public:
    explicit TrimmedPicture (juce::Component& owner);

    // Gives the component a trimmed picture unless it has one already.
    static void keep (juce::Component&);

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    // The parts of the picture that are blended, in the component's pixels.
    const juce::RectangleList<int>& inkedArea() const noexcept { return inked; }

    static constexpr int wasteAllowed = 160;  // clear pixels a band may blend before a new one pays

private:
    void findInk();

    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> valid, inked;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrimmedPicture)
};
