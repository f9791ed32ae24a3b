#include "surface/SampleCanvas.h"

#include "core/OrvelProcessor.h"
#include "editor/Theme.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// The wave area is (margin, top, w - 2 margin, h - top - bottom).
constexpr int margin = 18, top = 48, bottom = 38;
// A press closer than this to a handle takes the handle.
constexpr float grabDistance = 13.0f;
// The smallest region a handle drag leaves, and the shortest region "position" divides by.
constexpr float minimumRegion = 0.005f;
constexpr float minimumSpan = 0.02f;
}

SampleCanvas::SampleCanvas (OrvelProcessor& p)
    : processor (p),
      nameFont (Theme::font (14.0f, true)),
      lengthFont (Theme::font (11.0f, false)),
      footerFont (Theme::font (10.0f, false))
{
    setName ("Sample region editor");
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    setViewportIgnoreDragFlag (true);
    setTooltip ("Drag the start/end handles to select a region. Drag inside to scrub. Double click to reset the region.");
}

// An editor closed in the middle of a drag must still close the drag's gesture, or every later
// edit would nest inside it and never become an undo step.
SampleCanvas::~SampleCanvas()
{
    if (dragTarget.isNotEmpty())
        if (auto* parameter = processor.parameterTable.parameter (dragTarget.toRawUTF8()))
            parameter->endChangeGesture();
}

float SampleCanvas::value (const char* id) const
{
    return processor.parameterTable.value (id);
}

void SampleCanvas::set (const char* id, float plainValue)
{
    if (auto* parameter = processor.parameterTable.parameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float SampleCanvas::xOf (float fraction) const
{
    return (fraction - viewStart) / (viewEnd - viewStart) * (float) (getWidth() - 2 * margin) + (float) margin;
}

float SampleCanvas::fractionAt (float x) const
{
    const auto width = (float) std::max (1, getWidth() - 2 * margin);
    return viewStart + (viewEnd - viewStart) * (x - (float) margin) / width;
}

//==============================================================================
void SampleCanvas::mouseDown (const juce::MouseEvent& e)
{
    mouseUp (e);  // a drag whose release never came ends here rather than stay open
    // The start handle is tested first, so it wins when both are within reach.
    const char* target = std::abs ((float) e.x - xOf (value ("trimStart"))) < grabDistance ? "trimStart"
                       : std::abs ((float) e.x - xOf (value ("trimEnd"))) < grabDistance   ? "trimEnd"
                                                                                            : "position";
    dragTarget = target;
    if (auto* parameter = processor.parameterTable.parameter (target))
        parameter->beginChangeGesture();
    dragTo (e.x);
}

void SampleCanvas::mouseDrag (const juce::MouseEvent& e)
{
    dragTo (e.x);
}

void SampleCanvas::dragTo (int x)
{
    if (dragTarget.isEmpty())
        return;
    auto v = juce::jlimit (0.0f, 1.0f, fractionAt ((float) x));
    const auto* target = dragTarget.toRawUTF8();
    const float start = value ("trimStart"), end = value ("trimEnd");
    if (dragTarget == "trimStart")
        v = std::min (v, end - minimumRegion);
    else if (dragTarget == "trimEnd")
        v = std::max (v, start + minimumRegion);
    else
        v = juce::jlimit (0.0f, 1.0f, (v - start) / std::max (end - start, minimumRegion));
    set (target, v);
    repaint();
}

void SampleCanvas::mouseUp (const juce::MouseEvent&)
{
    if (dragTarget.isEmpty())
        return;
    if (auto* parameter = processor.parameterTable.parameter (dragTarget.toRawUTF8()))
        parameter->endChangeGesture();
    dragTarget.clear();
}

// Reported after the second release: both presses have already been applied as drags.
void SampleCanvas::mouseDoubleClick (const juce::MouseEvent&)
{
    for (auto [id, plain] : { std::pair { "trimStart", 0.0f }, std::pair { "trimEnd", 1.0f } })
        if (auto* parameter = processor.parameterTable.parameter (id))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
            parameter->endChangeGesture();
        }
    viewStart = 0.0f;
    viewEnd = 1.0f;
    repaint();
}

void SampleCanvas::zoom (bool in)
{
    const float span = (viewEnd - viewStart) * (in ? 0.5f : 2.0f);
    const float next = span < minimumSpan ? minimumSpan : std::min (span, 1.0f);
    float start = std::min (processor.playhead.load() - next * 0.5f, 1.0f - next);
    if (start < 0.0f)
        start = 0.0f;
    viewStart = start;
    viewEnd = start + next;
    repaint();
}

//==============================================================================
void SampleCanvas::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int areaWidth = w - 2 * margin, areaHeight = h - top - bottom;
    Theme::card (g, getLocalBounds(), Theme::mint);

    // One load of the current sample; its peaks are copied so a sample replaced meanwhile is
    // never read half-way.
    const auto asset = processor.currentSample();
    std::array<float, 1024> peaks {};
    if (asset != nullptr)
        peaks = asset->peaks;
    const float seconds = processor.sampleSeconds.load();

    static const juce::String noSample ("No sample loaded");
    g.setColour (Theme::text);
    g.setFont (nameFont);
    g.drawText (asset != nullptr ? asset->name : noSample, juce::Rectangle<int> (margin, 12, w - 170, 24),
                juce::Justification::centredLeft, true);
    g.setColour (Theme::muted);
    g.setFont (lengthFont);
    g.drawText (lengthText.show ("", seconds, 1, " seconds"), juce::Rectangle<int> (w - 145, 12, 125, 24),
                juce::Justification::centredRight, true);

    // Overview: the background, the centre line and one bar per pixel column.
    g.setColour (Theme::bg);
    g.fillRoundedRectangle (juce::Rectangle<int> (margin, top, areaWidth, areaHeight).toFloat(), 6.0f);
    const int centreY = (int) (top + areaHeight / 2);
    const auto cy = (float) centreY;
    g.setColour (Theme::mint.withAlpha (0.2f));
    g.drawHorizontalLine (centreY, (float) margin, (float) (w - margin));

    if (w >= 2 * margin + 1)
    {
        // A quiet sample is drawn louder, by at most 4x.
        const float loudest = *std::max_element (peaks.begin(), peaks.end());
        const float gain = std::min (0.85f / std::max (loudest, 0.1f), 4.0f);
        const float scale = (float) areaHeight * 0.44f * gain;
        const float span = viewEnd - viewStart;
        g.setColour (Theme::mint.interpolatedWith (Theme::raised, 0.42f));
        for (int c = 0; c < areaWidth; ++c)
        {
            const int bin = std::min ((int) ((viewStart + span * (float) c / (float) areaWidth) * 1023.0f), 1023);
            const float a = peaks[(size_t) std::max (bin, 0)] * scale;
            g.drawVerticalLine (c + margin, cy - a, cy + a);
        }
    }

    // The region of the parameters themselves (not the scene-morphed one), dimmed outside.
    const float trimStart = value ("trimStart"), trimEnd = value ("trimEnd");
    const float xs = xOf (trimStart), xe = xOf (trimEnd);
    {
        // Zoomed in, a handle may lie outside the view: the dimming stays inside the wave area.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (margin, top, std::max (0, areaWidth), std::max (0, areaHeight));
        g.setColour (Theme::bg.withAlpha (0.65f));
        g.fillRect (juce::Rectangle<float> ((float) margin, (float) top, std::max (0.0f, xs - margin), (float) areaHeight));
        g.fillRect (juce::Rectangle<float> (xe, (float) top, std::max (0.0f, (float) (w - margin) - xe), (float) areaHeight));
    }
    const float insideX = std::max ((float) margin, xs);
    const float insideWidth = std::min ((float) (w - margin), xe) - insideX;
    if (insideWidth >= 0.0f && areaHeight >= 0)
    {
        g.setColour (Theme::mint.withAlpha (0.05f));
        g.fillRect (juce::Rectangle<float> (insideX, (float) top, insideWidth, (float) areaHeight));
    }

    g.setColour (Theme::mint);
    for (float x : { xs, xe })
        if (x >= (float) margin && x <= (float) (w - margin))
        {
            g.drawVerticalLine ((int) x, (float) top, (float) (h - bottom));
            g.fillRoundedRectangle (x - 4.0f, (float) top, 8.0f, 18.0f, 2.0f);
        }

    g.setColour (Theme::fx.withAlpha (0.38f));
    for (auto& entry : processor.grainPositions)
    {
        const float p = entry.load();
        if (p >= viewStart && p <= viewEnd)
            g.drawVerticalLine ((int) xOf (p), 56.0f, (float) (h - 46));
    }

    const float readX = xOf (processor.playhead.load());
    if (readX >= (float) margin && readX < (float) (w - margin))
    {
        g.setColour (Theme::drums);
        g.drawVerticalLine ((int) readX, (float) top, (float) (h - bottom));
    }

    const int footerY = h - 27;
    g.setColour (Theme::muted);
    g.setFont (footerFont);
    g.drawText (startText.show ("START ", trimStart * seconds, 2, " s"), juce::Rectangle<int> (margin, footerY, 180, 19),
                juce::Justification::centredLeft, true);
    static const juce::String hint ("DRAG HANDLES / SCRUB THE WAVEFORM");
    g.drawText (hint, juce::Rectangle<int> (200, footerY, w - 400, 19), juce::Justification::centred, true);
    g.drawText (endText.show ("END ", trimEnd * seconds, 2, " s"), juce::Rectangle<int> (w - 198, footerY, 180, 19),
                juce::Justification::centredRight, true);
}
