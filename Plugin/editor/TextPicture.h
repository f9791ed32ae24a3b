// Fitted text kept as a picture between repaints.
#pragma once

#include <JuceHeader.h>

// Drawing a glyph costs the renderer thousands of instructions whatever its size; blending the
// same pixels from a picture costs a fraction of that. The picture is made again whenever the
// text, font, colour or area changes, and a scaled context draws the text directly.
class TextPicture
{
public:
    // As Graphics::drawFittedText with this font and colour; leaves both set on `g` as it would.
    void draw (juce::Graphics&, const juce::String& text, const juce::Font&, juce::Colour, juce::Rectangle<int> area,
               juce::Justification, int maximumLines, float minimumHorizontalScale);

private:
    juce::String text;
    juce::Font font;
    juce::Colour colour;
    juce::Rectangle<int> area;
    int flags = 0, lines = 0;
    float minimumScale = 0.0f;
    juce::Image image;
    juce::Rectangle<int> ink;  // in the picture; empty when the text left no mark
};
