// The page painters' geometry and colours, probed in the surface painted into an image (children
// apart): the DRUMS position strip and hit lights, the EVOLVE energy bars, the fixed RETURN FX
// card, the LIBRARY no-match hint and the LAYERS texture status colour.
#include "SurfaceLayoutScene.h"

#include <functional>

#include "editor/Theme.h"

namespace
{
using surface_layout::LayoutScene;
using testing_support::setPlain;

juce::Image paintPage (OrvelSurface& surface)
{
    juce::Image image (juce::Image::ARGB, surface.getWidth(), surface.getHeight(), true);
    juce::Graphics g (image);
    surface.paint (g);
    return image;
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Pixels of `area` for which `test` holds.
int count (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

// Glyph pixels of the two text colours: text is brighter in red than muted ever gets.
bool textBright (juce::Colour c) { return c.getRed() > 215; }
bool anyGlyph (juce::Colour c) { return c.getRed() > 120; }

// Worked from the colour table: raised ff303d4e moved 0.18 of the way to drums ffe0a578.
const juce::Colour playingCell (0xff505055), raisedCell (0xff303d4e), quietCell (0xff10141c);

TEST (SurfacePagePainting, DrumStripFollowsTheDrumStep)
{
    LayoutScene scene;
    // 1260 wide: L = 699, sw = 651, cells of 40 from x = 40, boxes (x + 2, 196, 36, 28).
    for (int step : { -1, 6 })
    {
        auto& surface = scene.at (1260, 636, OrvelSurface::drums);
        scene.processor.drumStep = step;
        const auto image = paintPage (surface);
        for (int s = 0; s < 16; ++s)
        {
            const juce::Rectangle<int> cell { 40 + 40 * s + 2, 196, 36, 28 };
            const auto fill = image.getPixelAt (cell.getX() + 4, 210);
            const bool numbered = s == step || s % 4 == 0;
            const auto expected = s == step ? playingCell : s % 4 == 0 ? raisedCell : quietCell;
            EXPECT_TRUE (near (fill, expected)) << "step " << step << " cell " << s << " " << fill.toDisplayString (true);
            const int glyphs = count (image, cell.reduced (3), anyGlyph);
            EXPECT_EQ (glyphs > 0, numbered) << "step " << step << " cell " << s;
            EXPECT_EQ (count (image, cell.reduced (3), textBright) > 0, s == step) << "step " << step << " cell " << s;
        }
    }
}

TEST (SurfacePagePainting, DrumHitsLightTheirVoices)
{
    LayoutScene scene;
    auto& surface = scene.at (1260, 636, OrvelSurface::drums);
    scene.processor.drumHits = 5;
    const auto image = paintPage (surface);
    // sw = 651 split into 162, 163, 163, 163 from x = 40.
    const int xs[4] { 40, 202, 365, 528 }, ws[4] { 162, 163, 163, 163 };
    const bool lit[4] { true, false, true, false };
    for (int i = 0; i < 4; ++i)
    {
        const auto fill = image.getPixelAt (xs[i] + 7, 249);
        EXPECT_TRUE (near (fill, lit[i] ? raisedCell : quietCell)) << i << " " << fill.toDisplayString (true);
        const auto dot = image.getPixelAt (xs[i] + 14, 249);
        EXPECT_EQ (near (dot, Theme::drumVoices[(size_t) i], 4), lit[i]) << i << " " << dot.toDisplayString (true);
        EXPECT_EQ (count (image, { xs[i] + 16, 235, ws[i] - 20, 28 }, textBright) > 0, lit[i]) << i;
        EXPECT_GT (count (image, { xs[i] + 16, 235, ws[i] - 20, 28 }, anyGlyph), 0) << i;
    }
}

TEST (SurfacePagePainting, NarrowDrumColumnSplitsWhatIsLeft)
{
    // 208 wide: L = 100, sw = 52; strip cells of 3 px leave boxes without width, the hit cells
    // take 13 px each with boxes 5 px wide from x + 4.
    LayoutScene scene;
    auto& surface = scene.at (208, 636, OrvelSurface::drums);
    scene.processor.drumStep = 0;
    scene.processor.drumHits = 15;
    const auto image = paintPage (surface);
    const auto cardFill = image.getPixelAt (60, 300);
    EXPECT_EQ (count (image, { 40, 197, 52, 26 }, [cardFill] (juce::Colour p) { return ! near (p, cardFill); }), 0);
    for (int i = 0; i < 4; ++i)
    {
        const int x = 40 + 13 * i;
        EXPECT_TRUE (near (image.getPixelAt (x + 6, 240), raisedCell)) << i;
        EXPECT_TRUE (near (image.getPixelAt (x + 2, 240), cardFill)) << i;
    }
}

TEST (SurfacePagePainting, EnergyBarsFillTheirShare)
{
    // 1260 wide: c1 = 319 from x 36, c2 = 330 from x 365; energies 0.5 and 0.25 fill 159.5 and 82.5 px.
    LayoutScene scene;
    auto& surface = scene.at (1260, 636, OrvelSurface::evolve);
    scene.processor.grainEnergy = 0.5f;
    scene.processor.padEnergy = 0.25f;
    const auto image = paintPage (surface);
    EXPECT_TRUE (near (image.getPixelAt (36 + 150, 281), Theme::mint));
    EXPECT_TRUE (near (image.getPixelAt (36 + 170, 281), Theme::line));
    EXPECT_TRUE (near (image.getPixelAt (36 + 310, 281), Theme::line));
    EXPECT_TRUE (near (image.getPixelAt (365 + 75, 281), Theme::blue));
    EXPECT_TRUE (near (image.getPixelAt (365 + 95, 281), Theme::line));
    EXPECT_TRUE (near (image.getPixelAt (365 + 320, 281), Theme::line));
}

TEST (SurfacePagePainting, ReturnFxCardKeepsItsSize)
{
    // Fill: panel ff202936 moved 0.11 of the way to fx ffbba9d8.
    const juce::Colour cardFill (0xff313748);
    for (int width : { 1260, 500 })
    {
        LayoutScene scene;
        auto& surface = scene.at (width, 636, OrvelSurface::space, [] (OrvelSurface& s) { s.spaceReturnView = true; });
        const auto image = paintPage (surface);
        EXPECT_TRUE (near (image.getPixelAt (300, 298), cardFill)) << width;
        EXPECT_FALSE (near (image.getPixelAt (300, 304), cardFill)) << width;  // the card ends at y 302
        EXPECT_FALSE (near (image.getPixelAt (300, 400), cardFill)) << width;
        EXPECT_TRUE (near (image.getPixelAt (juce::jmin (width - 1, 582), 214), cardFill)) << width;
        if (width > 600)
        {
            EXPECT_FALSE (near (image.getPixelAt (590, 214), cardFill)) << width;  // ... and at x 586
        }
        EXPECT_GT (count (image, { 34, 144, 534, 24 }, textBright), 0) << width;
    }
}

TEST (SurfacePagePainting, LibraryHintOnlyWhenNoSourceMatches)
{
    LayoutScene scene;
    for (bool empty : { true, false })
    {
        auto& surface = scene.at (1260, 636, OrvelSurface::library);
        surface.sourceResults.clear();
        if (! empty)
            surface.sourceResults = { 0, 1, 2 };
        const auto image = paintPage (surface);
        // L = 699: the hint's line (31, 217, 669, 28) over the source card.
        EXPECT_EQ (count (image, { 31, 217, 669, 28 }, anyGlyph) > 0, empty) << empty;
        EXPECT_GT (count (image, { 31, 130, 669, 22 }, textBright), 0) << empty;
    }
}

TEST (SurfacePagePainting, TextureStatusTakesTheEditedAtmospheresColour)
{
    struct Case { int layer, clock; juce::Colour colour; };
    const Case cases[] { { 1, 1, Theme::layerB }, { 0, 1, Theme::atmosphere }, { 1, 0, Theme::muted } };
    for (auto& c : cases)
    {
        LayoutScene scene;
        setPlain (scene.processor, c.layer == 1 ? "textureTypeB" : "textureType", 27);
        setPlain (scene.processor, c.layer == 1 ? "evolveTextureRateB" : "evolveTextureRateA", (float) c.clock);
        scene.processor.atmosphereNotes[c.layer] = 64;
        auto& surface = scene.at (1260, 636, OrvelSurface::layers, [&c] (OrvelSurface& s) { s.atmosphereEditLayer = c.layer; });
        const auto image = paintPage (surface);
        // q = 301, h = 556: the status line (658, 600, 570, 28); its glyphs sit in the middle rows.
        const juce::Rectangle<int> line { 658, 604, 570, 18 };
        const auto fill = image.getPixelAt (650, 612);
        // The strongest glyph pixel (farthest from the card's fill) is the line's own colour.
        auto distance = [] (juce::Colour p, juce::Colour q)
        {
            return std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        };
        juce::Colour strongest = fill;
        count (image, line, [&] (juce::Colour p)
        {
            strongest = distance (p, fill) > distance (strongest, fill) ? p : strongest;
            return true;
        });
        EXPECT_LE (distance (strongest, c.colour), 24) << c.layer << " " << c.clock << " " << strongest.toDisplayString (true);
    }
}
}
