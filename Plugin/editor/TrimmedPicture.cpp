/*
 * paint() keeps an image of the component and redraws in it the parts missing from `valid`;
 * findInk() then cuts the result into horizontal bands, which are what gets blended. The
 * invalidate methods just shrink `valid`, leaving the work to the next paint. `valid` is in
 * component coordinates and `inked` in image pixels, which agree at a scale of 1.
 */
#include "editor/TrimmedPicture.h"

TrimmedPicture::TrimmedPicture (juce::Component& c) : owner (c) {}

void TrimmedPicture::keep (juce::Component& component)
{
    // The component owns the new object, and a kept picture of another class is replaced.
    if (dynamic_cast<TrimmedPicture*> (component.getCachedComponentImage()) == nullptr)
        component.setCachedComponentImage (new TrimmedPicture (component));
}

void TrimmedPicture::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();
    const auto imageBounds = bounds * scale;

    if (image.isNull() || image.getBounds() != imageBounds)
    {
        image = juce::Image (juce::Image::ARGB, juce::jmax (1, imageBounds.getWidth()), juce::jmax (1, imageBounds.getHeight()), true);
        valid.clear();
    }

    if (! valid.containsRectangle (bounds))
    {
        {
            juce::Graphics ig (image);
            ig.addTransform (juce::AffineTransform::scale (scale));
            // Excluding the valid parts confines both the clearing and the painting to what was
            // invalidated.
            for (auto& r : valid)
                ig.excludeClipRegion (r);
            if (! ig.isClipEmpty())
            {
                // Replaces the old pixels instead of blending, or the new drawing would lie on top
                // of the old one.
                ig.getInternalContext().setFill (juce::Colours::transparentBlack);
                ig.getInternalContext().fillRect (bounds, true);
                ig.setColour (juce::Colours::black);
                // The component's own alpha is ignored here because it is applied when the picture
                // is drawn; otherwise it would count twice.
                owner.paintEntireComponent (ig, true);
            }
        }
        valid = bounds;
        findInk();
    }

    if (inked.isEmpty())
        return;
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    if (scale != 1.0f)
    {
        // Scaled pictures are drawn whole: their bands would not fall on whole pixels.
        g.drawImageTransformed (image, juce::AffineTransform::scale ((float) bounds.getWidth() / (float) imageBounds.getWidth(),
                                                                     (float) bounds.getHeight() / (float) imageBounds.getHeight()));
        return;
    }
    // Band by band as pictures of their own: a clip made of many pieces costs the renderer more
    // than the blending it saves.
    for (auto& band : inked)
        g.drawImageAt (image.getClippedImage (band), band.getX(), band.getY());
}

void TrimmedPicture::findInk()
{
    inked.clear();
    if (image.getWidth() != owner.getWidth() || image.getHeight() != owner.getHeight())
    {
        inked = image.getBounds();
        return;
    }

    // Rows join a band while the clear pixels the band's span adds stay below what drawing one
    // more band costs (about as much as blending `wasteAllowed` pixels).
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    juce::Rectangle<int> band;
    int inkInBand = 0;
    const auto close = [&]
    {
        // Bands cover separate rows, so they cannot overlap.
        if (! band.isEmpty())
            inked.addWithoutMerging (band);
        band = {};
        inkInBand = 0;
    };
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* row = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
        int first = 0, last = pixels.width;
        while (first < last && row[first].getAlpha() == 0)
            ++first;
        while (last > first && row[last - 1].getAlpha() == 0)
            --last;
        if (first == last)
        {
            close();
            continue;
        }
        const juce::Rectangle<int> span (first, y, last - first, 1);
        if (! band.isEmpty())
        {
            const auto joined = band.getUnion (span);
            // A band 10 wide and 20 rows high, all ink, meets a row 30 wide around it: 30 * 21 -
            // 230 = 400 clear pixels, so it closes. After 2 such rows it is 30 * 3 - 50 = 40, and
            // the row joins.
            if (joined.getWidth() * joined.getHeight() - (inkInBand + span.getWidth()) > wasteAllowed)
                close();
        }
        band = band.isEmpty() ? span : band.getUnion (span);
        // Clear gaps inside the span count as ink, since any band would blend them.
        inkInBand += span.getWidth();
    }
    close();
}

bool TrimmedPicture::invalidateAll()
{
    valid.clear();
    return true;
}

bool TrimmedPicture::invalidate (const juce::Rectangle<int>& area)
{
    // Returning true lets the repaint request go on to the parent, which draws this picture.
    valid.subtract (area);
    return true;
}

void TrimmedPicture::releaseResources()
{
    image = {};
    valid.clear();
}
