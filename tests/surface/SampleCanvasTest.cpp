// Sample canvas: handles, scrubbing, limits, zoom and double click through real mouse events, and
// its picture through pixel probes.
#include "core/EditTestSupport.h"
#include "core/OrvelProcessor.h"
#include "editor/PaintProbe.h"
#include "editor/Theme.h"
#include "surface/PointerWindow.h"
#include "surface/SampleCanvas.h"

using paint_probe::near;
using paint_probe::over;

namespace
{
// 436 x 186: the wave area is (18, 48, 400, 100), so a fraction f of the whole view sits at
// x = 18 + 400 f, and the centre line is at y = 98.
struct CanvasFixture
{
    OrvelProcessor processor;
    SampleCanvas canvas { processor };

    explicit CanvasFixture (float level = 0.5f)
    {
        canvas.setSize (436, 186);
        EditTesting::install (processor, level, "Test tone", 48000.0, 48000);
        for (auto& grain : processor.grainPositions)
            grain = -1.0f;
        processor.playhead = 0.9f;
        setTrims (0.25f, 0.75f);
        processor.undoStack.clear();
    }

    void setTrims (float start, float end)
    {
        testing_support::setPlain (processor, "trimStart", start);
        testing_support::setPlain (processor, "trimEnd", end);
    }

    float value (const char* id) { return processor.parameterTable.value (id); }
    juce::String lastStep() { return processor.undoStack.empty() ? juce::String() : processor.undoStack.back().label; }
};

constexpr float y = 100.0f;
}

// The start handle is at x 118 and the end handle at x 318; a press 12 px away takes a handle
// (and moves it to the pointer), 13 px away scrubs "position". Each click is one undo step named
// after its parameter.
TEST (SampleCanvas, PressTakesTheNearHandleElseScrubs)
{
    REQUIRE_DISPLAY();
    struct Row { const char* name; float start, end, x; const char* changed; float expected; const char* step; };
    const Row rows[] {
        { "12 px right of start", 0.25f, 0.75f, 130, "trimStart", 0.28f, "Sample start" },
        { "13 px right of start", 0.25f, 0.75f, 131, "position", 0.065f, "Position / live lookback" },
        { "12 px left of end", 0.25f, 0.75f, 306, "trimEnd", 0.72f, "Sample end" },
        { "13 px right of end", 0.25f, 0.75f, 331, "position", 1.0f, "Position / live lookback" },
        // Handles at 218 and 238: the start wins between them.
        { "between handles 20 px apart", 0.5f, 0.55f, 228, "trimStart", 0.525f, "Sample start" },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        CanvasFixture f;
        f.setTrims (row.start, row.end);
        testing_support::setPlain (f.processor, "position", 0.45f);
        surface_testing::PointerWindow window (f.canvas);
        window.click (f.canvas, { row.x, y });

        EXPECT_NEAR (f.value (row.changed), row.expected, 1.0e-5f);
        for (auto [id, before] : { std::pair { "trimStart", row.start }, { "trimEnd", row.end }, { "position", 0.45f } })
        {
            if (juce::String (id) != row.changed)
            {
                EXPECT_NEAR (f.value (id), before, 1.0e-6f) << id << " unchanged";
            }
        }
        EXPECT_EQ (f.processor.undoStack.size(), 1u);
        EXPECT_EQ (f.lastStep(), row.step);
        EXPECT_TRUE (f.canvas.dragTarget.isEmpty());
    }
}

// A whole drag, however many moves, is one step; the handles keep 0.005 apart and "position"
// stays inside 0..1 when the pointer leaves the region.
TEST (SampleCanvas, DragsStopAtTheirLimitsAsOneStep)
{
    REQUIRE_DISPLAY();
    struct Row { const char* name; float from, to; const char* id; float expected; };
    const Row rows[] {
        { "start dragged past the end", 118, 400, "trimStart", 0.745f },
        { "end dragged below the start", 318, 30, "trimEnd", 0.255f },
        { "scrub left of the region", 200, 40, "position", 0.0f },
        { "scrub right of the region", 200, 430, "position", 1.0f },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        CanvasFixture f;
        const float before = f.value (row.id);
        surface_testing::PointerWindow window (f.canvas);
        window.press (f.canvas, { row.from, y });
        for (int i = 1; i <= 8; ++i)
            window.dragTo (f.canvas, { row.from + (row.to - row.from) * (float) i / 8.0f, y });
        window.release (f.canvas, { row.to, y });

        EXPECT_NEAR (f.value (row.id), row.expected, 1.0e-5f);
        ASSERT_EQ (f.processor.undoStack.size(), 1u);
        f.processor.undo();
        EXPECT_NEAR (f.value (row.id), before, 1.0e-6f) << "undone at once";
    }
}

// 100 px of travel covers a quarter of the sample in the whole view and an eighth once zoomed in
// on the read position 0.5 (view 0.25..0.75).
TEST (SampleCanvas, ZoomedTravelCoversLessOfTheSample)
{
    REQUIRE_DISPLAY();
    CanvasFixture f;
    f.setTrims (0.0f, 1.0f);
    surface_testing::PointerWindow window (f.canvas);
    window.press (f.canvas, { 118, y });
    EXPECT_NEAR (f.value ("position"), 0.25f, 1.0e-5f);
    window.dragTo (f.canvas, { 218, y });
    window.release (f.canvas, { 218, y });
    EXPECT_NEAR (f.value ("position"), 0.5f, 1.0e-5f);

    f.processor.playhead = 0.5f;
    f.canvas.zoom (true);
    window.press (f.canvas, { 118, y });
    EXPECT_NEAR (f.value ("position"), 0.375f, 1.0e-5f);
    window.dragTo (f.canvas, { 218, y });
    window.release (f.canvas, { 218, y });
    EXPECT_NEAR (f.value ("position"), 0.5f, 1.0e-5f);
}

TEST (SampleCanvas, ZoomCentresOnTheReadPositionWithinTheSample)
{
    struct Row { const char* name; float start, end, playhead; bool in; float expectedStart, expectedEnd; };
    const Row rows[] {
        { "in from the whole view near the end", 0.0f, 1.0f, 0.9f, true, 0.5f, 1.0f },
        { "in again", 0.5f, 1.0f, 0.9f, true, 0.75f, 1.0f },
        { "in, centred", 0.0f, 1.0f, 0.4f, true, 0.15f, 0.65f },
        { "out from the smallest span at the start", 0.0f, 0.02f, 0.0f, false, 0.0f, 0.04f },
        { "in below the smallest span", 0.3f, 0.32f, 0.31f, true, 0.30f, 0.32f },
        { "out past the whole sample", 0.2f, 0.8f, 0.5f, false, 0.0f, 1.0f },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        CanvasFixture f;
        f.canvas.viewStart = row.start;
        f.canvas.viewEnd = row.end;
        f.processor.playhead = row.playhead;
        f.canvas.zoom (row.in);
        EXPECT_NEAR (f.canvas.viewStart, row.expectedStart, 1.0e-6f);
        EXPECT_NEAR (f.canvas.viewEnd, row.expectedEnd, 1.0e-6f);
    }
}

// Zoomed to 0.15..0.65 with the region 0.25..0.75, both presses at x 118 scrub to 0.275 of the
// sample, position 0.05; only then does the double click reset the region and the view.
TEST (SampleCanvas, DoubleClickResetsAfterBothPresses)
{
    REQUIRE_DISPLAY();
    CanvasFixture f;
    f.processor.playhead = 0.4f;
    f.canvas.zoom (true);
    surface_testing::PointerWindow window (f.canvas);
    window.doubleClick (f.canvas, { 118, y });

    EXPECT_NEAR (f.value ("position"), 0.05f, 1.0e-5f);
    EXPECT_NEAR (f.value ("trimStart"), 0.0f, 1.0e-6f);
    EXPECT_NEAR (f.value ("trimEnd"), 1.0f, 1.0e-6f);
    EXPECT_EQ (f.canvas.viewStart, 0.0f);
    EXPECT_EQ (f.canvas.viewEnd, 1.0f);
    // The scrub, then the start and the end each as a step of its own.
    ASSERT_EQ (f.processor.undoStack.size(), 3u);
    EXPECT_EQ (f.processor.undoStack[0].label, "Position / live lookback");
    EXPECT_EQ (f.processor.undoStack[1].label, "Sample start");
    EXPECT_EQ (f.processor.undoStack[2].label, "Sample end");
}

// An editor closed while a drag runs still closes the gesture: later edits become steps again.
TEST (SampleCanvas, ClosingMidDragEndsItsGesture)
{
    OrvelProcessor processor;
    {
        SampleCanvas canvas (processor);
        canvas.setSize (436, 186);
        const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 200, 100 }, {}, 1.0f, 0, 0, 0, 0,
                                      &canvas, &canvas, juce::Time(), { 200, 100 }, juce::Time(), 1, false);
        canvas.mouseDown (press);
        EXPECT_EQ (canvas.dragTarget, "position");
    }
    processor.undoStack.clear();
    EditTesting::drag (processor, "size", 0.2f);
    EXPECT_EQ (processor.undoStack.size(), 1u);
}

//==============================================================================
namespace
{
// Functions, not constants: the theme's colours are not there yet during static initialisation.
juce::Colour card() { return Theme::panel.interpolatedWith (Theme::mint, 0.11f); }
juce::Colour waveInk() { return Theme::mint.interpolatedWith (Theme::raised, 0.42f); }
juce::Colour regionTint() { return Theme::mint.withAlpha (0.05f); }
juce::Colour dimming() { return Theme::bg.withAlpha (0.65f); }

paint_probe::Canvas paintCanvas (SampleCanvas& canvas)
{
    return paint_probe::paintComponent (canvas, 4.0f, Theme::bg);
}

// Pixels of `area` (drawing units, scale 1) that differ from a picture of `text` alone.
int textMismatches (const paint_probe::Canvas& painted, juce::Rectangle<int> area, const juce::String& text,
                    juce::Font font, juce::Colour ink, juce::Justification justification)
{
    auto reference = paint_probe::paint (painted.image.getWidth(), painted.image.getHeight(), 1.0f, card(), [&] (juce::Graphics& g)
    {
        g.setColour (ink);
        g.setFont (font);
        g.drawText (text, area, justification, true);
    });
    int mismatches = 0;
    for (int py = area.getY(); py < area.getBottom(); ++py)
        for (int px = area.getX(); px < area.getRight(); ++px)
            if (paint_probe::distance (painted.image.getPixelAt (px, py), reference.image.getPixelAt (px, py)) > 8)
                ++mismatches;
    return mismatches;
}
}

// A constant sample: with its loudest peak 0.05 the gain is 4 (0.85 / 0.1 capped), bars reach
// 0.05 x 100 x 0.44 x 4 = 8.8 px from the centre line; with 0.5 the gain is 1.7 and bars reach
// 37.4 px.
TEST (SampleCanvasPainting, QuietSamplesAreDrawnLouderByAtMostFour)
{
    struct Row { float level, halfHeight; };
    for (auto row : { Row { 0.05f, 8.8f }, Row { 0.5f, 37.4f } })
    {
        SCOPED_TRACE (row.level);
        CanvasFixture f (row.level);
        f.setTrims (0.0f, 1.0f);
        const auto canvas = paintCanvas (f.canvas);
        EXPECT_TRUE (near (canvas.at (200, 98.0f - row.halfHeight + 0.8f), over (waveInk(), regionTint()))) << "inside the bar";
        EXPECT_TRUE (near (canvas.at (200, 98.0f - row.halfHeight - 0.8f), over (Theme::bg, regionTint()))) << "above the bar";
        EXPECT_TRUE (near (canvas.at (200, 98.0f + row.halfHeight + 0.8f), over (Theme::bg, regionTint()))) << "below the bar";
    }
}

// Region 0.25..0.75 (x 118..318): the bars outside it are dimmed, inside tinted. Zoomed to
// 0..0.5 with the region at 0.8..1 (x 658..818, past the view), the dimming() stays inside the wave
// area and the card's margin keeps its colour.
TEST (SampleCanvasPainting, OutsideTheRegionIsDimmed)
{
    CanvasFixture f;
    auto canvas = paintCanvas (f.canvas);
    EXPECT_TRUE (near (canvas.at (60, 80), over (waveInk(), dimming()))) << "left of the region";
    EXPECT_TRUE (near (canvas.at (380, 80), over (waveInk(), dimming()))) << "right of the region";
    EXPECT_TRUE (near (canvas.at (200, 80), over (waveInk(), regionTint()))) << "inside";
    EXPECT_TRUE (near (canvas.at (118, 55), Theme::mint)) << "start handle's tab";
    EXPECT_TRUE (near (canvas.at (318, 55), Theme::mint)) << "end handle's tab";

    f.setTrims (0.8f, 1.0f);
    f.canvas.viewEnd = 0.5f;
    canvas = paintCanvas (f.canvas);
    EXPECT_TRUE (near (canvas.at (200, 80), over (waveInk(), dimming()))) << "the view lies before the region";
    EXPECT_TRUE (near (canvas.at (427, 98), card())) << "margin right of the wave area";
}

// Zoomed to 0.25..0.75: a grain at 0.5 (x 218) is marked; one at 0.24 lies outside the view,
// where it would fall on the card's margin (x 10), and an empty entry (-1) draws nothing.
TEST (SampleCanvasPainting, GrainsAreMarkedOnlyInsideTheView)
{
    CanvasFixture f;
    f.canvas.viewStart = 0.25f;
    f.canvas.viewEnd = 0.75f;
    const auto empty = paintCanvas (f.canvas);
    f.processor.grainPositions[0] = 0.5f;
    f.processor.grainPositions[1] = 0.24f;
    f.processor.grainPositions[2] = -1.0f;
    const auto marked = paintCanvas (f.canvas);

    EXPECT_TRUE (near (marked.at (218.5f, 60), over (empty.at (218.5f, 60), Theme::fx.withAlpha (0.38f))));
    EXPECT_TRUE (near (marked.at (217.5f, 60), empty.at (217.5f, 60), 0)) << "one pixel wide";
    for (float x = 8.5f; x < 13.0f; x += 1.0f)
        EXPECT_TRUE (near (marked.at (x, 100), card())) << "margin at " << x;
}

// Without a sample the name reads "No sample loaded" and the length "0.0 seconds"; the region's
// handles are still there.
TEST (SampleCanvasPainting, NoSampleShowsItsNameAndZeroLength)
{
    CanvasFixture f;
    std::atomic_store (&f.processor.sampleAsset, std::shared_ptr<const OrvelProcessor::SampleAsset>());
    f.processor.sampleSeconds = 0.0f;
    const auto canvas = paint_probe::paintComponent (f.canvas, 1.0f, Theme::bg);

    EXPECT_EQ (textMismatches (canvas, { 18, 12, 266, 24 }, "No sample loaded", Theme::font (14.0f, true), Theme::text,
                               juce::Justification::centredLeft), 0);
    EXPECT_EQ (textMismatches (canvas, { 291, 12, 125, 24 }, "0.0 seconds", Theme::font (11.0f, false), Theme::muted,
                               juce::Justification::centredRight), 0);
    EXPECT_EQ (textMismatches (canvas, { 18, 159, 180, 19 }, "START 0.00 s", Theme::font (10.0f, false), Theme::muted,
                               juce::Justification::centredLeft), 0);
    EXPECT_TRUE (near (canvas.at (118, 55), Theme::mint)) << "start handle's tab";
}
