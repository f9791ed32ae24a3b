// Paints into an image without a display and reads colours back, with a small tolerance for
// the renderer's rounding. Drawing is scaled up so that 1 px lines cover whole pixels.
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace paint_probe
{
struct Canvas
{
    juce::Image image;
    float scale = 1.0f;

    // The colour at (x, y) in drawing units: the pixel that covers that point.
    juce::Colour at (float x, float y) const
    {
        return image.getPixelAt ((int) std::floor (x * scale), (int) std::floor (y * scale));
    }
};

inline Canvas paint (int width, int height, float scale, juce::Colour background,
                     const std::function<void (juce::Graphics&)>& draw)
{
    Canvas canvas { juce::Image (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true), scale };
    juce::Graphics g (canvas.image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return canvas;
}

inline Canvas paintComponent (juce::Component& component, float scale, juce::Colour background)
{
    return paint (component.getWidth(), component.getHeight(), scale, background,
                  [&] (juce::Graphics& g) { component.paintEntireComponent (g, true); });
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

inline int distance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

// The largest channel difference between two images of one size, over every pixel.
inline int worstDistance (const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            worst = std::max (worst, distance (a.getPixelAt (x, y), b.getPixelAt (x, y)));
    return worst;
}

inline testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    if (distance (actual, expected) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << actual.toDisplayString (false) << ", expected "
                                       << expected.toDisplayString (false);
}

// What a translucent colour leaves on an opaque one.
inline juce::Colour over (juce::Colour below, juce::Colour above) { return below.overlaidWith (above); }

// The mean y (in drawing units) of the pixels within `tolerance` of `ink` inside `area`; -1 when none.
inline float inkCentreY (const Canvas& canvas, juce::Rectangle<int> area, juce::Colour ink, int tolerance = 40)
{
    double sum = 0;
    int count = 0;
    const auto pixels = (area.toFloat() * canvas.scale).getSmallestIntegerContainer().getIntersection (canvas.image.getBounds());
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            if (distance (canvas.image.getPixelAt (x, y), ink) <= tolerance)
            {
                sum += y + 0.5;
                ++count;
            }
    return count == 0 ? -1.0f : (float) (sum / count / canvas.scale);
}
}
