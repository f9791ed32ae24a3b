// The SPACE, TAPE, LIBRARY and LAYERS pages' cards and read-outs: the cards that group each page's
// controls, their headings, a few hints and the edited atmosphere's texture status.
#include "surface/OrvelSurface.h"

#include "core/OrvelProcessor.h"
#include "editor/Theme.h"
#include "surface/PageReadouts.h"

namespace
{
// One line in `box`, shortened with an ellipsis when too long; nothing for an empty box.
void drawLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, float size, bool bold, juce::Colour colour)
{
    if (box.getWidth() <= 0 || box.getHeight() <= 0)
        return;
    g.setColour (colour);
    g.setFont (Theme::font (size, bold));
    g.drawFittedText (text, box, juce::Justification::centredLeft, 1, 1.0f);
}

int leftColumn (int W) { return (int) (0.57 * (W - 32)); }
}

void OrvelSurface::paintEffects (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const int CW = W - 32;

    if (spaceSendsView)
    {
        drawLine (g, "Turn down Shared Send to route a layer only to the effects you choose.",
                  { 26, 126, juce::jmax (0, CW - 20), 24 }, 12.0f, false, Theme::muted);
        Theme::card (g, { 16, 206, CW, 170 }, Theme::blue);
        drawLine (g, "Filters affect both the dry channel and its sends. All send levels follow the channel fader.",
                  { 16, 396, CW, 30 }, 13.0f, false, Theme::muted);
        return;
    }
    if (spaceReturnView)
    {
        // The return's few controls keep one size on every page width.
        Theme::card (g, { 16, 126, 570, 176 }, Theme::fx);
        drawLine (g, "SHARED FX RETURN", { 34, 144, 534, 24 }, 13.0f, true, Theme::text);
        return;
    }

    struct CardSpec { juce::Colour accent; const char* title; };
    static const CardSpec ambience[] { { Theme::delay, "01 / STEREO DELAY" }, { Theme::reverb, "02 / DIFFUSE SPACE" },
                                       { Theme::shimmer, "03 / DUAL SHIMMER" } };
    static const CardSpec tone[] { { Theme::layerB, "TONE / 3-BAND EQ" }, { Theme::fx, "LINKED STEREO COMPRESSION" } };
    const CardSpec* cards = spaceToneView ? tone : ambience;
    const int n = spaceToneView ? 2 : 3;
    const int s = juce::jmax (0, H - 134);
    const int cw = (CW - 28) / n;
    for (int k = 0; k < n; ++k)
    {
        const int x = 16 + k * (cw + 14);
        Theme::card (g, { x, 126, cw, s }, cards[k].accent);
        drawLine (g, cards[k].title, { x + 18, 144, juce::jmax (cw, 36) - 36, 22 }, 13.0f, true, Theme::text);
    }
}

void OrvelSurface::paintTape (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight(), L = leftColumn (W);
    Theme::card (g, { L + 32, 72, W - L - 48, H - 80 }, Theme::tape);
    drawLine (g, "TAPE CHARACTER", { L + 52, 88, 300, 26 }, 15.0f, true, Theme::text);
}

void OrvelSurface::paintProject (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight(), L = leftColumn (W);
    const int b = juce::jmax (0, H - 130);
    Theme::card (g, { 16, 122, L, b }, Theme::mint);
    Theme::card (g, { L + 32, 122, W - L - 48, b }, Theme::library);
    drawLine (g, PageReadouts::sourceHeading(), { 31, 130, juce::jmax (0, L - 30), 22 }, 14.0f, true, Theme::text);
    if (sourceResults.empty())
        drawLine (g, PageReadouts::noSourceMatch, { 31, 217, juce::jmax (0, L - 30), 28 }, 11.0f, false, Theme::muted);
    drawLine (g, "PRESETS / LAYERED STARTING POINTS", { L + 47, 130, juce::jmax (0, W - L - 78), 22 }, 14.0f, true, Theme::text);
}

void OrvelSurface::paintLayers (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const int q = (W - 56) / 4;
    const auto accent = atmosphereEditLayer == 1 ? Theme::layerB : Theme::atmosphere;
    const int aw = juce::jmax (0, W - 2 * q - 88);

    Theme::card (g, { 16, 72, q, H - 80 }, Theme::blue);
    drawLine (g, "CHORD PAD", { 32, 88, juce::jmax (q, 32) - 32, 25 }, 15.0f, true, Theme::text);
    Theme::card (g, { q + 28, 72, q, H - 80 }, Theme::bass);
    drawLine (g, "BASS", { q + 44, 88, juce::jmax (q, 32) - 32, 25 }, 15.0f, true, Theme::text);
    Theme::card (g, { 2 * q + 40, 72, W - 2 * q - 56, H - 80 }, accent);
    drawLine (g, "ATMOSPHERE", { 2 * q + 56, 88, aw, 25 }, 15.0f, true, Theme::text);
    drawLine (g, "A/B MIX", { 2 * q + 230, 121, 48, 30 }, 10.0f, false, Theme::muted);

    const auto status = PageReadouts::textureStatus (processor, atmosphereEditLayer == 1 ? 1 : 0);
    const int h = juce::jmax (0, H - 80), sh = juce::jmin (h, 28);
    drawLine (g, status.text, { 2 * q + 56, 72 + h - sh, aw, sh }, 11.0f, false, status.evolving ? accent : Theme::muted);
}
