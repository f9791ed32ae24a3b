// The surface's layout frame and its sound pages: SOUND, ASTERISM, SPACE, TAPE and LAYERS
// (the header row is in SurfaceHeader.cpp, the other pages in SurfacePageLayout.cpp).
// Every rectangle is a function of the surface's size and the view fields; controls not placed
// by the current page stay hidden.
#include "surface/OrvelSurface.h"
#include "surface/SurfaceGeometry.h"

using surface_geometry::max0;
using surface_geometry::place;

void OrvelSurface::resized()
{
    // A size change runs the same full pass as a change of page or view, because every rectangle
    // is worked out afresh from getWidth() and getHeight().
    layout();
}

void OrvelSurface::showDial (const char* id, juce::Rectangle<int> bounds)
{
    // The id has to be a key of dials: at() throws std::out_of_range for an unknown one, so a
    // misspelt id fails as soon as its page is laid out.
    place (*dials.at (id), bounds);
}

void OrvelSurface::showSwitch (const char* id, juce::Rectangle<int> bounds)
{
    // Same contract as showDial: an id that is not in switches throws.
    place (*switches.at (id), bounds);
}

void OrvelSurface::showChoice (const char* id, juce::Rectangle<int> bounds)
{
    // Unlike dials and switches, an id with no entry in choices is passed over without an error,
    // so a misspelt id here shows up as a gap on the page.
    if (auto found = choices.find (id); found != choices.end())
        place (*found->second, bounds);
}

void OrvelSurface::grid (std::initializer_list<const char*> ids, juce::Rectangle<int> area, int columns)
{
    // An empty list would make rows zero below, and the division for cellHeight would fail.
    if (ids.size() == 0)
        return;
    const int n = (int) ids.size();
    const int cellWidth = area.getWidth() / columns;
    // Rounds up, so a part-filled last row still gets its height: five ids in three columns give
    // (5 + 2) / 3 = 2 rows. columns must be above zero.
    const int rows = (n + columns - 1) / columns;
    const int cellHeight = area.getHeight() / rows;
    int i = 0;
    for (auto* id : ids)
    {
        // Fills row by row from the top left. With three columns, i = 4 lands in column 1 of row
        // 1. Cell sizes are truncated, so a few pixels can stay unused at the right and bottom.
        showDial (id, { area.getX() + (i % columns) * cellWidth, area.getY() + (i / columns) * cellHeight, cellWidth, cellHeight });
        ++i;
    }
}

void OrvelSurface::showButton (juce::Button& button, juce::Rectangle<int> bounds)
{
    place (button, bounds);
}

void OrvelSurface::showTab (juce::Button& tab, juce::Rectangle<int> bounds, bool on)
{
    place (tab, bounds);
    // The state is set without a notification, as the layout only mirrors the view fields; a
    // notification could run a click handler from inside the layout pass.
    tab.setToggleState (on, juce::dontSendNotification);
}

// Clears the board before a page is placed, so a page method names just the controls it wants. A
// control that some page places has to be covered here, or it stays on screen after that page is
// left. The two canvases, the waveform browser and the tape deck are not in here: layout() sets
// their visibility from the page.
void OrvelSurface::hideManagedControls()
{
    for (auto& step : phraseCells)
        for (auto& cell : step)
            cell.setVisible (false);
    for (auto& button : queueButtons)
        button.setVisible (false);
    for (auto& [id, dial] : dials)
        dial->setVisible (false);
    for (auto& [id, choice] : choices)
        choice->setVisible (false);
    for (auto& [id, button] : switches)
        button->setVisible (false);
    for (auto& lane : drumStepSwitches)
        for (auto& cell : lane)
            cell->setVisible (false);
    for (auto& tile : presetTiles)
        tile->setVisible (false);
    for (auto& tile : sourceTiles)
        tile->setVisible (false);
    for (auto& strip : channelStrips)
        strip->setVisible (false);
    for (auto& tab : soundTabs)
        tab->setVisible (false);
    for (auto* tabs : { &modTabs, &evolveTabs })
        for (auto& tab : *tabs)
            tab.setVisible (false);
    for (auto& tab : asterismTabs)
        tab.setVisible (false);

    // These controls have different classes and no container of their own, so they are gathered as
    // Component pointers. A new single control that a page places belongs in this list.
    juce::Component* const others[] {
        &atmosphereEditA, &atmosphereEditB, &textureBlendSlider, &drumSoundTab, &drumStepsTab, &clearGridButton,
        &layerChoice, &sourceBankChoice, &presetBankChoice, &sourceSearch, &presetSearch, &favouritesButton,
        &previousPageButton, &nextPageButton, &keepButton, &revertButton, &recordSourceButton, &importAudioButton,
        &waveformsButton, &saveWavButton, &saveUserPresetButton, &browseUserPresetsButton, &userBankButton,
        &exportRegionButton, &zoomInButton, &zoomOutButton, &replaySeedButton, &newSeedButton, &ambienceTab, &toneTab,
        &returnFxTab, &layerSendsTab, &saveProjectButton, &openProjectButton, &helpButton, &clearSolosButton,
        &openMixerButton, &phraseDiceButton, &captureAButton, &captureBButton, &editSceneAButton, &editSceneBButton,
        &sceneMorphSlider, &morphButton, &recordStemsButton, &exportTakeButton, &clearTakeButton, &midiLearnButton,
        &seedEditor,
    };
    for (auto* component : others)
        component->setVisible (false);
}

// The one entry point for placing controls, run after any change to the size, page or view fields.
// The order matters: remember the focus, hide the controls, derive the column sizes, place the
// header and then the page, give the focus back, repaint. It can run from within a control's own
// handler, such as a search field's text change.
void OrvelSurface::layout()
{
    // Hiding a control takes the keyboard from it: a search field would lose it after each
    // letter. The control that had it gets it back when it shows again.
    juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());
    // Focus held outside the surface is forgotten, so the end of the layout cannot pull the
    // keyboard away from another part of the window.
    if (focused != nullptr && ! isParentOf (focused))
        focused = nullptr;
    // Must come before the header and page methods, as it would otherwise hide what they have just
    // placed.
    hideManagedControls();

    const int W = getWidth(), H = getHeight();
    // pw leaves a 16 pixel margin at each side. ph is the height from y = 72, where the pages
    // start, down to 8 pixels above the bottom edge.
    const int pw = W - 32, ph = H - 80;
    // Single-precision products truncated toward zero; ASTERISM gives the field a smaller share.
    const int lw = page == asterism ? juce::jmax (190, juce::jmin (pw - 480, (int) (0.45f * (float) pw)))
                                    : (int) (0.57f * (float) pw);
    // The right column starts 16 pixels after the left one and ends 16 short of the surface's
    // edge. For W = 1200 outside ASTERISM: pw = 1168, lw = 665, rx = 697, rw = 487, and 697 + 487
    // = 1184.
    const int rx = lw + 32, rw = pw - lw - 16;

    // The sample canvas and the waveform browser share one rectangle on the SOUND page, so at most
    // one of them is visible at a time.
    sampleCanvas.setVisible (page == sound && ! waveformBrowserOpen);
    waveformBrowser.setVisible (page == sound && waveformBrowserOpen);
    asterismCanvas.setVisible (page == asterism);
    tapeDeck.setVisible (page == tape);

    layoutHeader (W);

    // Each page method gets just the measures it needs. The methods run after the hiding, so a
    // page value without a case shows no page controls.
    switch (page)
    {
        case sound:    layoutSound (W, H, lw, rx, rw, ph); break;
        case asterism: layoutAsterism (W, H, lw, rx, rw, ph); break;
        case space:    layoutSpace (pw, ph); break;
        case tape:     layoutTape (H, lw, rx, rw, ph); break;
        case layers:   layoutLayers (W, ph); break;
        case mixer:    layoutMixer (W, pw, ph); break;
        case mod:      layoutMod (W, H, pw); break;
        case phrase:   layoutPhrase (pw, ph); break;
        case drums:    layoutDrums (pw, ph, lw, rx, rw); break;
        case evolve:   layoutEvolve (rx, rw, ph); break;
        case library:  layoutLibrary (lw, rx, rw, ph); break;
        default:       break;
    }

    // isShowing() also requires visible parents, so a field that the new page leaves hidden does
    // not take the focus. A control that still has the keyboard is left alone.
    if (focused != nullptr && focused->isShowing() && ! focused->hasKeyboardFocus (false))
        focused->grabKeyboardFocus();
    // The painted frames and labels follow the same fields as the controls, and moving children
    // does not redraw the whole surface behind them.
    repaint();
}

void OrvelSurface::layoutSound (int W, int H, int lw, int rx, int rw, int ph)
{
    // The height stops 57 pixels above the button row at H - 106: the area ends at 72 + (H - 80) -
    // 155 = H - 163. Short surfaces give zero height, not a negative one.
    const juce::Rectangle<int> sampleArea { 16, 72, lw, max0 (ph - 155) };
    sampleCanvas.setBounds (sampleArea);
    waveformBrowser.setBounds (sampleArea);

    showButton (waveformsButton, { 32, H - 106, 119, 32 });
    showButton (importAudioButton, { 159, H - 106, 119, 32 });
    showButton (saveWavButton, { 286, H - 106, 106, 32 });
    // This button is placed as a tab so that its lit state follows waveformBrowserOpen on each
    // layout.
    showTab (userBankButton, { 400, H - 106, 116, 32 }, waveformBrowserOpen);
    // Zooming belongs to the sample canvas, so the two buttons stay hidden while the browser
    // covers it.
    if (! waveformBrowserOpen)
    {
        // Measured from lw, so the zoom pair keeps to the right end of the left column, while the
        // buttons before it have fixed positions.
        showButton (zoomOutButton, { lw - 74, H - 106, 30, 32 });
        showButton (zoomInButton, { lw - 36, H - 106, 30, 32 });
    }
    showButton (recordSourceButton, { 32, H - 62, 136, 32 });
    showChoice ("source", { 180, H - 74, 170, 58 });
    showSwitch ("freeze", { 366, H - 52, 100, 30 });
    showSwitch ("drone", { 476, H - 52, 100, 30 });

    // Multiplying before dividing keeps the truncation from adding up from tab to tab. With rw =
    // 487 the offsets are 0, 153 and 306 and the width is 150, which leaves 3 pixels between tabs.
    for (int i = 0; i < 3; ++i)
        showTab (*soundTabs[(size_t) i], { rx + 14 + ((rw - 28) * i) / 3, 85, (rw - 36) / 3, 28 }, soundView == i);

    // One row per soundView value: six dials in grid order, then the choice and the switch under
    // them. Ids such as "reverse", "pitchScatter" and "envelope" stand in two rows; it is the same
    // control, moved to the place its view gives it.
    struct View { const char* dials[6]; const char* choice; const char* onSwitch; };
    static const View views[3] {
        { { "position", "size", "density", "scatter", "pitch", "pitchScatter" }, "envelope", "grainOn" },
        { { "roamRange", "roamSpeed", "wander", "jump", "hold", "reverse" }, "roamMode", "roamOn" },
        { { "elastic", "chaos", "spread", "sampleNote", "reverse", "pitchScatter" }, "envelope", "motionOn" },
    };
    // Limiting the index keeps an out-of-range soundView from reading past the three rows.
    const auto& view = views[juce::jlimit (0, 2, soundView)];
    // Three columns by two rows. With rw = 487 and ph = 620, c = 463 / 3 = 154 and r = 459 / 2 =
    // 229, so the second row starts at 149 + 229 = 378.
    const int c = max0 (rw - 24) / 3, r = max0 (ph - 161) / 2;
    for (int k = 0; k < 6; ++k)
        showDial (view.dials[k], { rx + 12 + (k % 3) * c, 149 + (k / 3) * r, c, r });
    showChoice (view.choice, { rx + 18, H - 78, 210, 58 });
    // Taken from W so that the switch ends 36 pixels from the surface's right edge whatever the
    // column widths are.
    showSwitch (view.onSwitch, { W - 176, H - 52, 140, 30 });
}

void OrvelSurface::layoutAsterism (int, int H, int lw, int rx, int rw, int ph)
{
    asterismCanvas.setBounds (16, 72, lw, ph);
    // Lies inside the canvas rectangle, 21 pixels in from its right edge.
    showSwitch ("orbOn", { lw - 110, 140, 105, 28 });

    // Three equal choices with 10 pixels between them: rw = 487 gives t = 149, and the last one
    // ends at rx + 482.
    const int t = (rw - 40) / 3;
    showChoice ("instrument", { rx + 15, 86, t, 57 });
    showChoice ("shape", { rx + 25 + t, 86, t, 57 });
    showChoice ("rhythm", { rx + 35 + 2 * t, 86, t, 57 });

    // VOICE takes a quarter of the strip, SWARM a third of the rest, ADSR half of what is then
    // left, PULSE the remainder.
    int x = rx + 15, rest = max0 (rw - 30);
    // The tab row gives up its height first on a short surface: it is 32 pixels high from ph = 111
    // upward and shrinks to zero at 79.
    const int tabHeight = juce::jmin (32, max0 (ph - 79));
    for (int i = 0; i < 4; ++i)
    {
        // Dividing what is left by the tabs still to come shares out the rounding. A strip of 457
        // pixels gives 114, 114, 114 and 115, and the last tab takes the remainder, so the strip
        // is filled exactly.
        const int slice = i == 0 ? rest / 4 : i == 3 ? rest : juce::jmin (rest, rest / (4 - i));
        // x moves on by the whole slice, while the tab is drawn 3 pixels in at each side, which
        // makes the gaps between neighbours.
        showTab (asterismTabs[(size_t) i], { x + 3, 151, slice - 6, tabHeight }, asterismView == i);
        x += slice;
        rest -= slice;
    }

    // The seed editor and its two buttons are also placed by the DRUMS sound view, so each of the
    // two pages has to set their bounds itself.
    showButton (replaySeedButton, { rx + 168, H - 53, 125, 28 });
    showButton (newSeedButton, { rx + 305, H - 53, rw - 325, 28 });
    place (seedEditor, { rx + 74, H - 53, 80, 28 });

    // The area below the tabs, from y = 189 to H - 64, which leaves 11 pixels above the seed row
    // at H - 53.
    const int K = rx + 12, c = max0 (rw - 24), b = max0 (ph - 173);
    // The order is the order on screen, four dials to a row. "orbAttack", "orbRelease" and
    // "orbReverb" are shared with other views, which place the same dials elsewhere.
    static const char* const voiceDials[8] { "orbAttack", "orbRelease", "brightness", "probability",
                                             "octave", "orbReverb", "sensitivity", "wallRepeat" };
    static const char* const swarmDials[8] { "balls", "gravity", "rotation", "bounce",
                                             "swarm", "swarmOrbit", "swarmPull", "swarmDrag" };
    switch (asterismView)
    {
        case 0:
        case 1:
        {
            // Both lists have eight ids, so VOICE and SWARM can share one loop of four columns and
            // two rows.
            const auto* ids = asterismView == 0 ? voiceDials : swarmDials;
            for (int k = 0; k < 8; ++k)
                showDial (ids[k], { K + (k % 4) * (c / 4), 189 + (k / 4) * (b / 2), c / 4, b / 2 });
            break;
        }
        case 2:
        {
            // The switch row takes at most 31 pixels and the dials get b - a. As a is never more
            // than b, their height cannot go below zero.
            const int a = juce::jmin (b, 31);
            showSwitch ("orbAdsr", { K, 189, juce::jmin (c, 110), a });
            int k = 0;
            for (auto* id : { "orbAttack", "orbDecay", "orbSustain", "orbHold", "orbRelease" })
            {
                showDial (id, { K + k * (c / 5), 189 + a, c / 5, b - a });
                ++k;
            }
            break;
        }
        case 3:
        {
            // The clock choice takes up to 60 pixels at the top and the strip up to 64 at the
            // bottom; the dials get the middle. With ph = 620, b = 447 and the dials are 447 - 60
            // - 64 = 323 high.
            const int p = juce::jmin (b, 60), s = juce::jmin (64, b - p);
            showChoice ("euclidClock", { K, 189, juce::jmin (c, 240), p });
            int k = 0;
            for (auto* id : { "euclidSteps", "euclidHits", "euclidRotate" })
            {
                showDial (id, { K + k * (c / 3), 189 + p, c / 3, b - p - s });
                ++k;
            }
            // No control goes here; the rectangle is kept in a field for code outside this method.
            // It is renewed only while this view is laid out, so in other views it holds the last
            // value.
            euclidArea = { rx + 18, 189 + b - s, max0 (rw - 36), max0 (s) };
            break;
        }
        default:
            break;
    }
}

// AMBIENCE and TONE + DYNAMICS divide the page width into columns, whereas the return and send
// views use fixed positions and do not stretch with the surface.
void OrvelSurface::layoutSpace (int pw, int ph)
{
    // One view shows, by precedence: LAYER SENDS, RETURN FX, TONE + DYNAMICS, AMBIENCE.
    const bool sends = spaceSendsView;
    const bool returns = ! sends && spaceReturnView;
    const bool tone = ! sends && ! returns && spaceToneView;
    const bool ambience = ! sends && ! returns && ! tone;

    showTab (ambienceTab, { 26, 80, 130, 28 }, ambience);
    showTab (toneTab, { 168, 80, 180, 28 }, tone);
    showTab (returnFxTab, { 360, 80, 140, 28 }, spaceReturnView);
    showTab (layerSendsTab, { 512, 80, 140, 28 }, spaceSendsView);

    const int a = max0 (ph - 54);
    if (ambience)
    {
        // Three columns of u pixels with 14 between them, so they start at 24, u + 38 and 2 * u +
        // 52. The dials use u - 16 of each.
        const int u = (pw - 28) / 3;
        grid ({ "delayTime", "delay", "feedback", "cutoff" }, { 24, 168, u - 16, a - 66 }, 2);
        grid ({ "reverb", "decay", "room", "damping", "modulation", "predelay" }, { u + 38, 168, u - 16, a - 66 }, 3);
        grid ({ "shimmer", "shimmerFeedback", "shimmerShift", "shimmerShift2", "voice2", "diffusion" },
              { 2 * u + 52, 168, u - 16, a - 86 }, 3);
        // The shimmer grid above is 20 pixels shorter than its neighbours to make room for this
        // switch. With ph = 620, a = 566: the grid ends at 168 + 480 = 648 and the switch starts
        // at 655.
        showSwitch ("dual", { 2 * u + 68, 72 + a + 17, 130, 26 });
    }
    else if (tone)
    {
        const int u = (pw - 28) / 2;
        // Five dials in three columns leave the last cell of the second row empty, in both halves.
        grid ({ "highpass", "lowpass", "lowDb", "midDb", "highDb" }, { 28, 168, u - 24, a - 65 }, 3);
        grid ({ "compression", "threshold", "ratio", "compAttack", "compRelease" }, { u + 46, 168, u - 24, a - 65 }, 3);
    }
    else if (returns)
    {
        int x = 28;
        for (auto* id : { "fxWidth", "fxDrive", "fxTremolo", "fxTremoloRate" })
        {
            showDial (id, { x, 171, 136, 123 });
            x += 136;
        }
    }
    else
    {
        place (layerChoice, { 30, 164, 260, 32 });
        // Per layer item: the reverb send, the delay, shimmer and space sends, the two filters.
        struct Layer { const char* sends[4]; const char* highPass; const char* lowPass; };
        // The row number is the layerChoice item id less one, so the rows and the items of that
        // choice must keep the same order. The last row, the return, has filters but no sends,
        // hence its null ids.
        static const Layer layersByItem[8] {
            { { "orbReverb", "asterDelaySend", "asterShimmerSend", "asterSpaceSend" }, "asterHP", "asterLP" },
            { { "padSend", "padDelaySend", "padShimmerSend", "padSpaceSend" }, "padHP", "padLP" },
            { { "drumSend", "drumDelaySend", "drumShimmerSend", "drumSpaceSend" }, "drumHP", "drumLP" },
            { { "grainSend", "grainDelaySend", "grainShimmerSend", "grainSpaceSend" }, "grainHP", "grainLP" },
            { { "bassSend", "bassDelaySend", "bassShimmerSend", "bassSpaceSend" }, "bassHP", "bassLP" },
            { { "textureSend", "textureDelaySend", "textureShimmerSend", "textureSpaceSend" }, "textureHP", "textureLP" },
            { { "inputSend", "inputDelaySend", "inputShimmerSend", "inputSpaceSend" }, "inputHP", "inputLP" },
            { { nullptr, nullptr, nullptr, nullptr }, "returnHP", "returnLP" },
        };
        // getSelectedId() is 0 when nothing is selected; the limit turns that into the first row
        // instead of index -1.
        const auto& layer = layersByItem[juce::jlimit (1, 8, layerChoice.getSelectedId()) - 1];
        // Null entries are skipped because an id goes straight into a map lookup by string, which
        // cannot take a null pointer.
        for (int k = 0; k < 4; ++k)
            if (layer.sends[k] != nullptr)
                showDial (layer.sends[k], { 30 + 150 * k, 221, 150, 140 });
        // The filters keep the same two places for each layer: the four sends end at 30 + 4 * 150
        // = 630 and the filters start at 666, even when the sends are absent.
        showDial (layer.highPass, { 666, 221, 150, 140 });
        showDial (layer.lowPass, { 816, 221, 150, 140 });
    }
}

void OrvelSurface::layoutTape (int H, int lw, int rx, int rw, int ph)
{
    tapeDeck.setBounds (16, 72, lw, ph);
    // Two rows of three dials that stop above the switches. With ph = 620, r = 479 / 2 = 239, so
    // the dials end at 142 + 478 = 620 and the switches start at H - 52 = 648.
    const int c = max0 (rw - 32) / 3, r = max0 (ph - 141) / 2;
    int k = 0;
    for (auto* id : { "wow", "flutter", "hiss", "dropout", "crinkle", "saturation" })
    {
        showDial (id, { rx + 16 + (k % 3) * c, 142 + (k / 3) * r, c, r });
        ++k;
    }
    showSwitch ("tapeOn", { rx + 20, H - 52, 130, 28 });
    showSwitch ("bit8", { rx + 165, H - 52, 100, 28 });
}

void OrvelSurface::layoutLayers (int W, int ph)
{
    // Three columns of their own: chord pad, bass, atmosphere.
    const int q = (W - 56) / 4;
    // Pad and bass share the column width pc but not the row height: six pad dials need two rows
    // and eight bass dials need three within the same height. With ph = 620 that is 233 against
    // 155 pixels.
    const int pc = max0 (q - 20) / 3, pr = max0 (ph - 154) / 2, br = max0 (ph - 154) / 3;

    showChoice ("padType", { 32, 123, q - 32, 58 });
    showSwitch ("padOn", { q - 92, 84, 94, 28 });
    int k = 0;
    for (auto* id : { "padAttack", "padRelease", "padBrightness", "padDetune", "padOctave", "padVolume" })
    {
        showDial (id, { 26 + (k % 3) * pc, 206 + (k / 3) * pr, pc, pr });
        ++k;
    }

    showChoice ("bassMode", { q + 44, 123, (q - 38) / 2, 58 });
    // (W - 56) / 8 is half a column. With W = 1200, q = 286: the mode choice spans 330 to 454 and
    // this one starts at 143 + 286 + 31 = 460.
    showChoice ("bassVoice", { (W - 56) / 8 + q + 31, 123, (q - 38) / 2, 58 });
    // The counter is shared by the loops of this method, so it has to go back to zero before the
    // bass dials.
    k = 0;
    for (auto* id : { "bassTone", "bassRegister", "bassLevel", "bassAttack", "bassRelease", "bassGlide",
                      "bassChannel", "bassOctave" })
    {
        showDial (id, { q + 38 + (k % 3) * pc, 206 + (k / 3) * br, pc, br });
        ++k;
    }
    showButton (openMixerButton, { 2 * q - 87, 84, 99, 28 });

    // The atmosphere column takes the width left by the first two and ends at x0 + m = W - 30.
    // With W = 1200, x0 = 626 and m = 544.
    const int m = max0 (W - 84 - 2 * q), x0 = 2 * q + 54;
    // From here each height or width takes at most what its predecessors left, so small surfaces
    // give zeros, not negative sizes. With ph = 620: room = 538, eh = 30, ch = 56, and the three
    // dial rows get 452 / 3 = 150 each.
    const int room = max0 (ph - 82);
    const int eh = juce::jmin (30, room);
    const int e1 = juce::jmin (m, 84), e2 = juce::jmin (84, m - e1);
    const int t = m / 3;
    const int ch = juce::jmin (56, room - eh);
    const int dr = (room - eh - ch) / 3;
    const int w1 = juce::jmin (m, 126), w2 = juce::jmin (100, m - w1);
    const int switchHeight = juce::jmin (30, max0 (ph - 10));

    // The two switches are set from the right edge of the column inward: first this one in w1,
    // then "textureBOn" in w2 to its left.
    showSwitch ("textureOn", { x0 + m - w1 + 2, 82, max0 (w1 - 4), switchHeight });
    showSwitch ("textureBOn", { x0 + m - w1 - w2 + 2, 82, juce::jmax (w2, 4) - 4, switchHeight });
    showTab (atmosphereEditA, { x0 + 2, 121, max0 (e1 - 4), eh }, atmosphereEditLayer == 0);
    showTab (atmosphereEditB, { x0 + e1 + 2, 121, juce::jmax (e2, 4) - 4, eh }, atmosphereEditLayer == 1);
    // Takes the width left after both tabs and a gap of 52 pixels: for m = 544 that is 544 - 168 -
    // 52 = 324. It is placed for either edit layer.
    place (textureBlendSlider, { x0 + e1 + e2 + 52, 121, max0 (m - e1 - e2 - 52), eh });

    // The edit layer decides which set of ids is placed. The other layer's controls stay hidden
    // but keep their values.
    const bool b = atmosphereEditLayer == 1;
    showChoice (b ? "textureTypeB" : "textureType", { x0, 121 + eh, max0 (m - t - 12), ch });
    showChoice (b ? "evolveTextureRateB" : "evolveTextureRateA", { x0 + m - t, 121 + eh, t, ch });
    // Both lists must keep the same order, so that a dial's counterpart for the other layer
    // appears in the same cell. "textureVolume" is first in both: it is one dial, common to the
    // two layers.
    static const char* const dialsA[9] { "textureVolume", "textureTrimA", "textureTone", "textureDensity", "textureMotion",
                                         "noise", "noiseColor", "noisePulse", "noiseWidth" };
    static const char* const dialsB[9] { "textureVolume", "textureTrimB", "textureToneB", "textureDensityB", "textureMotionB",
                                         "noiseB", "noiseColorB", "noisePulseB", "noiseWidthB" };
    for (k = 0; k < 9; ++k)
        showDial ((b ? dialsB : dialsA)[k], { x0 + (k % 3) * t, 121 + eh + ch + (k / 3) * dr, t, dr });
}
