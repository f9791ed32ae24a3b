// The surface's own painting: the background, the header's CUSTOM PHRASE marker, and the cards,
// headings and live read-outs of the SOUND, ASTERISM, MOD and PHRASE pages. The other pages'
// painters draw over the background. Painting reads published state only and changes nothing.
#include "surface/OrvelSurface.h"

#include "core/OrvelProcessor.h"
#include "editor/Theme.h"
#include "surface/SurfacePaintKit.h"
#include "surface/SurfaceTexts.h"

namespace
{
using SurfacePaintKit::atAlpha;
using SurfacePaintKit::text;

// Fills the background, then lets the current page choose one painter to draw over it. The four
// painters here are free functions that take the surface and its size, while the other pages use
// member functions. Stored view numbers are clamped before they index a colour table. Meters, LFO
// dots and the lit chord step come from atomics that are read afresh on each paint, so movement on
// screen depends on repeated repaints.
int asRounded (float value) { return (int) std::lround (value); }

void paintSound (juce::Graphics& g, const OrvelSurface& s, int W, int H)
{
    const int L = SurfacePaintKit::leftColumnWidth (W);
    Theme::card (g, { L + 32, 72, W - L - 48, H - 80 }, Theme::soundColours[(size_t) juce::jlimit (0, 2, s.soundView)]);
    // This caption and the input level are placed from the bottom edge, so they move with the
    // surface height.
    text (g, "RESAMPLE / REPLACES SOURCE", { 32, H - 141, 220, 20 }, 11.0f, Theme::text);
    // Relaxed order is enough because the level is only displayed and no other data is read on the
    // strength of it.
    text (g, SurfaceTexts::inputLevel (s.processor.inputPeak.load (std::memory_order_relaxed)), { 32, H - 32, 260, 20 },
          11.0f, Theme::muted);
}

// The evenly spaced hits of the Euclidean rhythm in `r`: a caption line, then up to 16 cells a row.
void paintEuclid (juce::Graphics& g, const OrvelProcessor& processor, juce::Rectangle<int> r)
{
    // The lower limit of 2 keeps the column count, a divisor below, above zero; the upper limit of
    // 32 means at most two rows.
    const int steps = juce::jlimit (2, 32, asRounded (processor.rawValue ("euclidSteps")));
    // Clamped against the limited step count, so the caption cannot show more hits than steps.
    const int hits = juce::jlimit (0, steps, asRounded (processor.rawValue ("euclidHits")));
    const int rotation = asRounded (processor.rawValue ("euclidRotate"));
    const int th = juce::jmin (r.getHeight(), 24);
    text (g, SurfaceTexts::euclidCaption (hits, steps, asRounded (processor.rawValue ("rhythm")) == 5),
          r.withHeight (th), 11.0f, Theme::phrase);

    // Rounds the row count up: 16 steps make one row, 17 make two.
    const int columns = juce::jmin (steps, 16), rows = (steps + 15) / 16;
    const int cellWidth = r.getWidth() / columns - 3, cellHeight = (r.getHeight() - th) / rows - 3;
    // The caption is already drawn by now, so an area too small for cells still shows it.
    if (cellWidth <= 0 || cellHeight <= 0)
        return;
    const auto rest = Theme::panel.brighter (0.2f);
    for (int i = 0; i < steps; ++i)
    {
        // Multiplying before dividing spreads the rounding over the row. With 500 px and 16
        // columns the last cell starts at 7500 / 16 = 468, where adding up whole 31 px columns
        // would reach only 465.
        const int x = r.getX() + (i % 16) * r.getWidth() / columns;
        const int y = r.getY() + th + (i / 16) * (r.getHeight() - th) / rows;
        g.setColour (SurfaceTexts::euclidHit (i, steps, hits, rotation) ? Theme::phrase : rest);
        g.fillRoundedRectangle ((float) x, (float) y, (float) cellWidth, (float) cellHeight, 3.0f);
    }
}

void paintAsterism (juce::Graphics& g, const OrvelSurface& s, int W, int H)
{
    const int CW = W - 32;
    // The left column takes 45% of the content, less where needed to leave 480 px, but at least
    // 190. W = 1000 gives 435, W = 800 gives 288 instead of 345, and W = 700 gives 190 because the
    // floor wins over 188.
    const int LA = juce::jmax (190, juce::jmin ((int) (0.45f * (float) CW), CW - 480));
    const int view = juce::jlimit (0, 3, s.asterismView);
    Theme::card (g, { LA + 32, 72, W - LA - 48, H - 80 }, Theme::asterismColours[(size_t) view]);
    text (g, "SEED", { LA + 52, H - 51, 55, 22 }, 11.0f, Theme::muted);
    if (view == 3)
        paintEuclid (g, s.processor, s.euclidArea);
}

// A live value -1..1 as a dot on a track; values outside that range are drawn past the ends.
void paintValueTrack (juce::Graphics& g, float x, float y, float width, float value, juce::Colour accent)
{
    // Without a positive width there is no track to fill, but the dot is drawn all the same.
    if (width > 0.0f)
    {
        g.setColour (atAlpha (accent, 0.3f));
        g.fillRoundedRectangle (x, y, width, 5.0f, 2.0f);
    }
    g.setColour (accent);
    // Taking the dot's 8 px off the width keeps it on the track at both ends. With width 108, -1
    // lands at x, 0.5 at x + 75 and 1 at x + 100. The 1.5 px lift centres the dot on the 5 px
    // track.
    g.fillEllipse (x + (width - 8.0f) * (value + 1.0f) * 0.5f, y - 1.5f, 8.0f, 8.0f);
}

void paintMod (juce::Graphics& g, const OrvelSurface& s, int W, int H)
{
    const int view = juce::jlimit (0, 2, s.modView);
    const bool routes = view == 2;
    const int a = juce::jmax (0, H - 126);
    // The routes view stacks two rows with a 10 px gap. At H = 700, a is 574 and ch is 282, so the
    // second row starts at 410 and ends at 692.
    const int ch = routes ? (a - 10) / 2 : a, cw = (W - 56) / 3, count = routes ? 6 : 3;
    for (int i = 0; i < count; ++i)
    {
        const int k = i % 3, x = 16 + k * (cw + 12), y = 118 + (i / 3) * (ch + 10);
        const auto accent = Theme::lfoColours[(size_t) k];
        Theme::card (g, { x, y, cw, ch }, accent);
        text (g, SurfaceTexts::modCardTitle (view, i), { x + 12, y + 8, juce::jmax (cw, 24) - 24, 28 }, 15.0f, Theme::text, true);
        if (routes)
        {
            // Leaves 112 px before the track and 88 px after it within the card.
            paintValueTrack (g, (float) (x + 112), (float) (y + 24), (float) (cw - 200),
                             s.processor.routeValues[i].load (std::memory_order_relaxed), accent);
            continue;
        }
        // The routes view has already continued, so view is 0 or 1 here and j runs 0..2 or 3..5.
        const int j = 3 * view + i, h = juce::jmin (juce::jmax (ch, 0), 28);
        text (g, s.processor.lfoRange (j), { x + 12, y + ch - h, juce::jmax (cw, 24) - 24, h }, 11.0f, Theme::muted);
        paintValueTrack (g, (float) (x + 14), (float) (y + ch - 43), (float) (juce::jmax (cw, 28) - 28),
                         s.processor.lfoValues[j].load (std::memory_order_relaxed), accent);
    }
}

// One segment per step of the phrase, as wide as the step's chord lasts; the current step lit.
void paintChordLengths (juce::Graphics& g, const OrvelProcessor& processor, int W)
{
    const float n = processor.rawValue ("phraseLength");
    int bars[8] {}, steps = 0, total = 0;
    // Stops at the phrase length or at 8, the size of bars, whichever comes first.
    for (; steps < 8 && (float) steps < n; ++steps)
    {
        // The stored value counts from zero: 0 is one bar, 3 is four bars.
        bars[steps] = asRounded (processor.rawValue (OrvelProcessor::indexedId ("phrase", steps, 1))) + 1;
        total += bars[steps];
    }
    // A phrase without steps would otherwise divide by zero below.
    if (total <= 0)
        return;
    const int current = processor.chordStep.load (std::memory_order_relaxed);
    float x = 128.0f;
    for (int j = 0; j < steps; ++j)
    {
        // Each step gets its share of the bars. With W = 950 and lengths 1, 1 and 2, the 800 px
        // split into 200, 200 and 400.
        const float width = (float) bars[j] * (float) (W - 150) / (float) total;
        g.setColour (j == current ? Theme::phrase : atAlpha (Theme::phrase, 0.25f));
        if (width > 3.0f)
            g.fillRoundedRectangle (x, 322.0f, width - 3.0f, 6.0f, 2.0f);
        // Moves on by the full width even when a segment was too narrow to draw, so later ones
        // keep their place.
        x += width;
    }
}

void paintPhrase (juce::Graphics& g, const OrvelSurface& s, int W)
{
    const int CW = W - 32;
    Theme::card (g, { 16, 137, CW, 200 }, Theme::phrase);
    Theme::card (g, { 16, 357, CW, 146 }, Theme::bass);
    text (g, "CHORD JOURNEY / BARS", { 16, 120, CW, 24 }, 12.0f, Theme::phrase);
    text (g, "BASS GROOVE / EIGHTH NOTES / REPEATS EVERY BAR", { 16, 339, CW, 24 }, 12.0f, Theme::bass);

    // The first four labels fall inside the chord card and the last two inside the bass card.
    static const std::pair<const char*, int> rows[] { { "CHORD", 151 }, { "BARS", 187 }, { "INVERSION", 223 },
                                                      { "BASS ROLE", 259 }, { "PULSE", 390 }, { "INTERVAL", 430 } };
    for (const auto& [label, y] : rows)
        text (g, label, { 26, y, 100, 30 }, 11.0f, Theme::text);

    static const char* const eighths[8] { "1", "1 &", "2", "2 &", "3", "3 &", "4", "4 &" };
    // Eight equal columns from x = 128, ending at least 16 px before the right edge. W = 1000
    // gives 107 px each, of which the text uses 101.
    const int cs = (W - 144) / 8;
    for (int k = 0; k < 8; ++k)
        text (g, eighths[k], { 128 + k * cs, 366, cs - 6, 22 }, 12.0f, Theme::muted);

    paintChordLengths (g, s.processor, W);
}
}

void OrvelSurface::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    // Must come first, because it covers everything drawn earlier in the same paint.
    g.fillAll (Theme::bg);
    // The layout hides the progression choice while the phrase is custom; the marker stands in its place.
    if (processor.rawValue ("customPhrase") > 0.5f)
        text (g, "CUSTOM PHRASE", progressionArea, 12.0f, Theme::phrase);

    switch (page)
    {
        case sound:    paintSound (g, *this, W, H); break;
        case asterism: paintAsterism (g, *this, W, H); break;
        case mod:      paintMod (g, *this, W, H); break;
        case phrase:   paintPhrase (g, *this, W); break;
        case space:    paintEffects (g); break;
        case tape:     paintTape (g); break;
        case library:  paintProject (g); break;
        case layers:   paintLayers (g); break;
        case drums:    paintDrums (g); break;
        case evolve:   paintEvolution (g); break;
        case mixer:    // the channel strips draw themselves
        default:       break;
    }
}
