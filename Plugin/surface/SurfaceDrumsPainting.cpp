// The DRUMS page's cards and read-outs: the step grid's card with its lane names and hints, or the
// drum sound's cards with the position strip that follows the drum clock and the four hit lights.
#include "surface/OrvelSurface.h"

#include "core/OrvelProcessor.h"
#include "editor/Theme.h"
#include "surface/SurfacePaintKit.h"

namespace
{
// Lays out and draws the drum page afresh on each paint from the component's size and values read
// from the processor, keeping nothing between paints. paintDrums picks one of two layouts by
// drumsView and returns after the first, so they share only the sizes worked out at the top. One
// index ties together a voice's name, its colour in Theme::drumVoices and its bit in drumHits, so
// the three orders must stay the same.
constexpr const char* voiceNames[4] { "KICK", "LOW TOM", "MID TOM", "HIGH TOM" };

// A box without width draws nothing: its outline alone would leave a hairline in a narrow strip.
void box (juce::Graphics& g, juce::Rectangle<int> area, float corner, juce::Colour fill, juce::Colour outline)
{
    if (area.isEmpty())
        return;
    const auto r = area.toFloat();
    g.setColour (fill);
    g.fillRoundedRectangle (r, corner);
    g.setColour (outline);
    g.drawRoundedRectangle (r, corner, 1.0f);
}
}

void OrvelSurface::paintDrums (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const int CW = W - 32, L = SurfacePaintKit::leftColumnWidth (W);
    // The cards start at y 118, so this height ends them 8 px above the bottom edge: H = 426 gives
    // 300, and 118 + 300 = 418.
    const int a = juce::jmax (0, H - 126);

    if (drumsView == 1)
    {
        Theme::card (g, { 16, 118, CW, a }, Theme::drums);
        // Height still to share among the lane names, ending 8 px short of the card's bottom. With
        // a = 300 there are 190 px, so the rows get 58, 58, 58 and 16; at a = 110 or less they all
        // get 0.
        int left = juce::jmax (a, 110) - 110, y = 220;
        for (int i = 0; i < 4; ++i)
        {
            const int h = juce::jmin (58, left);
            SurfacePaintKit::text (g, voiceNames[i], { 32, y, juce::jmin (juce::jmax (0, W - 64), 92), h }, 12.0f,
                                   Theme::drumVoices[(size_t) i], true);
            left -= h;
            y += h;
        }
        const bool steps = processor.parameterTable.lastingValue ("drumSequencer") > 0.5f;
        SurfacePaintKit::text (g, steps ? "STEP MODE / one bar, 16 steps / tap a cell to add or remove a hit"
                                        : "GENERATIVE MODE / tap a step or enable USE STEPS to play your grid",
                               { 32, 188, juce::jmax (0, W - 64), 24 }, 12.0f, Theme::text);
        const int foot = juce::jmin (a, 25);
        SurfacePaintKit::text (g, "Steps follow Tempo + Swing, chord tuning, and the Phrase Plan's rests. Sound controls are on DRUM SOUND.",
                               { 32, 118 + a - foot, juce::jmax (0, W - 64), foot }, 12.0f, Theme::muted);
        return;
    }

    Theme::card (g, { 16, 118, L, a }, Theme::drums);
    Theme::card (g, { L + 32, 118, W - L - 48, a }, Theme::drums);
    const int sw = juce::jmax (0, L - 48);
    SurfacePaintKit::text (g, "LO-FI DRUMS", { 40, 142, sw, 28 }, 18.0f, Theme::text, true);
    SurfacePaintKit::text (g, "Chord-tuned kick + toms / individual pitch and decay", { 40, 174, sw, 24 }, 13.0f, Theme::muted);

    // Read once, so all sixteen cells are compared with the same step even if the clock moves on
    // during the paint; a value outside 0 to 15 lights none.
    const int step = processor.drumStep.load();
    // Whole pixels only, so up to 15 px stay unused at the right: sw = 330 gives 20 px per step
    // and leaves 10.
    const int cw = sw / 16;
    for (int s = 0; s < 16; ++s)
    {
        const juce::Rectangle<int> cell { 40 + s * cw + 2, 196, juce::jmax (0, cw - 4), 28 };
        if (s == step)
        {
            box (g, cell, 4.0f, Theme::raised.interpolatedWith (Theme::drums, 0.18f), Theme::drums);
            SurfacePaintKit::text (g, juce::String (s + 1), cell, 12.0f, Theme::text, true, juce::Justification::centred);
        }
        else if (s % 4 == 0)
        {
            box (g, cell, 4.0f, Theme::raised, Theme::line);
            SurfacePaintKit::text (g, juce::String (s + 1), cell, 12.0f, Theme::muted, true, juce::Justification::centred);
        }
        else
        {
            box (g, cell, 4.0f, Theme::bg, Theme::line);
        }
    }

    const int hits = processor.drumHits.load();
    int x = 40, left = sw;
    for (int i = 0; i < 4; ++i)
    {
        // Dividing what is left by the lights still to draw spreads the remainder, so the row
        // fills sw exactly: 202 px become 50, 50, 51 and 51.
        const int w = left / (4 - i);
        // Bit i belongs to voice i: hits = 5 lights KICK and MID TOM.
        const bool hit = (hits >> i) & 1;
        const auto voice = Theme::drumVoices[(size_t) i];
        g.setColour (hit ? Theme::raised : Theme::bg);
        g.fillRoundedRectangle (juce::Rectangle<int> (x + 4, 235, juce::jmax (0, w - 8), 28).toFloat(), 5.0f);
        g.setColour (hit ? voice : SurfacePaintKit::atAlpha (voice, 0.55f));
        g.fillEllipse ((float) (x + 12), 247.0f, 4.0f, 4.0f);
        SurfacePaintKit::text (g, voiceNames[i], { x + 16, 235, juce::jmax (0, w - 20), 28 }, 12.0f,
                               hit ? Theme::text : Theme::muted, true, juce::Justification::centred);
        x += w;
        left -= w;
    }

    SurfacePaintKit::text (g, "SEED", { L + 52, a + 75, 55, 22 }, 10.0f, Theme::muted);
}
