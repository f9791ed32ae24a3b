// The surface's layout of the SOUND, ASTERISM, SPACE, TAPE and LAYERS pages: rectangles worked
// out by hand from the page formulas; for every page, the views each shows and the fit at the
// sizes the editor gives.
#include "SurfaceLayoutScene.h"

#include <functional>

namespace
{
using surface_layout::LayoutScene;
using surface_layout::Rect;

// The visible controls among the surface's children (the tooltip window aside).
std::vector<juce::Component*> shownControls (OrvelSurface& surface)
{
    // Looks at the surface's direct children only and keeps their order, so a caller comparing two
    // lists has to allow for it. isVisible() reads the control's own flag, which is enough here
    // because the surface is the shared parent. The tooltip window is left out since it is a child
    // that belongs to no page.
    std::vector<juce::Component*> shown;
    for (auto* child : surface.getChildren())
        if (child->isVisible() && child != &surface.tooltipWindow)
            shown.push_back (child);
    return shown;
}

// Numbers of visible controls by kind. The pageViews rows fill it in the order dials, choices,
// switches, so reordering the fields would silently change what every row means.
struct Counts { int dials = 0, choices = 0, switches = 0; };

// Walks the surface's three id maps instead of its children, so canvases, view tabs and plain
// buttons held as separate members are not counted.
Counts shownCounts (OrvelSurface& surface)
{
    Counts counts;
    for (auto& [id, c] : surface.dials)
        counts.dials += c->isVisible() ? 1 : 0;
    for (auto& [id, c] : surface.choices)
        counts.choices += c->isVisible() ? 1 : 0;
    for (auto& [id, c] : surface.switches)
        counts.switches += c->isVisible() ? 1 : 0;
    return counts;
}

// Every page of this file with each of its views.
struct PageView
{
    // Used only to say in a failure message which view was being laid out.
    const char* name;
    int page;
    // Picks the view by changing fields on the surface. It may be left empty ({}), as for TAPE or
    // MIXER, where the page number alone is enough.
    std::function<void (OrvelSurface&)> setUp;
    // Totals include the header's one dial and three choices. TAPE's { 7, 3, 2 } therefore means
    // six dials of its own plus tempo, no choices beyond the header's three, and the two switches
    // tapeOn and bit8.
    Counts shown;  // in the application
};

// Every view also shows the header's tempo dial and its KEY, SCALE and CHORD JOURNEY choices.
const PageView pageViews[] {
    { "SOUND GRAINS", 0, [] (OrvelSurface& s) { s.soundView = 0; }, { 7, 5, 3 } },
    { "SOUND MOVEMENT", 0, [] (OrvelSurface& s) { s.soundView = 1; }, { 7, 5, 3 } },
    { "SOUND SHAPING", 0, [] (OrvelSurface& s) { s.soundView = 2; }, { 7, 5, 3 } },
    { "SOUND browser", 0, [] (OrvelSurface& s) { s.waveformBrowserOpen = true; }, { 7, 5, 3 } },
    { "ASTERISM VOICE", 1, [] (OrvelSurface& s) { s.asterismView = 0; }, { 9, 6, 1 } },
    { "ASTERISM SWARM", 1, [] (OrvelSurface& s) { s.asterismView = 1; }, { 9, 6, 1 } },
    { "ASTERISM ADSR", 1, [] (OrvelSurface& s) { s.asterismView = 2; }, { 6, 6, 2 } },
    { "ASTERISM PULSE", 1, [] (OrvelSurface& s) { s.asterismView = 3; }, { 4, 7, 1 } },
    { "SPACE AMBIENCE", 2, {}, { 17, 3, 1 } },
    { "SPACE TONE", 2, [] (OrvelSurface& s) { s.spaceToneView = true; }, { 11, 3, 0 } },
    { "SPACE RETURN FX", 2, [] (OrvelSurface& s) { s.spaceReturnView = true; }, { 5, 3, 0 } },
    { "SPACE LAYER SENDS", 2, [] (OrvelSurface& s) { s.spaceSendsView = true; }, { 7, 3, 0 } },
    { "SPACE LAYER SENDS FX Return", 2, [] (OrvelSurface& s)
        {
            // Item 8 is the FX return, which has no sends. The selection is made without a
            // notification, so it acts as plain state for the layout and does not run the
            // chooser's change callback.
            s.spaceSendsView = true;
            s.layerChoice.setSelectedId (8, juce::dontSendNotification);
        }, { 3, 3, 0 } },
    { "TAPE", 3, {}, { 7, 3, 2 } },
    { "LAYERS A", 5, [] (OrvelSurface& s) { s.atmosphereEditLayer = 0; }, { 24, 8, 3 } },
    { "LAYERS B", 5, [] (OrvelSurface& s) { s.atmosphereEditLayer = 1; }, { 24, 8, 3 } },
    { "MIXER", 6, {}, { 1, 3, 0 } },
    { "MOD LFO 1-3", 7, [] (OrvelSurface& s) { s.modView = 0; }, { 10, 12, 3 } },
    { "MOD LFO 4-6", 7, [] (OrvelSurface& s) { s.modView = 1; }, { 10, 12, 3 } },
    { "MOD MATRIX", 7, [] (OrvelSurface& s) { s.modView = 2; }, { 7, 15, 6 } },
    { "PHRASE", 8, {}, { 2, 3, 2 } },
    { "DRUMS SOUND", 9, [] (OrvelSurface& s) { s.drumsView = 0; }, { 23, 4, 1 } },
    { "DRUMS STEPS", 9, [] (OrvelSurface& s) { s.drumsView = 1; }, { 3, 4, 2 } },
    { "EVOLVE CLOCKS", 10, [] (OrvelSurface& s) { s.evolveView = 0; }, { 4, 9, 2 } },
    { "EVOLVE TRANSITIONS", 10, [] (OrvelSurface& s) { s.evolveView = 1; }, { 5, 4, 2 } },
    { "EVOLVE LAYER FOLLOW", 10, [] (OrvelSurface& s) { s.evolveView = 2; }, { 1, 10, 1 } },
};

// The surface sizes the editor gives at 1260 x 800 and at 760 x 600: ASTERISM gets the
// viewport's width, every other page at least 1140 x 524.
Rect editorSurface (int editorWidth, int page)
{
    // The wide editor gives every page the same surface, so page matters only for the narrow one.
    // Any width other than 1260 is treated as 760: page 1 then gets 760 x 424 and the others 1140
    // x 524.
    if (editorWidth == 1260)
        return { 0, 0, 1260, 636 };
    return page == 1 ? Rect { 0, 0, 760, 424 } : Rect { 0, 0, 1140, 524 };
}
}

// Checks one full set of rectangles for the default view, then lays the same page out again for
// SHAPING and for the browser, checking only what changes.
TEST (SurfaceLayout, SoundPageAtTheSmallestSurface)
{
    // scene.at returns the surface it lays out. Later calls work on that same surface, so s stays
    // good for the whole test and shows the state after the latest call.
    LayoutScene scene;
    auto& s = scene.at (1140, 524, 0);

    // The dials stand in three columns 145 wide and two rows 141 high: columns at 675, 820 and
    // 965, rows at 149 and 290. The tabs step by 144, which is a width of 141 and a gap of 3.
    const std::pair<juce::Component*, Rect> expected[] {
        { &s.sampleCanvas, { 16, 72, 631, 289 } },
        { &scene.dial ("position"), { 675, 149, 145, 141 } },
        { &scene.dial ("size"), { 820, 149, 145, 141 } },
        { &scene.dial ("density"), { 965, 149, 145, 141 } },
        { &scene.dial ("scatter"), { 675, 290, 145, 141 } },
        { &scene.dial ("pitchScatter"), { 965, 290, 145, 141 } },
        { s.soundTabs[0].get(), { 677, 85, 141, 28 } },
        { s.soundTabs[1].get(), { 821, 85, 141, 28 } },
        { s.soundTabs[2].get(), { 965, 85, 141, 28 } },
        { &s.waveformsButton, { 32, 418, 119, 32 } },
        { &s.importAudioButton, { 159, 418, 119, 32 } },
        { &s.saveWavButton, { 286, 418, 106, 32 } },
        { &s.userBankButton, { 400, 418, 116, 32 } },
        { &s.zoomOutButton, { 557, 418, 30, 32 } },
        { &s.zoomInButton, { 595, 418, 30, 32 } },
        { &s.recordSourceButton, { 32, 462, 136, 32 } },
        { &scene.choice ("source"), { 180, 450, 170, 58 } },
        { &scene.button ("freeze"), { 366, 472, 100, 30 } },
        { &scene.button ("drone"), { 476, 472, 100, 30 } },
        { &scene.choice ("envelope"), { 681, 446, 210, 58 } },
        { &scene.button ("grainOn"), { 964, 472, 140, 30 } },
    };
    // Visibility is checked along with the bounds because a hidden component keeps the bounds it
    // last had, so a matching rectangle alone does not prove that the control is on the page.
    for (auto& [component, bounds] : expected)
    {
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();
        EXPECT_TRUE (component->isVisible()) << component->getName();
    }
    EXPECT_TRUE (s.soundTabs[0]->getToggleState());
    EXPECT_FALSE (s.soundTabs[1]->getToggleState());
    EXPECT_FALSE (s.userBankButton.getToggleState());
    EXPECT_FALSE (s.asterismCanvas.isVisible());
    EXPECT_FALSE (s.waveformBrowser.isVisible());

    // SHAPING: its own dials in the same cells, with MOTION ON.
    scene.at (1140, 524, 0, [] (OrvelSurface& v) { v.soundView = 2; });
    // Elastic takes the cell that position had in the first view. Reverse sits in the middle of
    // the second row, at 675 + 145 = 820 and 149 + 141 = 290, a cell the first view's expected
    // list does not mention.
    EXPECT_EQ (scene.dial ("elastic").getBounds(), Rect (675, 149, 145, 141));
    EXPECT_EQ (scene.dial ("reverse").getBounds(), Rect (820, 290, 145, 141));
    EXPECT_TRUE (scene.button ("motionOn").isVisible());
    EXPECT_FALSE (scene.button ("grainOn").isVisible());
    EXPECT_FALSE (scene.dial ("position").isVisible());
    EXPECT_TRUE (s.soundTabs[2]->getToggleState());
    EXPECT_FALSE (s.soundTabs[0]->getToggleState());

    // The waveform browser takes the canvas's place; zoom goes, USER BANK lights.
    scene.at (1140, 524, 0, [] (OrvelSurface& v) { v.waveformBrowserOpen = true; });
    // Canvas and browser share one rectangle, so exactly one of them may be visible at a time.
    EXPECT_FALSE (s.sampleCanvas.isVisible());
    EXPECT_TRUE (s.waveformBrowser.isVisible());
    EXPECT_EQ (s.waveformBrowser.getBounds(), Rect (16, 72, 631, 289));
    EXPECT_FALSE (s.zoomInButton.isVisible());
    EXPECT_FALSE (s.zoomOutButton.isVisible());
    EXPECT_TRUE (s.userBankButton.getToggleState());
}

// Covers the field beside the right panel in three of the four views, then the point where the
// field can shrink no further.
TEST (SurfaceLayout, AsterismPageGivesTheFieldItsShare)
{
    LayoutScene scene;
    auto& s = scene.at (1140, 524, 1);
    // lw 498, rx 530, rw 594; the view area starts at (542, 189), 570 x 271.
    const std::pair<juce::Component*, Rect> expected[] {
        { &s.asterismCanvas, { 16, 72, 498, 444 } },
        { &scene.button ("orbOn"), { 388, 140, 105, 28 } },
        { &scene.choice ("instrument"), { 545, 86, 184, 57 } },
        { &scene.choice ("shape"), { 739, 86, 184, 57 } },
        { &scene.choice ("rhythm"), { 933, 86, 184, 57 } },
        { &s.asterismTabs[0], { 548, 151, 135, 32 } },
        { &s.asterismTabs[1], { 689, 151, 135, 32 } },
        { &s.asterismTabs[2], { 830, 151, 135, 32 } },
        { &s.asterismTabs[3], { 971, 151, 135, 32 } },
        { &s.seedEditor, { 604, 471, 80, 28 } },
        { &s.replaySeedButton, { 698, 471, 125, 28 } },
        { &s.newSeedButton, { 835, 471, 269, 28 } },
        { &scene.dial ("orbAttack"), { 542, 189, 142, 135 } },
        { &scene.dial ("wallRepeat"), { 968, 324, 142, 135 } },
    };
    // The first view's dials fill the view area four across and two down: 570 / 4 = 142 and 271 /
    // 2 = 135, both rounded down. The last cell therefore starts at 542 + 3 * 142 = 968 and 189 +
    // 135 = 324.
    for (auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // The orbAdsr switch takes the top 31 of the view area, so the dials start at 189 + 31 = 220
    // and get 271 - 31 = 240 in height. Five columns of 570 / 5 = 114 put orbRelease, in the last
    // one, at 542 + 4 * 114 = 998.
    scene.at (1140, 524, 1, [] (OrvelSurface& v) { v.asterismView = 2; });
    EXPECT_EQ (scene.button ("orbAdsr").getBounds(), Rect (542, 189, 110, 31));
    EXPECT_EQ (scene.dial ("orbAttack").getBounds(), Rect (542, 220, 114, 240));
    EXPECT_EQ (scene.dial ("orbRelease").getBounds(), Rect (998, 220, 114, 240));
    EXPECT_TRUE (s.asterismTabs[2].getToggleState());

    // Three bands share the 271 of height: 60 for the clock choice, 147 for the dials and 64 for
    // euclidArea, which ends at 460 like the view area itself. The dials are 570 / 3 = 190 wide,
    // so euclidHits in the second column starts at 732. euclidArea is a plain rectangle, inset by
    // 6 on both sides.
    scene.at (1140, 524, 1, [] (OrvelSurface& v) { v.asterismView = 3; });
    EXPECT_EQ (scene.choice ("euclidClock").getBounds(), Rect (542, 189, 240, 60));
    EXPECT_EQ (scene.dial ("euclidHits").getBounds(), Rect (732, 249, 190, 147));
    EXPECT_EQ (s.euclidArea, Rect (548, 396, 558, 64));

    // The narrowest field: lw holds at 190 and the right panel keeps 362.
    scene.at (600, 400, 1, [] (OrvelSurface& v) { v.asterismView = 0; });
    // Across 600: margin 16, field 190, gap 16, panel 362, margin 16. The new seed button absorbs
    // the lost width. It ends 20 before the panel's right edge at both sizes, 1104 of 1124 and 564
    // of 584, and so shrinks from 269 to 37.
    EXPECT_EQ (s.asterismCanvas.getBounds(), Rect (16, 72, 190, 320));
    EXPECT_EQ (scene.choice ("instrument").getBounds(), Rect (237, 86, 107, 57));
    EXPECT_EQ (s.newSeedButton.getBounds(), Rect (527, 347, 37, 28));
}

// The three view flags are independent and may be set together. The test fixes which view then
// wins, and separately which tabs light up, since the two do not always agree.
TEST (SurfaceLayout, SpaceViewsByFlagPrecedence)
{
    LayoutScene scene;
    auto& s = scene.at (1140, 524, 2);
    // The left group is a grid of 172 x 162 cells, which puts cutoff one column and one row on
    // from delayTime: 24 + 172 = 196 and 168 + 162 = 330. Reverb starts a second group with cells
    // 114 wide.
    EXPECT_EQ (scene.dial ("delayTime").getBounds(), Rect (24, 168, 172, 162));
    EXPECT_EQ (scene.dial ("cutoff").getBounds(), Rect (196, 330, 172, 162));
    EXPECT_EQ (scene.dial ("reverb").getBounds(), Rect (398, 168, 114, 162));
    EXPECT_EQ (scene.dial ("diffusion").getBounds(), Rect (1000, 320, 114, 152));
    EXPECT_EQ (scene.button ("dual").getBounds(), Rect (788, 479, 130, 26));
    EXPECT_TRUE (s.ambienceTab.getToggleState());

    // The first three flags go in, and the last four are the tab states expected out. shownDial
    // names a dial that belongs to the view that should win.
    struct Case { const char* what; bool tone, returns, sends; const char* shownDial; bool ambience, toneOn, returnOn, sendsOn; };
    // Sends beat return, return beats tone, and ambience shows when no flag is set. The tabs
    // follow a looser rule: with return and sends both set, both tabs light although only the
    // sends view is shown, while the tone tab lights only if neither of the others is set.
    const Case cases[] {
        { "tone", true, false, false, "compression", false, true, false, false },
        { "return and sends: sends win", false, true, true, "orbReverb", false, false, true, true },
        { "tone and return: return wins", true, true, false, "fxWidth", false, false, true, false },
        { "all three", true, true, true, "asterHP", false, false, true, true },
    };
    for (auto& c : cases)
    {
        // Each case writes all three flags, false ones included, so its outcome does not depend on
        // the case before it.
        scene.at (1140, 524, 2, [&] (OrvelSurface& v)
        {
            v.spaceToneView = c.tone;
            v.spaceReturnView = c.returns;
            v.spaceSendsView = c.sends;
        });
        EXPECT_TRUE (scene.dial (c.shownDial).isVisible()) << c.what;
        EXPECT_FALSE (scene.dial ("delayTime").isVisible()) << c.what;
        EXPECT_EQ (s.ambienceTab.getToggleState(), c.ambience) << c.what;
        EXPECT_EQ (s.toneTab.getToggleState(), c.toneOn) << c.what;
        EXPECT_EQ (s.returnFxTab.getToggleState(), c.returnOn) << c.what;
        EXPECT_EQ (s.layerSendsTab.getToggleState(), c.sendsOn) << c.what;
        EXPECT_EQ (s.layerChoice.isVisible(), c.sends) << c.what;
    }
    // The surface still holds the last case, with all three flags set. The tone view's dial must
    // stay hidden there even though its own flag is true.
    EXPECT_EQ (scene.dial ("compression").isVisible(), false);

    scene.at (1140, 524, 2, [] (OrvelSurface& v) { v.spaceToneView = true; });
    EXPECT_EQ (scene.dial ("compression").getBounds(), Rect (586, 168, 172, 162));
    scene.at (1140, 524, 2, [] (OrvelSurface& v) { v.spaceReturnView = true; });
    EXPECT_EQ (scene.dial ("fxTremoloRate").getBounds(), Rect (436, 171, 136, 123));

    // LAYER SENDS: the chosen layer's four sends and two filters; the FX return has filters only.
    scene.at (1140, 524, 2, [] (OrvelSurface& v) { v.spaceSendsView = true; });
    // Cells are 150 wide, so the fourth send starts at 30 + 3 * 150 = 480. The two filters form a
    // separate pair at 666 and 816.
    EXPECT_EQ (s.layerChoice.getBounds(), Rect (30, 164, 260, 32));
    EXPECT_EQ (scene.dial ("orbReverb").getBounds(), Rect (30, 221, 150, 140));
    EXPECT_EQ (scene.dial ("asterSpaceSend").getBounds(), Rect (480, 221, 150, 140));
    EXPECT_EQ (scene.dial ("asterLP").getBounds(), Rect (816, 221, 150, 140));

    scene.at (1140, 524, 2, [] (OrvelSurface& v)
    {
        v.spaceSendsView = true;
        v.layerChoice.setSelectedId (8, juce::dontSendNotification);
    });
    // The ids are gathered from the whole map, so a send dial left visible would fail the
    // comparison. The comparison also depends on order: the expected ids stand in the order in
    // which s.dials is walked.
    std::vector<juce::String> shown;
    for (auto& [id, dial] : s.dials)
        if (dial->isVisible())
            shown.push_back (id);
    // Besides the header's tempo.
    EXPECT_EQ (shown, (std::vector<juce::String> { "returnHP", "returnLP", "tempo" }));
    // The filter keeps the cell it has for a layer with sends, 666, and does not move left into
    // the space the missing sends leave.
    EXPECT_EQ (scene.dial ("returnHP").getBounds(), Rect (666, 221, 150, 140));

    // Item 5 is the bass layer. Its first send and its high-pass must land in the same cells as
    // those of the layers checked above.
    scene.at (1140, 524, 2, [] (OrvelSurface& v)
    {
        v.spaceSendsView = true;
        v.layerChoice.setSelectedId (5, juce::dontSendNotification);
    });
    EXPECT_EQ (scene.dial ("bassSend").getBounds(), Rect (30, 221, 150, 140));
    EXPECT_EQ (scene.dial ("bassHP").getBounds(), Rect (666, 221, 150, 140));
}

TEST (SurfaceLayout, TapeAndLayersPages)
{
    LayoutScene scene;
    auto& s = scene.at (1140, 524, 3);
    EXPECT_TRUE (s.tapeDeck.isVisible());
    EXPECT_FALSE (s.sampleCanvas.isVisible() || s.asterismCanvas.isVisible());
    EXPECT_EQ (s.tapeDeck.getBounds(), Rect (16, 72, 631, 444));
    // Three columns of 143 and two rows of 151 put saturation, in the last cell, at 679 + 2 * 143
    // = 965 and 142 + 151 = 293.
    EXPECT_EQ (scene.dial ("wow").getBounds(), Rect (679, 142, 143, 151));
    EXPECT_EQ (scene.dial ("saturation").getBounds(), Rect (965, 293, 143, 151));
    EXPECT_EQ (scene.button ("tapeOn").getBounds(), Rect (683, 472, 130, 28));
    EXPECT_EQ (scene.button ("bit8").getBounds(), Rect (828, 472, 100, 28));

    scene.at (1140, 524, 5);
    EXPECT_FALSE (s.tapeDeck.isVisible());
    // Each layer has its own dial grid, starting at y 206 for pad and bass and at 207 for texture.
    // Pad has rows of 145, so padVolume is at 206 + 145 = 351. Bass has rows of 96, so bassOctave
    // is at 206 + 2 * 96 = 398. Texture has 171 x 92 cells, so noiseWidth is at 596 + 2 * 171 =
    // 938 and 207 + 2 * 92 = 391.
    const std::pair<juce::Component*, Rect> expected[] {
        { &scene.choice ("padType"), { 32, 123, 239, 58 } },
        { &scene.button ("padOn"), { 179, 84, 94, 28 } },
        { &scene.dial ("padAttack"), { 26, 206, 83, 145 } },
        { &scene.dial ("padVolume"), { 192, 351, 83, 145 } },
        { &scene.choice ("bassMode"), { 315, 123, 116, 58 } },
        { &scene.choice ("bassVoice"), { 437, 123, 116, 58 } },
        { &scene.dial ("bassTone"), { 309, 206, 83, 96 } },
        { &scene.dial ("bassOctave"), { 392, 398, 83, 96 } },
        { &s.openMixerButton, { 455, 84, 99, 28 } },
        { &scene.button ("textureOn"), { 986, 82, 122, 30 } },
        { &scene.button ("textureBOn"), { 886, 82, 96, 30 } },
        { &s.atmosphereEditA, { 598, 121, 80, 30 } },
        { &s.atmosphereEditB, { 682, 121, 80, 30 } },
        { &s.textureBlendSlider, { 816, 121, 294, 30 } },
        { &scene.choice ("textureType"), { 596, 151, 331, 56 } },
        { &scene.choice ("evolveTextureRateA"), { 939, 151, 171, 56 } },
        { &scene.dial ("textureVolume"), { 596, 207, 171, 92 } },
        { &scene.dial ("noiseWidth"), { 938, 391, 171, 92 } },
    };
    for (auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();
    EXPECT_TRUE (s.atmosphereEditA.getToggleState());

    // Editing B swaps every texture control but the shared channel level.
    const char* const idsA[] { "textureType", "evolveTextureRateA", "textureTrimA", "textureTone", "textureDensity",
                               "textureMotion", "noise", "noiseColor", "noisePulse", "noiseWidth" };
    // Paired with idsA by position, so both lists need the same length and order. An id added to
    // one must be added to the other at the same index.
    const char* const idsB[] { "textureTypeB", "evolveTextureRateB", "textureTrimB", "textureToneB", "textureDensityB",
                               "textureMotionB", "noiseB", "noiseColorB", "noisePulseB", "noiseWidthB" };
    // Taken while layer A is being edited, before the next scene.at switches to B, so that B's
    // controls are compared with where A's really stood. The lists mix dials and choices, hence
    // the count() test that picks the right lookup for each id.
    std::vector<Rect> boundsA;
    for (auto* id : idsA)
        boundsA.push_back ((s.dials.count (id) ? scene.dial (id) : scene.choice (id)).getBounds());

    scene.at (1140, 524, 5, [] (OrvelSurface& v) { v.atmosphereEditLayer = 1; });
    for (size_t i = 0; i < std::size (idsA); ++i)
    {
        auto& a = s.dials.count (idsA[i]) ? scene.dial (idsA[i]) : scene.choice (idsA[i]);
        auto& b = s.dials.count (idsB[i]) ? scene.dial (idsB[i]) : scene.choice (idsB[i]);
        EXPECT_FALSE (a.isVisible()) << idsA[i];
        EXPECT_TRUE (b.isVisible()) << idsB[i];
        EXPECT_EQ (b.getBounds(), boundsA[i]) << idsB[i];
    }
    // textureVolume is in neither list. It serves both layers, so it must stay visible in the very
    // cell it had while A was edited.
    EXPECT_TRUE (scene.dial ("textureVolume").isVisible());
    EXPECT_EQ (scene.dial ("textureVolume").getBounds(), Rect (596, 207, 171, 92));
    EXPECT_TRUE (s.atmosphereEditB.getToggleState());
    EXPECT_FALSE (s.atmosphereEditA.getToggleState());
}

// Each view shows exactly its own controls, every id the layout names exists, and a page
// outside 0..10 places only the header.
TEST (SurfaceLayout, EachViewShowsItsControlsAndAnUnknownPageNone)
{
    LayoutScene scene;
    for (auto& view : pageViews)
    {
        // Counts are taken at 1260 x 636 for every page, because which controls a view shows is
        // checked here apart from whether they fit.
        auto& s = scene.at (1260, 636, view.page, view.setUp);
        const auto counts = shownCounts (s);
        EXPECT_EQ (counts.dials, view.shown.dials) << view.name;
        EXPECT_EQ (counts.choices, view.shown.choices) << view.name;
        EXPECT_EQ (counts.switches, view.shown.switches) << view.name;
    }

    // The first page number past each end of the valid range.
    for (int page : { 11, -1 })
    {
        auto& s = scene.at (1140, 524, page);
        const std::vector<juce::Component*> header { &scene.choice ("root"), &scene.choice ("scale"),
                                                     &scene.choice ("progression"), &scene.dial ("tempo"),
                                                     &s.harmonyButton };
        // Equal sizes plus every header control being found means the two lists hold the same
        // controls, whatever order the children come in.
        auto shown = shownControls (s);
        EXPECT_EQ (shown.size(), header.size()) << page;
        for (auto* control : header)
            EXPECT_NE (std::find (shown.begin(), shown.end(), control), shown.end()) << page << " " << control->getName();
    }
}

// At the surface sizes the editor gives, every shown control lies inside the surface and none
// overlaps another (the Asterism's ENABLED switch sits on the field by design).
TEST (SurfaceLayout, EveryViewFitsWithoutOverlapsAtTheEditorsSizes)
{
    LayoutScene scene;
    for (int editorWidth : { 1260, 760 })
        for (auto& view : pageViews)
        {
            // Starts at 0, 0, the same origin that child bounds are measured from, so contains()
            // can compare the two directly.
            const auto size = editorSurface (editorWidth, view.page);
            auto& s = scene.at (size.getWidth(), size.getHeight(), view.page, view.setUp);
            const auto shown = shownControls (s);
            const auto where = juce::String (view.name) + " in the " + juce::String (editorWidth) + " editor";
            for (size_t i = 0; i < shown.size(); ++i)
            {
                auto* a = shown[i];
                EXPECT_TRUE (size.contains (a->getBounds())) << where << ": " << a->getName() << " " << a->getBounds().toString();
                // An empty rectangle intersects nothing and would pass the overlap check below, so
                // a control squeezed to nothing has to be caught here.
                EXPECT_FALSE (a->getBounds().isEmpty()) << where << ": " << a->getName();
                // Starting at i + 1 visits each pair once and never compares a control with
                // itself. Edges that merely touch do not count as an overlap: a dial ending at 820
                // may sit beside one starting at 820.
                for (size_t j = i + 1; j < shown.size(); ++j)
                {
                    auto* b = shown[j];
                    // Child order decides which of the two comes first, so both orders are let
                    // through. Only this pair is exempt; the switch is still checked against every
                    // other control.
                    if ((a == &s.asterismCanvas && b == &scene.button ("orbOn")) || (b == &s.asterismCanvas && a == &scene.button ("orbOn")))
                        continue;
                    EXPECT_FALSE (a->getBounds().intersects (b->getBounds()))
                        << where << ": " << a->getName() << " " << a->getBounds().toString() << " and " << b->getName()
                        << " " << b->getBounds().toString();
                }
            }
        }
}

// However small the surface, no control gets a negative size.
TEST (SurfaceLayout, NoNegativeSizesOnTinySurfaces)
{
    LayoutScene scene;
    for (auto size : { Rect (0, 0, 1140, 524), Rect (0, 0, 600, 400), Rect (0, 0, 120, 60), Rect (0, 0, 0, 0) })
        for (auto& view : pageViews)
        {
            auto& s = scene.at (size.getWidth(), size.getHeight(), view.page, view.setUp);
            // Goes over all children, hidden ones and the tooltip window included, unlike the fit
            // test, which looks at shown controls only.
            for (auto* child : s.getChildren())
            {
                EXPECT_GE (child->getWidth(), 0) << view.name << " " << size.toString() << " " << child->getName();
                EXPECT_GE (child->getHeight(), 0) << view.name << " " << size.toString() << " " << child->getName();
            }
        }
}
