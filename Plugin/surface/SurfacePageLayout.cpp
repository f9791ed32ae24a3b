// The surface's layout of the MIXER, MOD, PHRASE, DRUMS and EVOLVE pages. Every rectangle is a
// function of the surface's size and the view fields; where a row is cut into slices, each
// slice takes at most what is left of the row, so narrow pages give zero-width controls.
#include "surface/OrvelSurface.h"

#include "core/OrvelProcessor.h"
#include "editor/TrimmedPicture.h"
#include "surface/SurfaceGeometry.h"

using surface_geometry::max0;
using surface_geometry::place;
using Rect = juce::Rectangle<int>;

namespace
{
// The next slice of a row that has `rest` pixels left.
int slice (int width, int& rest)
{
    // rest is reduced in place, so the order of the calls decides who keeps their width. With 100
    // pixels left, a request for 65 gets 65, the next for 91 gets 35, and later ones get 0. A
    // negative rest counts as nothing left.
    const int taken = juce::jmin (width, max0 (rest));
    rest -= taken;
    return taken;
}

// A slice less `inset` pixels at each side, never narrower than nothing.
Rect inset (int x, int y, int width, int height, int by)
{
    // A width of 4 with an inset of 3 would come to -2 and is raised to 0.
    return { x + by, y, max0 (width - 2 * by), max0 (height) };
}
}

void OrvelSurface::layoutMixer (int W, int pw, int ph)
{
    // Two button rows of up to 42 and 38 pixels come off the top, and the channel strips get the
    // rest of ph. The 8 pixels taken off each row are the space between rows.
    const int r1 = juce::jmin (ph, 42), r2 = juce::jmin (ph - r1, 38);
    const int h1 = max0 (r1 - 8), h2 = max0 (r2 - 8);

    int x = 16, rest = pw;
    juce::Button* const sceneRow[] { &captureAButton, &editSceneAButton, &captureBButton, &editSceneBButton,
                                     &morphButton, &midiLearnButton };
    // Runs parallel to sceneRow, so a button added there needs a width here. Together they take
    // 523 pixels; with pw = 1168 the morph slider is left 645, less 8 at each side.
    const int sceneWidths[] { 91, 65, 91, 65, 98, 113 };
    for (size_t i = 0; i < std::size (sceneRow); ++i)
    {
        const int width = slice (sceneWidths[i], rest);
        showButton (*sceneRow[i], inset (x, 76, width, h1, 3));
        x += width;
    }
    place (sceneMorphSlider, { x + 8, 76, max0 (rest - 16), h1 });

    const int y2 = 72 + r1 + 4;
    rest = pw;
    // Sliced before the other three although it stands at the far right, so on a narrow page this
    // button keeps its width and the left ones shrink.
    const int solos = slice (132, rest);
    showButton (clearSolosButton, inset (W - 16 - solos, y2, solos, h2, 3));
    x = 16;
    for (auto* button : { &recordStemsButton, &exportTakeButton, &clearTakeButton })
    {
        const int width = slice (115, rest);
        showButton (*button, inset (x, y2, width, h2, 3));
        x += width;
    }

    // Left to right: the sound layers, then the atmosphere, the live input and the return.
    const int order[8] { 0, 1, 2, 6, 7, 3, 4, 5 };
    // Eight strips and seven gaps of 8 pixels. With pw = 1168, G = 139, and the last strip ends at
    // 16 + 7 * 147 + 139 = 1184, the page's right edge.
    const int G = max0 ((pw - 56) / 8);
    // order maps a place on screen to a strip number: the fourth place shows strip 6. It changes
    // positions only, so a strip keeps its index everywhere else.
    for (int k = 0; k < 8; ++k)
        place (*channelStrips[(size_t) order[k]], { 16 + k * (G + 8), 72 + r1 + r2, G, max0 (ph - r1 - r2) });
}

// Views 0 and 1 show three LFOs each; view 2 shows the six response slots. The limited view index
// is used for the tabs as well, so one of them is lit at any value of modView.
void OrvelSurface::layoutMod (int W, int H, int pw)
{
    const int view = juce::jlimit (0, 2, modView);
    int x = 16, rest = pw;
    for (int i = 0; i < 3; ++i)
    {
        const int width = slice (240, rest);
        showTab (modTabs[(size_t) i], inset (x, 72, width, 36, 2), view == i);
        x += width;
    }

    const int C = (W - 56) / 3, A = max0 (H - 126);
    if (view < 2)
    {
        // m is the width inside a column after 14 pixels at each side, and half splits it into
        // two. With W = 1200: C = 381, m = 353, half = 176.
        const int a = max0 (A - 54), m = juce::jmax (C, 28) - 28, half = m / 2;
        // The choice row, clock row and dial row take 60, 60 and 110 pixels in turn from the
        // height, and the phase dial gets up to 58 of what remains. A short page therefore
        // squeezes the lowest controls first.
        const int hc = juce::jmin (60, a), hk = juce::jmin (60, a - hc), hr = juce::jmin (110, a - hc - hk);
        const int targetWidth = max0 (juce::jmax (C, 28) - half - 34);
        for (int k = 0; k < 3; ++k)
        {
            // View 0 shows LFOs 0 to 2 and view 1 shows 3 to 5.
            const int n = 3 * view + k, cx = 16 + k * (C + 12);
            const auto* ids = OrvelProcessor::lfoIds[n];  // rate, shape, target, depth
            showChoice (ids[1], { cx + 17, 162, max0 (half - 6), hc });
            showChoice (ids[2], { cx + 17 + half, 162, targetWidth, hc });
            showChoice (OrvelProcessor::indexedId ("lfoClock", n, 0), { cx + 17, 162 + hc, max0 (half - 6), hk });
            showSwitch (OrvelProcessor::indexedId ("lfoRestart", n, 0), { cx + 17 + half, 162 + hc + 23, targetWidth, max0 (hk - 23) });
            showDial (ids[0], { cx + 14, 162 + hc + hk, half, hr });
            showDial (ids[3], { cx + 14 + half, 162 + hc + hk, half, hr });
            showDial (OrvelProcessor::indexedId ("lfoPhase", n, 0),
                      { cx + 14, 162 + hc + hk + hr, m, juce::jmin (58, a - hc - hk - hr) });
        }
        // The response view below shares none of this geometry, so the method ends here for the
        // LFO views.
        return;
    }

    // The floor of 24 keeps e from going negative on narrow pages. R is the height of one of two
    // rows with 10 pixels between them: H = 700 gives A = 574 and R = 282.
    const int Cw = juce::jmax (24, C), e = Cw - 24, R = (A - 10) / 2;
    const int n = juce::jmax (R, 12) - 12, s = juce::jmin (32, n), c = juce::jmin (56, n - s);
    for (int i = 0; i < 6; ++i)
    {
        // Slots run three to a row. Slot 4 is in the second column of the second row, at y0 = 72 +
        // 282 + 10 = 364 for R = 282.
        const int x0 = 16 + (i % 3) * (C + 12) + 12, y0 = i < 3 ? 72 : 72 + R + 10;
        const int onWidth = juce::jmin (e, 60);
        // The last argument of indexedId picks one of the slot's four controls: 0 and 1 are
        // choices, 2 is a dial and 3 is this switch, which ends at the slot's right edge.
        showSwitch (OrvelProcessor::indexedId ("response", i, 3), { x0 + e - onWidth, y0 + 52, onWidth, s });
        showChoice (OrvelProcessor::indexedId ("response", i, 0), { x0, y0 + 52 + s, max0 (e / 2 - 5), c });
        // The width is set so that this choice ends at x0 + e, in line with the switch above and
        // the dial below.
        showChoice (OrvelProcessor::indexedId ("response", i, 1), { x0 + e / 2 + 5, y0 + 52 + s, max0 (Cw - e / 2 - 29), c });
        showDial (OrvelProcessor::indexedId ("response", i, 2), { x0, y0 + 52 + s + c, e, juce::jmin (52, n - s - c) });
    }
}

void OrvelSurface::layoutPhrase (int pw, int ph)
{
    int rest = pw;
    // The dice button is cut first, so it keeps its place at the right edge while the three
    // controls on the left share what remains.
    const int d = slice (120, rest);
    showButton (phraseDiceButton, { 16 + pw - d, 72, d, 34 });
    // Separate declarators are evaluated from left to right, so the slices are taken in the order
    // the controls stand in the row.
    const int s1 = slice (154, rest), s2 = slice (142, rest), lengthWidth = slice (100, rest);
    const int t = max0 (juce::jmin (ph, 79));
    showSwitch ("customPhrase", { 16, 72, s1, 34 });
    showSwitch ("bassPattern", { 16 + s1, 72, s2, 34 });
    showDial ("phraseLength", { 16 + s1 + s2, 72, lengthWidth, t });

    // The gaps between the rows are the painter's, for the row labels.
    const int cs = (pw - 112) / 8, g = 72 + t;
    // The top edges of the six field rows. The first four are 36 pixels apart; the larger step to
    // g + 239 leaves room for the queue buttons at g + 145.
    const int rows[6] { g, g + 36, g + 72, g + 108, g + 239, g + 279 };
    // Eight columns from x = 128. With pw = 1168, cs = 1056 / 8 = 132, so they end at 128 + 8 *
    // 132 = 1184, the page's right edge.
    for (size_t step = 0; step < 8; ++step)
    {
        const int x = 128 + (int) step * cs, width = max0 (cs - 6);
        for (size_t field = 0; field < 6; ++field)
            place (phraseCells[step][field], { x, rows[field], width, 32 });
        showButton (queueButtons[step], { x, g + 145, width, 28 });
    }
}

void OrvelSurface::layoutDrums (int pw, int ph, int lw, int rx, int rw)
{
    // Any drumsView other than 1 shows the sound view, so one of the two tabs is lit in either
    // case.
    const bool steps = drumsView == 1;
    const int first = juce::jmin (pw, 200);
    showTab (drumSoundTab, { 18, 72, max0 (first - 4), 36 }, ! steps);
    showTab (drumStepsTab, { 16 + first + 2, 72, max0 (juce::jmin (pw - 200, 200) - 4), 36 }, steps);

    // Swing and variation are bars in the sequencer's top row and knobs among the sound's dials.
    for (auto* id : { "drumSwing", "drumVariation" })
    {
        auto& dial = *dials.at (id);
        // The two dials are the same objects in both views, so each branch has to set the full
        // style: the layout before may have left the other one in place.
        if (steps)
        {
            dial.makeHorizontal (64, 30);
        }
        else
        {
            dial.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            dial.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 84, 21);
            TrimmedPicture::keep (dial);
        }
    }

    if (steps)
    {
        int a = max0 (pw - 32);
        // Kept before the slices eat into a, because the clear button is set from the right end of
        // the full row.
        const int total = a;
        const int w1 = slice (146, a), w2 = slice (130, a), w3 = slice (210, a), w4 = slice (120, a);
        // What the four fixed slices leave is halved for the two bars. With pw = 1168 the row is
        // 1136 wide, r = 1136 - 606 = 530 and hs = 265.
        const int r = a, hs = juce::jmin (r, r / 2);
        showSwitch ("drumSequencer", { 32, 126, w1, 44 });
        showSwitch ("drumsOn", { 32 + w1, 126, w2, 44 });
        showChoice ("drumKit", { 32 + w1 + w2, 126, w3, 64 });
        showButton (clearGridButton, { 32 + total - w4, 126, w4, 44 });
        showDial ("drumSwing", { 32 + w1 + w2 + w3 + 8, 126, max0 (hs - 16), 64 });
        showDial ("drumVariation", { 32 + w1 + w2 + w3 + hs + 8, 126, max0 (r - hs - 16), 64 });

        // The fixed rows take up to 66 and 28 pixels, and the lanes share the rest. With ph = 620,
        // v = 558, so the lanes start at y = 220 with 464 pixels available.
        const int v = max0 (ph - 62), t = juce::jmin (v, 66), u = juce::jmin (v - t, 28);
        int y = 72 + t + u + 54, available = v - t - u;
        for (auto& lane : drumStepSwitches)
        {
            // A lane is at most 58 pixels high. When the height runs out, the lower lanes shrink
            // to nothing while the upper ones keep their size.
            const int rowHeight = slice (58, available);
            int x = 124, left = max0 (pw - 124);
            for (int i = 0; i < 16; ++i)
            {
                // Dividing by the cells still to come spreads the rounding. A width of 1044 gives
                // twelve cells of 65 and four of 66, so the row is filled exactly and the columns
                // line up from lane to lane.
                const int width = left / (16 - i);
                place (*lane[(size_t) i], { x + 3, y + 5, max0 (width - 6), max0 (rowHeight - 10) });
                x += width;
                left -= width;
            }
            y += rowHeight;
        }
        // The sound view's controls stay hidden, including the seed row at the end of this method.
        return;
    }

    // Four voice columns: the kick a quarter, the low tom a third of the rest, the mid tom half of
    // what is then left, the high tom the remainder.
    const int X = max0 (ph - 200) / 3;
    int x = 32, rest = max0 (lw - 32);
    const char* const voices[4][3] { { "kickLevel", "kickTune", "kickRing" },
                                     { "lowTomLevel", "lowTomTune", "lowTomRing" },
                                     { "midTomLevel", "midTomTune", "midTomRing" },
                                     { "highTomLevel", "highTomTune", "highTomRing" } };
    for (int column = 0; column < 4; ++column)
    {
        // With lw = 665 the row has 633 pixels and the columns get 158, 158, 158 and 159; the last
        // one takes the rounding remainder.
        const int width = column == 0 ? rest / 4 : column == 3 ? rest : juce::jmin (rest, rest / (4 - column));
        for (int row = 0; row < 3; ++row)
            showDial (voices[column][row], { x, 264 + row * X, width, X });
        x += width;
        rest -= width;
    }

    // The width leaves room for the switch beside it: the choice ends at rx + rw - 142 and the
    // switch starts 12 pixels further on.
    showChoice ("drumKit", { rx + 18, 133, max0 (rw - 160), 57 });
    showSwitch ("drumsOn", { rx + rw - 130, 154, 111, 32 });
    // Ten dials in four columns make three rows, with two dials in the last. With rw = 487 and ph
    // = 620, c = 114 and r = 144.
    const int c = max0 (rw - 28) / 4, r = max0 (ph - 187) / 3;
    int k = 0;
    for (auto* id : { "drumDensity", "drumVariation", "drumSwing", "drumDecay", "drumTone", "drumWear", "drumDrive",
                      "drumWidth", "drumVolume", "drumSend" })
    {
        showDial (id, { rx + 14 + (k % 4) * c, 203 + (k / 4) * r, c, r });
        ++k;
    }

    // For ph of 46 or more this is H - 53, the height at which ASTERISM places the same three seed
    // controls, so they do not jump between the two pages.
    const int ys = 72 + max0 (ph - 46) + 1;
    place (seedEditor, { rx + 74, ys, 80, 28 });
    showButton (replaySeedButton, { rx + 168, ys, 125, 28 });
    showButton (newSeedButton, { rx + 305, ys, max0 (rw - 325), 28 });
}

void OrvelSurface::layoutEvolve (int rx, int rw, int ph)
{
    // Only the right panel holds controls; the left one is the painter's read-out.
    const int view = juce::jlimit (0, 2, evolveView);
    // Three tab widths, the last taking the remainder. With rw = 487, a = 459, and t3, v and r2 -
    // v are 153 each.
    const int a = max0 (rw - 28), t3 = a / 3, r2 = a - t3, v = juce::jmin (r2, r2 / 2);
    const int room = max0 (ph - 20);
    // The tab row and the switch row come off the height in turn, and R below is what is left for
    // the view's own controls. With ph = 620: th = 40, h2 = 42, y0 = 164 and R = 518.
    const int th = juce::jmin (40, room), h2 = juce::jmin (42, room - th), sh = juce::jmax (h2, 6) - 6;
    const int w = juce::jmin (a, 145), y0 = 82 + th + h2, R = room - th - h2;

    showTab (evolveTabs[0], { rx + 16, 82, max0 (t3 - 4), th }, view == 0);
    showTab (evolveTabs[1], { rx + t3 + 16, 82, max0 (v - 4), th }, view == 1);
    showTab (evolveTabs[2], { rx + t3 + v + 16, 82, max0 (r2 - v - 4), th }, view == 2);
    // Placed outside the view branches, so the main switch stays reachable in each of the three
    // views.
    showSwitch ("evolveOn", { rx + 16, 85 + th, max0 (w - 4), sh });

    if (view == 0)
    {
        showSwitch ("evolveAnswer", { rx + w + 16, 85 + th, juce::jmin (juce::jmax (a - w, 4), 140) - 4, sh });
        // Each column stacks two choices in up to 120 pixels. When R is small the upper one gets
        // its 60 first and the lower one takes what is left.
        const int k = juce::jmin (R, 120), h1 = juce::jmin (60, k);
        // The columns follow the tab edges above them, one pixel further in.
        const int xs[3] { rx + 17, rx + t3 + 17, rx + t3 + v + 17 };
        const int widths[3] { max0 (t3 - 6), max0 (v - 6), max0 (r2 - v - 6) };
        const char* const clocks[3][2] { { "evolveRate", "evolveGrainWalls" }, { "evolvePadRate", "evolvePadWalls" },
                                         { "evolveBassRate", "evolveBassWalls" } };
        for (int i = 0; i < 3; ++i)
        {
            showChoice (clocks[i][0], { xs[i], y0, widths[i], h1 });
            showChoice (clocks[i][1], { xs[i], y0 + h1, widths[i], k - h1 });
        }
        int i = 0;
        for (auto* id : { "evolveGrains", "evolvePad", "evolveResponse" })
        {
            // The dials start 12 pixels below the choices. With R = 518 and k = 120 they are 358
            // high.
            showDial (id, { rx + 14 + i * t3, y0 + k + 12, t3, max0 (R - k - 40) });
            ++i;
        }
    }
    else if (view == 1)
    {
        // Takes the place that "evolveAnswer" has in view 0; the two are never placed in the same
        // pass.
        showSwitch ("harmonyVoiceLead", { rx + w + 17, 85 + th, max0 (a - w - 6), sh });
        // Two rows of two dials under the choice: R = 518 gives h1 = 60 and d = (518 - 60 - 32) /
        // 2 = 213.
        const int h1 = juce::jmin (60, R), d = max0 (R - h1 - 32) / 2;
        showChoice ("harmonyCycle", { rx + 17, y0, max0 (rw - 34), h1 });
        int i = 0;
        for (auto* id : { "harmonySpread", "harmonyTension", "harmonyRelease", "harmonyGlide" })
        {
            showDial (id, { rx + 14 + (i % 2) * (a / 2), y0 + h1 + 8 + (i / 2) * d, a / 2, d });
            ++i;
        }
    }
    else
    {
        // Seven choices in two columns, so the last one stands alone in the fourth row. The row
        // step of 68 is fixed and does not follow the page height: the block ends 3 * 68 + 64 =
        // 268 pixels below y0.
        for (int i = 0; i < 7; ++i)
            showChoice (OrvelProcessor::harmonyFollowIds[i], { rx + 17 + (i % 2) * (a / 2), y0 + (i / 2) * 68, max0 (a / 2 - 6), 64 });
    }
}
