// The EVOLVE page's cards and read-outs: the live status board on the left (state, key and step,
// chord tones, the grains' target and the pad's voicing with their energies, then the clocks or
// the layers' follow modes) and the hint at the foot of the controls' card.
#include "surface/OrvelSurface.h"

#include "core/OrvelProcessor.h"
#include "editor/Theme.h"
#include "surface/PageReadouts.h"
#include "surface/SurfacePaintKit.h"

namespace
{
// Draws the evolution page from the component's size and the processor's current values, which
// PageReadouts turns into text. The cards and the upper read-outs are drawn in every view;
// evolveView then picks seven layer lines or six clock lines for the space below, and also the
// hint on the right card. energyBar works at a fixed height, so the grain and pad bars share one
// row.
void energyBar (juce::Graphics& g, int x, int width, float energy, juce::Colour fill)
{
    g.setColour (Theme::line);
    g.fillRoundedRectangle ((float) x, 278.0f, (float) width, 6.0f, 3.0f);
    g.setColour (fill);
    // A negative energy would give a negative width, so it draws as an empty bar; 0.5 on a 140 px
    // track fills 70 px.
    g.fillRoundedRectangle ((float) x, 278.0f, juce::jmax (0.0f, (float) width * energy), 6.0f, 3.0f);
}
}

void OrvelSurface::paintEvolution (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const int L = SurfacePaintKit::leftColumnWidth (W);
    const int tw = L - 40;
    // For a negative tw, halving rounds toward zero and gives the larger number, so the smaller is
    // taken: tw = -10 gives half = -10 and c2 = 0, not a negative width.
    const int half = juce::jmin (tw, tw / 2);
    // Leaves a 10 px gap before the second column, which takes the odd pixel: tw = 301 gives half
    // = 150, c1 = 140, x2 = 186 and c2 = 151.
    const int c1 = juce::jmax (half, 10) - 10;
    const int x2 = 36 + half, c2 = tw - half;
    const bool evolving = processor.parameterTable.lastingValue ("evolveOn") > 0.5f;

    Theme::card (g, { 16, 72, L, H - 80 }, Theme::evolve);
    Theme::card (g, { L + 32, 72, W - L - 48, H - 80 }, Theme::evolve);

    SurfacePaintKit::text (g, "HARMONIC EVOLUTION", { 36, 86, tw, 24 }, 18.0f, Theme::text);
    SurfacePaintKit::text (g, PageReadouts::evolveStatus (processor),
                           { 36, 114, tw, 24 }, 12.0f, evolving ? Theme::evolve : Theme::muted);
    SurfacePaintKit::text (g, PageReadouts::keyAndStep (processor), { 36, 144, tw, 24 }, 12.0f, Theme::text);
    SurfacePaintKit::text (g, PageReadouts::chordTones (processor), { 36, 170, tw, 24 }, 14.0f, Theme::phrase);

    SurfacePaintKit::text (g, "GRAIN TARGET", { 36, 206, c1, 20 }, 12.0f, Theme::mint, true);
    SurfacePaintKit::text (g, PageReadouts::grainTarget (processor.grainTargetNote.load()),
                           { 36, 228, c1, 34 }, 27.0f, Theme::text);
    SurfacePaintKit::text (g, "PAD VOICING", { x2, 206, c2, 20 }, 12.0f, Theme::blue, true);
    SurfacePaintKit::text (g, PageReadouts::padVoicing (processor.padVoicing.load()), { x2, 228, c2, 34 }, 27.0f, Theme::text);
    energyBar (g, 36, c1, processor.grainEnergy.load(), Theme::mint);
    energyBar (g, x2, c2, processor.padEnergy.load(), Theme::blue);

    if (evolveView == 2)
    {
        SurfacePaintKit::text (g, "LAYER / CURRENT ROOT / FOLLOW MODE", { 36, 296, tw, 24 }, 11.0f, Theme::muted);
        for (int i = 0; i < 7; ++i)
            SurfacePaintKit::text (g, PageReadouts::followLine (processor, i),
                                   { 36, 320 + 22 * i, tw, 24 }, 12.0f, Theme::evolve);
        SurfacePaintKit::text (g, "Held chords still use the selected key and scale.", { 36, 482, tw, 24 }, 11.0f, Theme::muted);
    }
    else
    {
        SurfacePaintKit::text (g, "NEXT MOVEMENT / WALL RESPONSE", { 36, 296, tw, 24 }, 11.0f, Theme::muted);
        // The position in this table is also the row number passed to clockLine, so reordering
        // entries changes which line gets which place and colour.
        const struct { int y; juce::Colour colour; float size; } rows[6] {
            { 320, Theme::mint, 12.0f }, { 348, Theme::blue, 12.0f }, { 376, Theme::bass, 12.0f },
            { 412, Theme::atmosphere, 12.0f }, { 440, Theme::evolve, 12.0f }, { 472, Theme::evolve, 11.0f },
        };
        for (int row = 0; row < 6; ++row)
            SurfacePaintKit::text (g, PageReadouts::clockLine (processor, row),
                                   { 36, rows[row].y, tw, 24 }, rows[row].size, rows[row].colour);
    }

    // Both heights shrink together, so the hint keeps to the card's bottom edge: H = 100 gives ch
    // = 20, hh = 20 and the text at y = 72.
    const int ch = juce::jmax (0, H - 80), hh = juce::jmin (ch, 26);
    SurfacePaintKit::text (g, PageReadouts::evolveHint (evolveView),
                           { L + 50, 72 + ch - hh, juce::jmax (0, W - L - 84), hh }, 11.0f, Theme::muted);
}
