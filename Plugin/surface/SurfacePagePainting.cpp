// The SPACE, TAPE, LIBRARY and LAYERS pages' cards and read-outs: the cards that group each page's
// controls, their headings, a few hints and the edited atmosphere's texture status.
#include "surface/OrvelSurface.h"

#include "core/OrvelProcessor.h"
#include "editor/Theme.h"
#include "surface/PageReadouts.h"
#include "surface/SurfacePaintKit.h"

// Paints the cards and headings for four pages, each painter working out its rectangles from the
// current width and height alone. The TAPE and LIBRARY pages split at
// SurfacePaintKit::leftColumnWidth, LAYERS uses quarter-width columns, and the SPACE page picks
// one of four arrangements from its view flags. The card is drawn before its text, since the card
// fill would cover it. Widths that could go negative on a narrow surface are mostly held at zero,
// which makes the text helper draw nothing.
void OrvelSurface::paintEffects (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const int CW = W - 32;

    // The flags are tested in order: sends wins over return, and spaceToneView matters only when
    // both are off.
    if (spaceSendsView)
    {
        SurfacePaintKit::text (g, "Turn down Shared Send to route a layer only to the effects you choose.",
                               { 26, 126, juce::jmax (0, CW - 20), 24 }, 12.0f, Theme::muted);
        Theme::card (g, { 16, 206, CW, 170 }, Theme::blue);
        SurfacePaintKit::text (g, "Filters affect both the dry channel and its sends. All send levels follow the channel fader.",
                               { 16, 396, CW, 30 }, 13.0f, Theme::muted);
        return;
    }
    if (spaceReturnView)
    {
        // The return's few controls keep one size on every page width.
        Theme::card (g, { 16, 126, 570, 176 }, Theme::fx);
        SurfacePaintKit::text (g, "SHARED FX RETURN", { 34, 144, 534, 24 }, 13.0f, Theme::text, true);
        return;
    }

    struct CardSpec { juce::Colour accent; const char* title; };
    static const CardSpec ambience[] { { Theme::delay, "01 / STEREO DELAY" }, { Theme::reverb, "02 / DIFFUSE SPACE" },
                                       { Theme::shimmer, "03 / DUAL SHIMMER" } };
    static const CardSpec tone[] { { Theme::layerB, "TONE / 3-BAND EQ" }, { Theme::fx, "LINKED STEREO COMPRESSION" } };
    const CardSpec* cards = spaceToneView ? tone : ambience;
    const int n = spaceToneView ? 2 : 3;
    const int s = juce::jmax (0, H - 134);
    // The 28 px are the two 14 px gaps between three cards. At W = 1000, CW is 968 and cw is 940 /
    // 3 = 313, so the cards start at 16, 343 and 670.
    const int cw = (CW - 28) / n;
    for (int k = 0; k < n; ++k)
    {
        const int x = 16 + k * (cw + 14);
        Theme::card (g, { x, 126, cw, s }, cards[k].accent);
        // Taking the larger of cw and 36 first leaves 18 px of padding on each side and gives
        // width 0, not a negative one, on a very narrow card.
        SurfacePaintKit::text (g, cards[k].title, { x + 18, 144, juce::jmax (cw, 36) - 36, 22 }, 13.0f, Theme::text, true);
    }
}

void OrvelSurface::paintTape (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight(), L = SurfacePaintKit::leftColumnWidth (W);
    // The card ends 16 px from the right edge. At W = 1000, L is 551, so it starts at 583, is 401
    // wide and ends at 984.
    Theme::card (g, { L + 32, 72, W - L - 48, H - 80 }, Theme::tape);
    SurfacePaintKit::text (g, "TAPE CHARACTER", { L + 52, 88, 300, 26 }, 15.0f, Theme::text, true);
}

void OrvelSurface::paintProject (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight(), L = SurfacePaintKit::leftColumnWidth (W);
    // The cards start at 122, so taking 130 from H leaves an 8 px bottom margin.
    const int b = juce::jmax (0, H - 130);
    Theme::card (g, { 16, 122, L, b }, Theme::mint);
    Theme::card (g, { L + 32, 122, W - L - 48, b }, Theme::library);
    SurfacePaintKit::text (g, PageReadouts::sourceHeading(), { 31, 130, juce::jmax (0, L - 30), 22 }, 14.0f, Theme::text, true);
    // The hint is drawn inside the left card only while the result list is empty.
    if (sourceResults.empty())
        SurfacePaintKit::text (g, PageReadouts::noSourceMatch, { 31, 217, juce::jmax (0, L - 30), 28 }, 11.0f, Theme::muted);
    SurfacePaintKit::text (g, "PRESETS / LAYERED STARTING POINTS",
                           { L + 47, 130, juce::jmax (0, W - L - 78), 22 }, 14.0f, Theme::text, true);
}

void OrvelSurface::paintLayers (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    // The 56 px are two 16 px margins and two 12 px gaps. At W = 1000, q is 236: the cards start
    // at 16, 264 and 512, and the last takes the remaining 472.
    const int q = (W - 56) / 4;
    const auto accent = atmosphereEditLayer == 1 ? Theme::layerB : Theme::atmosphere;
    const int aw = juce::jmax (0, W - 2 * q - 88);

    Theme::card (g, { 16, 72, q, H - 80 }, Theme::blue);
    SurfacePaintKit::text (g, "CHORD PAD", { 32, 88, juce::jmax (q, 32) - 32, 25 }, 15.0f, Theme::text, true);
    Theme::card (g, { q + 28, 72, q, H - 80 }, Theme::bass);
    SurfacePaintKit::text (g, "BASS", { q + 44, 88, juce::jmax (q, 32) - 32, 25 }, 15.0f, Theme::text, true);
    Theme::card (g, { 2 * q + 40, 72, W - 2 * q - 56, H - 80 }, accent);
    SurfacePaintKit::text (g, "ATMOSPHERE", { 2 * q + 56, 88, aw, 25 }, 15.0f, Theme::text, true);
    SurfacePaintKit::text (g, "A/B MIX", { 2 * q + 230, 121, 48, 30 }, 10.0f, Theme::muted);

    // Edit layer values other than 1 count as layer 0, the same test that chose the accent, so
    // colour and status describe one layer.
    const auto status = PageReadouts::textureStatus (processor, atmosphereEditLayer == 1 ? 1 : 0);
    // The status line sits on the card's bottom edge. At H = 700, h is 620 and sh is 28, so it
    // spans 664 to 692; at H = 80 or less both are 0 and no text is drawn.
    const int h = juce::jmax (0, H - 80), sh = juce::jmin (h, 28);
    SurfacePaintKit::text (g, status.text, { 2 * q + 56, 72 + h - sh, aw, sh }, 11.0f, status.evolving ? accent : Theme::muted);
}
