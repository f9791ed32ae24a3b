// The surface's own painting probed pixel by pixel (the page's child controls are not painted
// here), and the read-out texts its painters compose.
#include "surface/OrvelSurface.h"

#include "TestSupport.h"
#include "core/OrvelProcessor.h"
#include "editor/PaintProbe.h"
#include "editor/Theme.h"
#include "surface/SurfaceTexts.h"

#include <memory>

namespace
{
using testing_support::setPlain;

// A laid out surface with its own processor, which the tests alter directly and then paint into an
// image for probing. A changed value shows only in a canvas painted after it.
struct PaintScene
{
    // The order of these members matters: the surface is built on the processor and destroyed
    // before it, and the temporary home is set up before both and outlasts them.
    testing_support::ScopedTemporaryHome home;
    OrvelProcessor processor;
    std::unique_ptr<OrvelSurface> surface = std::make_unique<OrvelSurface> (processor);

    explicit PaintScene (int page, int width = 1260, int height = 800)
    {
        surface->useCompactChrome();
        // Page and bounds must be in place before layout, which works out the areas the tests read
        // afterwards.
        surface->page = page;
        surface->setBounds (0, 0, width, height);
        surface->layout();
    }

    paint_probe::Canvas paint()
    {
        // Calls the surface's own paint instead of painting the component tree, so child controls
        // cannot cover the probed pixels.
        return paint_probe::paint (surface->getWidth(), surface->getHeight(), 1.0f, juce::Colours::magenta,
                                   [this] (juce::Graphics& g) { surface->paint (g); });
    }
};

// Pixels of row y from x0 to x1 that are within `tolerance` of `ink`.
int countInk (const paint_probe::Canvas& canvas, int y, int x0, int x1, juce::Colour ink, int tolerance)
{
    // Counts matching pixels anywhere in the row, with x1 excluded. The result is a segment's
    // width only if the colour occurs in one segment of that range.
    int n = 0;
    for (int x = x0; x < x1; ++x)
        n += paint_probe::distance (canvas.image.getPixelAt (x, y), ink) <= tolerance ? 1 : 0;
    return n;
}
}

TEST (SurfacePainting, ReadOutTexts)
{
    struct Case { juce::String got, expected; };
    // Levels are 20 * log10 of the gain: 0.5 gives -6.02, shown as -6.0. The floor is -100 dB, so
    // 0.00001 reads -inf while 0.0000101, at -99.91, still gets a number. Hits are limited to the
    // steps, 32 of 8 becoming 8. LFO titles count three to a view: view 1, card 2 is 3 + 2 + 1 =
    // 6.
    const Case cases[] {
        { SurfaceTexts::inputLevel (0.00001f), "Input  -inf dBFS" },
        { SurfaceTexts::inputLevel (0.0f), "Input  -inf dBFS" },
        { SurfaceTexts::inputLevel (0.0000101f), "Input  -99.9 dBFS" },
        { SurfaceTexts::inputLevel (0.5f), "Input  -6.0 dBFS" },
        { SurfaceTexts::inputLevel (1.0f), "Input  0.0 dBFS" },
        { SurfaceTexts::inputLevel (2.0f), "Input  6.0 dBFS" },
        { SurfaceTexts::euclidCaption (3, 8, true), "3 HITS / 8 STEPS  -  LIVE BOUNCE GATE" },
        { SurfaceTexts::euclidCaption (32, 8, false), "8 HITS / 8 STEPS  -  SELECT EUCLIDEAN ABOVE" },
        { SurfaceTexts::modCardTitle (0, 0), "LFO 1" },
        { SurfaceTexts::modCardTitle (1, 2), "LFO 6" },
        { SurfaceTexts::modCardTitle (2, 5), "ROUTE 6" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.got, c.expected);
}

TEST (SurfacePainting, EuclideanHitsSpreadEvenlyAndRotate)
{
    struct Case { int steps, hits, rotation; std::vector<int> lit; };
    // Without rotation the lit steps are those where i * hits % steps is below hits: for 3 in 8,
    // steps 0, 3 and 6 give 0, 1 and 2. Rotation moves the pattern to later steps and wraps, so 9
    // equals 1 at eight steps.
    const Case cases[] {
        { 8, 3, 0, { 0, 3, 6 } },
        { 8, 3, 1, { 1, 4, 7 } },
        { 8, 3, 9, { 1, 4, 7 } },
        { 8, 0, 0, {} },
        { 8, 32, 0, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { 5, 2, 0, { 0, 3 } },
        { 16, 4, 2, { 2, 6, 10, 14 } },
    };
    for (const auto& c : cases)
    {
        // Steps are tried in ascending order, so the collected list compares directly with the
        // expected one.
        std::vector<int> lit;
        for (int i = 0; i < c.steps; ++i)
            if (SurfaceTexts::euclidHit (i, c.steps, c.hits, c.rotation))
                lit.push_back (i);
        EXPECT_EQ (lit, c.lit) << c.steps << " steps, " << c.hits << " hits, rotation " << c.rotation;
    }
}

TEST (SurfacePainting, BackgroundAndCustomPhraseMarker)
{
    PaintScene scene (OrvelSurface::mixer);
    // An opaque component tells JUCE not to draw what lies behind it, so the surface has to fill
    // its whole area; the two corner probes below look for that fill.
    EXPECT_TRUE (scene.surface->isOpaque());
    const auto area = scene.surface->progressionArea;
    // Fatal, because the search for marker ink means nothing in an area without room for it.
    ASSERT_GT (area.getWidth(), 100);

    // Exactly 0.5 is not custom: no marker.
    scene.processor.parameters.getRawParameterValue ("customPhrase")->store (0.5f);
    auto canvas = scene.paint();
    EXPECT_TRUE (paint_probe::near (canvas.at (3, 3), Theme::bg));
    EXPECT_TRUE (paint_probe::near (canvas.at (1250, 790), Theme::bg));
    // A negative centre is the answer when no ink of that colour was found.
    EXPECT_LT (paint_probe::inkCentreY (canvas, area, Theme::phrase, 60), 0.0f);

    setPlain (scene.processor, "customPhrase", 1.0f);
    canvas = scene.paint();
    EXPECT_NEAR (paint_probe::inkCentreY (canvas, area, Theme::phrase, 60), (float) area.getCentreY(), 4.0f);
}

TEST (SurfacePainting, SoundCardTakesTheSubPageAccent)
{
    PaintScene scene (OrvelSurface::sound);
    // The width of the left column, cut to whole pixels: 0.57 * 1228 = 699.96 gives 699. The probe
    // at x 831 thus lies well inside the right column.
    const int L = (int) (0.57f * 1228.0f);
    for (int view = 0; view < 3; ++view)
    {
        // Only the painter needs the new view for this colour, so no layout pass follows.
        scene.surface->soundView = view;
        const auto canvas = scene.paint();
        EXPECT_TRUE (paint_probe::near (canvas.at ((float) (L + 132), 400.0f),
                                        Theme::panel.interpolatedWith (Theme::soundColours[(size_t) view], 0.11f)))
            << view;
    }
}

TEST (SurfacePainting, PulseCells)
{
    PaintScene scene (OrvelSurface::asterism);
    auto& s = *scene.surface;
    s.asterismView = 3;
    // The scene was laid out before the view changed, so the pulse area has to be worked out again
    // before it is read.
    s.layout();
    const auto r = s.euclidArea;
    ASSERT_GT (r.getWidth(), 200);
    ASSERT_GT (r.getHeight(), 60);
    const auto rest = Theme::panel.brighter (0.2f);

    struct Case { int steps, hits, rotation; std::vector<int> lit; };
    const Case cases[] {
        { 8, 3, 0, { 0, 3, 6 } },
        { 8, 3, 1, { 1, 4, 7 } },
        { 8, 0, 0, {} },
        { 8, 32, 0, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { 17, 17, 0, {} },   // every cell lit: the rows are what counts here
        { 32, 0, 0, {} },
    };
    for (const auto& c : cases)
    {
        setPlain (scene.processor, "euclidSteps", (float) c.steps);
        setPlain (scene.processor, "euclidHits", (float) c.hits);
        setPlain (scene.processor, "euclidRotate", (float) c.rotation);
        const auto canvas = scene.paint();

        // Cell geometry by hand: up to 16 columns, rows below a 24 px caption line.
        const int th = 24, columns = std::min (c.steps, 16), rows = (c.steps + 15) / 16;
        // Adding 15 before dividing rounds the rows up: 8 and 16 steps need one, 17 and 32 need
        // two. The 3 taken off each side is the gap between cells.
        const int w = r.getWidth() / columns - 3, h = (r.getHeight() - th) / rows - 3;
        const auto centre = [&] (int column, int row)
        {
            // Multiplying before dividing spreads the leftover pixels over the row. With 1000 px
            // and 16 columns, column 3 starts at 187, where three whole widths of 62 would give
            // 186.
            return juce::Point<float> ((float) (r.getX() + column * r.getWidth() / columns) + (float) w / 2.0f,
                                       (float) (r.getY() + th + row * (r.getHeight() - th) / rows) + (float) h / 2.0f);
        };
        // Covers the 17 of 17 case, whose list of lit cells is left empty.
        const bool all = c.hits >= c.steps;
        for (int i = 0; i < c.steps; ++i)
        {
            const auto p = centre (i % 16, i / 16);
            const bool lit = all || std::find (c.lit.begin(), c.lit.end(), i) != c.lit.end();
            EXPECT_TRUE (paint_probe::near (canvas.at (p.x, p.y), lit ? Theme::phrase : rest))
                << c.steps << " steps, " << c.hits << " hits, cell " << i;
        }
        // This is the one case with a partly filled second row. The place next to its single cell
        // must show neither the lit nor the resting colour, so that no unused cells are drawn.
        if (c.steps == 17)
        {
            // The second row holds one cell, in the first column.
            const auto empty = centre (1, 1);
            EXPECT_FALSE (paint_probe::near (canvas.at (empty.x, empty.y), Theme::phrase, 30));
            EXPECT_FALSE (paint_probe::near (canvas.at (empty.x, empty.y), rest, 6));
        }
    }
}

// Steps of one and eight bars: the eight-bar segment is eight times as wide; the lit one is the
// current step, playing or not.
TEST (SurfacePainting, ChordLengthBar)
{
    PaintScene scene (OrvelSurface::phrase);
    auto& processor = scene.processor;
    // Two steps are in use, and the stored length counts from zero: 0 is one bar and 7 is eight
    // bars.
    setPlain (processor, "phraseLength", 2.0f);
    setPlain (processor, OrvelProcessor::indexedId ("phrase", 0, 1), 0.0f);
    setPlain (processor, OrvelProcessor::indexedId ("phrase", 1, 1), 7.0f);
    ASSERT_EQ (processor.rawValue ("playing"), 0.0f);

    // 1260 - 150 = 1110 px over 9 bars: 123.3 and 986.7, each less a 3 px gap.
    processor.chordStep = 0;
    auto canvas = scene.paint();
    const int first = countInk (canvas, 325, 100, 1260, Theme::phrase, 12);
    // One bar of nine is 1110 / 9 = 123.3 px, less the gap 120.3; the tolerance allows for
    // softened edges.
    EXPECT_NEAR (first, 120.3, 1.5);
    EXPECT_TRUE (paint_probe::near (canvas.at (180, 325), Theme::phrase));
    EXPECT_FALSE (paint_probe::near (canvas.at (400, 325), Theme::phrase, 12));

    processor.chordStep = 1;
    canvas = scene.paint();
    const int second = countInk (canvas, 325, 100, 1260, Theme::phrase, 12);
    EXPECT_NEAR (second, 983.7, 1.5);
    EXPECT_FALSE (paint_probe::near (canvas.at (180, 325), Theme::phrase, 12));
    // The gap is added back before dividing, since only the full segments are in the ratio 8:
    // 986.7 / 123.3.
    EXPECT_NEAR ((double) (second + 3) / (first + 3), 8.0, 0.1);
}

// The live value's dot: -1 at the track's left end, +1 at its right end.
TEST (SurfacePainting, ModValueDots)
{
    PaintScene scene (OrvelSurface::mod);
    auto& s = *scene.surface;
    auto& processor = scene.processor;
    // At 1260 x 800 cards are 401 wide; LFO cards 674 high from y 118, route cards 332.
    struct Case { int view, index; float value, x, y; juce::Colour colour; };
    // The dot's centre stays 4 px inside the track's ends: from 30 + 4 = 34 at -1 to 30 + 373 - 4
    // = 399 at +1. Zero is the middle, as on route 5: 541 + 201 / 2 = 641.5.
    const Case cases[] {
        { 0, 0, -1.0f, 34.0f, 751.5f, Theme::mod },     // track from x 30, 373 wide, at y 749
        { 0, 0, 1.0f, 399.0f, 751.5f, Theme::mod },
        { 1, 2, 0.0f, 1042.5f, 751.5f, Theme::layerB },  // LFO 6: third column from x 842
        { 2, 4, 0.0f, 641.5f, 486.5f, Theme::phrase },   // route 5: track from x 541, 201 wide, at y 484
    };
    for (const auto& c : cases)
    {
        s.modView = c.view;
        // Both value arrays are cleared for each case, so nothing set by an earlier one remains.
        for (auto& v : processor.lfoValues)
            v = 0.0f;
        for (auto& v : processor.routeValues)
            v = 0.0f;
        (c.view == 2 ? processor.routeValues : processor.lfoValues)[c.view == 2 ? c.index : 3 * c.view + c.index] = c.value;
        // LFO values are stored across both views, so view 1, card 2 was written to entry 3 + 2 =
        // 5, while routes use the card index as it is.
        const auto canvas = scene.paint();
        EXPECT_TRUE (paint_probe::near (canvas.at (c.x, c.y), c.colour, 6)) << c.view << " " << c.index;
        // The second probe goes 20 px towards the inside of the track, right of a dot at the left
        // end and left otherwise, and shows that the colour is a dot and not a filled bar.
        EXPECT_FALSE (paint_probe::near (canvas.at (c.x + (c.value < 0 ? 20.0f : -20.0f), c.y), c.colour, 6));
    }
}
