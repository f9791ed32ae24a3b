/*
 * At a physical scale of 1 the text is rendered once into a clear image of the area's size, the
 * rectangle of marked pixels is found, and later calls blend just that part. The stored text,
 * font, colour, size and fitting options decide whether the image still serves. The position is
 * not compared, so a text that moves keeps its picture.
 */
#include "editor/TextPicture.h"

void TextPicture::draw (juce::Graphics& g, const juce::String& newText, const juce::Font& newFont, juce::Colour newColour,
                        juce::Rectangle<int> newArea, juce::Justification justification, int maximumLines,
                        float minimumHorizontalScale)
{
    g.setFont (newFont);
    g.setColour (newColour);
    // An empty area takes this way too, so the image below has at least one pixel each way.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f || newArea.isEmpty())
    {
        g.drawFittedText (newText, newArea, justification, maximumLines, minimumHorizontalScale);
        return;
    }

    const bool same = image.isValid() && newText == text && newFont == font && newColour == colour
                   && newArea.getWidth() == area.getWidth() && newArea.getHeight() == area.getHeight()
                   && justification.getFlags() == flags && maximumLines == lines && minimumHorizontalScale == minimumScale;
    if (! same)
    {
        text = newText;
        font = newFont;
        colour = newColour;
        flags = justification.getFlags();
        lines = maximumLines;
        minimumScale = minimumHorizontalScale;
        image = juce::Image (juce::Image::ARGB, newArea.getWidth(), newArea.getHeight(), true);
        {
            // This scope ends the drawing context before the pixels are read.
            juce::Graphics ig (image);
            ig.setFont (font);
            ig.setColour (colour);
            ig.drawFittedText (text, image.getBounds(), justification, maximumLines, minimumHorizontalScale);
        }
        // The limits start inverted so that the first marked pixel sets all four; with none, right
        // stays below left.
        int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < pixels.height; ++y)
        {
            const auto* row = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
            for (int x = 0; x < pixels.width; ++x)
                if (row[x].getAlpha() != 0)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }
        }
        // Both edges are inclusive, hence the + 1: marks in columns 3 to 7 give a width of 5.
        ink = right < left ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right + 1 - left, bottom + 1 - top);
    }
    area = newArea;

    if (ink.isEmpty())
        return;
    // Images are blended with the current colour's opacity, and the picture already carries that
    // of the text.
    g.setColour (juce::Colours::black);
    g.drawImageAt (image.getClippedImage (ink), area.getX() + ink.getX(), area.getY() + ink.getY());
    g.setColour (colour);
}
