// The compact header row and the MIXER, MOD, PHRASE, DRUMS and EVOLVE pages: rectangles worked
// out by hand from the row and page formulas at the smallest surface (1140 x 524, page area
// 1108 x 444; lw 631, rx 663, rw 461) and at narrower rows.
#include "SurfaceLayoutScene.h"

namespace
{
using surface_layout::LayoutScene;
using surface_layout::Rect;

// One expected placement: a control and the rectangle that layout must give it, in the surface's
// own coordinates. The lists are written inline for expectPlaced, which checks position and
// visibility together.
struct Expected
{
    // Borrowed, not owned: it points at a control of the scene's surface, so the scene must
    // outlive the list.
    juce::Component* component;
    Rect bounds;
};

// Checks entries one at a time with non-fatal expectations, so a single run reports every
// misplaced control; `where` and the component name tell the views apart in the output.
void expectPlaced (std::initializer_list<Expected> expected, const juce::String& where)
{
    for (auto& [component, bounds] : expected)
    {
        EXPECT_EQ (component->getBounds(), bounds) << where << ": " << component->getName();
        // A hidden component keeps the bounds it last had, so matching bounds alone would also
        // pass for a control left over from another view.
        EXPECT_TRUE (component->isVisible()) << where << ": " << component->getName();
    }
}

// Reaches the slider inside a dial, because style and text box belong to the slider while the
// placement checks use the dial as a whole.
juce::Slider& sliderOf (LayoutScene& scene, const char* id) { return scene.surface->dials.at (id)->slider; }
}

TEST (SurfacePageLayout, HeaderRowAtWideAndNarrowSurfaces)
{
    // One scene serves the whole test: `s` refers to the surface that the later calls to scene.at
    // arrange again, so it stays usable and shows the newest layout.
    LayoutScene scene;
    auto& s = scene.at (1140, 524, OrvelSurface::sound);
    // The row runs from 16 to W - 16 with gaps of 8, and the progression takes what the fixed
    // slots leave: 1108 - 76 - 156 - 180 - 100 - 4 * 8 = 564. HARMONY is only 40 high but starts
    // at 23, so it ends at 63 like the 60 high slots that start at 3.
    expectPlaced ({ { &scene.choice ("root"), { 16, 3, 76, 60 } },
                    { &scene.choice ("scale"), { 100, 3, 156, 60 } },
                    { &scene.choice ("progression"), { 264, 3, 564, 60 } },
                    { &scene.dial ("tempo"), { 836, 3, 180, 60 } },
                    { &s.harmonyButton, { 1024, 23, 100, 40 } } }, "W 1140");
    // The area is stored apart from the progression's own bounds, since it must stay known while
    // that control is hidden.
    EXPECT_EQ (s.progressionArea, Rect (264, 3, 564, 60));
    EXPECT_FALSE (s.presetNameButton.isVisible() || s.variationButton.isVisible() || s.resampleButton.isVisible());

    // Below 900 the scale slot narrows to 132; tempo stays at W - 304.
    scene.at (800, 524, OrvelSurface::mixer);
    // The same sum at W 800: 768 - 76 - 132 - 180 - 100 - 32 = 248 for the progression, and the
    // tempo starts at 800 - 304 = 496.
    expectPlaced ({ { &scene.choice ("root"), { 16, 3, 76, 60 } },
                    { &scene.choice ("scale"), { 100, 3, 132, 60 } },
                    { &scene.choice ("progression"), { 240, 3, 248, 60 } },
                    { &scene.dial ("tempo"), { 496, 3, 180, 60 } },
                    { &s.harmonyButton, { 684, 23, 100, 40 } } }, "W 800");

    // Narrow rows: the left slots take what there is, the right ones and the rest get nothing.
    struct Narrow { int W; Rect root, scale, harmony, tempo, rest; };
    // Space is granted in the order root, scale, HARMONY, tempo, rest. A slot that gets nothing
    // has width 0 at the point where the space ran out and never a negative width, even at W 0,
    // where the row's right end lies left of its start.
    const Narrow narrow[] {
        // row 16..584: 568 = 76 + 8 + 132 + 8 + 100 + 8 + 180 + 8 + 48
        { 600, { 16, 3, 76, 60 }, { 100, 3, 132, 60 }, { 484, 23, 100, 40 }, { 296, 3, 180, 60 }, { 240, 3, 48, 60 } },
        // row 16..384: after the left slots 144 remain: HARMONY 100, a gap of 8, the tempo 36
        { 400, { 16, 3, 76, 60 }, { 100, 3, 132, 60 }, { 284, 23, 100, 40 }, { 240, 3, 36, 60 }, { 240, 3, 0, 60 } },
        // row 16..184: the scale gets 84 of its 132, nothing is left for the others
        { 200, { 16, 3, 76, 60 }, { 100, 3, 84, 60 }, { 184, 23, 0, 40 }, { 184, 3, 0, 60 }, { 184, 3, 0, 60 } },
        { 0, { 16, 3, 0, 60 }, { 16, 3, 0, 60 }, { 16, 23, 0, 40 }, { 16, 3, 0, 60 }, { 16, 3, 0, 60 } },
    };
    for (auto& row : narrow)
    {
        scene.at (row.W, 524, OrvelSurface::mixer);
        const auto where = "W " + juce::String (row.W);
        // Only bounds are compared here, not visibility, because several slots have no width at
        // these sizes.
        EXPECT_EQ (scene.choice ("root").getBounds(), row.root) << where;
        EXPECT_EQ (scene.choice ("scale").getBounds(), row.scale) << where;
        EXPECT_EQ (s.harmonyButton.getBounds(), row.harmony) << where;
        EXPECT_EQ (scene.dial ("tempo").getBounds(), row.tempo) << where;
        EXPECT_EQ (s.progressionArea, row.rest) << where;
    }
}

TEST (SurfacePageLayout, CustomPhraseHidesTheChordJourneyButKeepsItsSlot)
{
    LayoutScene scene;
    // The parameter is set before the scene is arranged, so the layout pass already sees the
    // custom phrase.
    testing_support::setPlain (scene.processor, "customPhrase", 1.0f);
    auto& s = scene.at (1140, 524, OrvelSurface::phrase);
    EXPECT_FALSE (scene.choice ("progression").isVisible());
    // The slot is the same 564 px as with the progression visible. The row therefore does not
    // shift when the mode changes, and the surface's painter has this area for its custom phrase
    // marker.
    EXPECT_EQ (s.progressionArea, Rect (264, 3, 564, 60));
    EXPECT_TRUE (scene.dial ("tempo").isVisible());

    testing_support::setPlain (scene.processor, "customPhrase", 0.0f);
    // Size and page are unchanged, but the scene is arranged again so that the checks read a
    // layout made after the parameter went back to 0.
    scene.at (1140, 524, OrvelSurface::phrase);
    EXPECT_TRUE (scene.choice ("progression").isVisible());
    EXPECT_EQ (scene.choice ("progression").getBounds(), Rect (264, 3, 564, 60));
}

TEST (SurfacePageLayout, MixerPage)
{
    LayoutScene scene;
    auto& s = scene.at (1140, 524, OrvelSurface::mixer);
    // Neighbours in the top row are 6 apart: 19 + 85 + 6 = 110, 110 + 59 + 6 = 175, and so on to
    // MIDI learn, which ends at 536. The morph slider follows after 11 px and ends at 1116. CLEAR
    // SOLOS is set from the right, ending at 1121, 3 px inside the page edge at 1124.
    expectPlaced ({ { &s.captureAButton, { 19, 76, 85, 34 } },
                    { &s.editSceneAButton, { 110, 76, 59, 34 } },
                    { &s.captureBButton, { 175, 76, 85, 34 } },
                    { &s.editSceneBButton, { 266, 76, 59, 34 } },
                    { &s.morphButton, { 331, 76, 92, 34 } },
                    { &s.midiLearnButton, { 429, 76, 107, 34 } },
                    { &s.sceneMorphSlider, { 547, 76, 569, 34 } },
                    { &s.clearSolosButton, { 995, 118, 126, 30 } },
                    { &s.recordStemsButton, { 19, 118, 109, 30 } },
                    { &s.exportTakeButton, { 134, 118, 109, 30 } },
                    { &s.clearTakeButton, { 249, 118, 109, 30 } } }, "MIXER");

    // Left to right by the channel names the strips were built with.
    const char* const order[8] { "GRAINS", "ASTERISM", "PAD", "BASS", "DRUMS", "ATMOSPHERE", "INPUT", "FX RETURN" };
    // The x position comes first in each pair so that sorting the pairs yields the order on
    // screen, whatever order the surface stores its strips in.
    std::vector<std::pair<int, juce::String>> strips;
    for (auto& strip : s.channelStrips)
    {
        EXPECT_TRUE (strip->isVisible());
        EXPECT_EQ (strip->getY(), 152);
        EXPECT_EQ (strip->getWidth(), 131);
        // 152 + 364 = 516, the bottom of the page area (72 + 444).
        EXPECT_EQ (strip->getHeight(), 364);
        strips.emplace_back (strip->getX(), strip->name);
    }
    std::sort (strips.begin(), strips.end());
    for (int k = 0; k < 8; ++k)
    {
        // Strips of 131 with gaps of 8 give the step of 139. The last one starts at 16 + 7 * 139 =
        // 989 and ends at 1120, so rounding leaves 4 px free before the page edge.
        EXPECT_EQ (strips[(size_t) k].first, 16 + k * 139) << k;
        EXPECT_EQ (strips[(size_t) k].second, order[k]) << k;
    }
}

TEST (SurfacePageLayout, ModViews)
{
    LayoutScene scene;
    auto& s = scene.at (1140, 524, OrvelSurface::mod);
    // The three LFO cards repeat one arrangement 373 px apart, which is why a few controls of the
    // second and third are enough: the shape goes from 33 to 406, the rate from 30 to 30 + 2 * 373
    // = 776. The restart button starts at 245 so that it ends at 282, level with the clock choice
    // beside it.
    expectPlaced ({ { &s.modTabs[0], { 18, 72, 236, 36 } },
                    { &s.modTabs[1], { 258, 72, 236, 36 } },
                    { &s.modTabs[2], { 498, 72, 236, 36 } },
                    { &scene.choice ("lfo1Shape"), { 33, 162, 160, 60 } },
                    { &scene.choice ("lfo1Target"), { 199, 162, 161, 60 } },
                    { &scene.choice ("lfoClock0_0"), { 33, 222, 160, 60 } },
                    { &scene.button ("lfoRestart0_0"), { 199, 245, 161, 37 } },
                    { &scene.dial ("lfo1Rate"), { 30, 282, 166, 110 } },
                    { &scene.dial ("lfo1Depth"), { 196, 282, 166, 110 } },
                    { &scene.dial ("lfoPhase0_0"), { 30, 392, 333, 58 } },
                    { &scene.choice ("lfo2Shape"), { 406, 162, 160, 60 } },
                    { &scene.dial ("lfo3Rate"), { 776, 282, 166, 110 } } }, "LFO 1 / 2 / 3");
    EXPECT_TRUE (s.modTabs[0].getToggleState());
    // A control of the second view must be hidden as well as unplaced, because both LFO views use
    // the same rectangles.
    EXPECT_FALSE (scene.choice ("lfo4Shape").isVisible());

    // The lambda selects the view for this pass. LFO 4 takes exactly the place LFO 1 had. The ids
    // count differently: lfo4Shape counts from one, lfoPhase5_0 from zero, so the latter belongs
    // to LFO 6 in the third column.
    scene.at (1140, 524, OrvelSurface::mod, [] (OrvelSurface& v) { v.modView = 1; });
    expectPlaced ({ { &scene.choice ("lfo4Shape"), { 33, 162, 160, 60 } },
                    { &scene.dial ("lfoPhase5_0"), { 776, 392, 333, 58 } } }, "LFO 4 / 5 / 6");
    EXPECT_FALSE (scene.choice ("lfo1Shape").isVisible());
    EXPECT_TRUE (s.modTabs[1].getToggleState());
    EXPECT_FALSE (s.modTabs[0].getToggleState());

    scene.at (1140, 524, OrvelSurface::mod, [] (OrvelSurface& v) { v.modView = 2; });
    // Six routes stand in three columns 373 apart and two rows 204 apart, filled row by row. Route
    // 3 starts the second row (124 + 204 = 328), and route 5 is the third card there: x 28 + 2 *
    // 373 = 774, y 156 + 204 = 360.
    expectPlaced ({ { &scene.button ("response0_3"), { 305, 124, 60, 32 } },
                    { &scene.choice ("response0_0"), { 28, 156, 163, 56 } },
                    { &scene.choice ("response0_1"), { 201, 156, 164, 56 } },
                    { &scene.dial ("response0_2"), { 28, 212, 337, 52 } },
                    { &scene.button ("response3_3"), { 305, 328, 60, 32 } },
                    { &scene.dial ("response3_2"), { 28, 416, 337, 52 } },
                    { &scene.choice ("response5_0"), { 774, 360, 163, 56 } } }, "MOD MATRIX");
    EXPECT_TRUE (s.modTabs[2].getToggleState());
    EXPECT_FALSE (scene.dial ("lfo1Rate").isVisible());
}

TEST (SurfacePageLayout, PhrasePage)
{
    LayoutScene scene;
    auto& s = scene.at (1140, 524, OrvelSurface::phrase);
    // The buttons adjoin without gaps (16 + 154 = 170, 170 + 142 = 312), and the dial's bottom at
    // 72 + 79 = 151 is where the first chord row begins. The dice button is set from the right and
    // ends at 1124.
    expectPlaced ({ { &s.phraseDiceButton, { 1004, 72, 120, 34 } },
                    { &scene.button ("customPhrase"), { 16, 72, 154, 34 } },
                    { &scene.button ("bassPattern"), { 170, 72, 142, 34 } },
                    { &scene.dial ("phraseLength"), { 312, 72, 100, 79 } } }, "PHRASE");

    // Columns 124 apart from 128, cells 118 wide; chord rows from 151, queue at 296, bass rows at
    // 390 and 430.
    const int rows[6] { 151, 187, 223, 259, 390, 430 };
    for (int step = 0; step < 8; ++step)
    {
        for (int field = 0; field < 6; ++field)
        {
            auto& cell = s.phraseCells[(size_t) step][(size_t) field];
            // At step 7 the cell starts at 128 + 868 = 996 and ends at 1114, still inside the
            // page.
            EXPECT_EQ (cell.getBounds(), Rect (128 + 124 * step, rows[field], 118, 32)) << step << "/" << field;
            EXPECT_TRUE (cell.isVisible());
        }
        EXPECT_EQ (s.queueButtons[(size_t) step].getBounds(), Rect (128 + 124 * step, 296, 118, 28)) << step;
    }
}

TEST (SurfacePageLayout, DrumsViews)
{
    LayoutScene scene;
    auto& s = scene.at (1140, 524, OrvelSurface::drums);
    // DRUM SOUND: voice columns of 149, 150, 150 and 150 from x 32, dials 81 high from 264.
    expectPlaced ({ { &s.drumSoundTab, { 18, 72, 196, 36 } },
                    { &s.drumStepsTab, { 218, 72, 196, 36 } },
                    { &scene.dial ("kickLevel"), { 32, 264, 149, 81 } },
                    { &scene.dial ("kickRing"), { 32, 426, 149, 81 } },
                    { &scene.dial ("lowTomTune"), { 181, 345, 150, 81 } },
                    { &scene.dial ("highTomRing"), { 481, 426, 150, 81 } },
                    { &scene.choice ("drumKit"), { 681, 133, 301, 57 } },
                    { &scene.button ("drumsOn"), { 994, 154, 111, 32 } },
                    { &scene.dial ("drumDensity"), { 677, 203, 108, 85 } },
                    { &scene.dial ("drumDecay"), { 1001, 203, 108, 85 } },
                    { &scene.dial ("drumSend"), { 785, 373, 108, 85 } },
                    { &s.seedEditor, { 737, 471, 80, 28 } },
                    { &s.replaySeedButton, { 831, 471, 125, 28 } },
                    { &s.newSeedButton, { 968, 471, 136, 28 } } }, "DRUM SOUND");
    EXPECT_TRUE (s.drumSoundTab.getToggleState());
    EXPECT_FALSE (s.drumStepsTab.getToggleState());
    EXPECT_FALSE (s.drumStepSwitches[0][0]->isVisible());

    scene.at (1140, 524, OrvelSurface::drums, [] (OrvelSurface& v) { v.drumsView = 1; });
    // Kit and on switch are shared by both drum views and move between them, so each list states
    // their places anew. The bar runs from 32 to 1108; swing, for example, ends at 745 and
    // variation starts 16 px later.
    expectPlaced ({ { &scene.button ("drumSequencer"), { 32, 126, 146, 44 } },
                    { &scene.button ("drumsOn"), { 178, 126, 130, 44 } },
                    { &scene.choice ("drumKit"), { 308, 126, 210, 64 } },
                    { &s.clearGridButton, { 988, 126, 120, 44 } },
                    { &scene.dial ("drumSwing"), { 526, 126, 219, 64 } },
                    { &scene.dial ("drumVariation"), { 761, 126, 219, 64 } } }, "STEP SEQUENCER");
    EXPECT_TRUE (s.drumStepsTab.getToggleState());
    EXPECT_FALSE (scene.dial ("kickLevel").isVisible());

    // 16 cells over 984 px from x 124, rows 58 apart; each switch 3 px in from its cell's sides.
    const int rowTops[4] { 225, 283, 341, 399 };
    for (size_t lane = 0; lane < 4; ++lane)
    {
        // Holds the right edge of the previous cell, not of its switch, and begins at the grid's
        // left edge in each lane.
        int right = 124;
        for (size_t step = 0; step < 16; ++step)
        {
            const auto bounds = s.drumStepSwitches[lane][step]->getBounds();
            EXPECT_TRUE (s.drumStepSwitches[lane][step]->isVisible());
            EXPECT_EQ (bounds.getY(), rowTops[lane]) << lane;
            EXPECT_EQ (bounds.getHeight(), 48);
            // 984 / 16 = 61.5, so cells are 61 or 62 wide, and the switch is 6 less.
            EXPECT_TRUE (bounds.getWidth() == 55 || bounds.getWidth() == 56) << bounds.getWidth();
            // Starting each cell where the last one ended proves that the cells tile the lane
            // without gap or overlap, whichever of them got the extra pixel.
            EXPECT_EQ (bounds.getX(), right + 3) << lane << "/" << step;
            right = bounds.getRight() + 3;
        }
        EXPECT_EQ (right, 1108);
    }
    // Fixes where the rounding falls: the first cell runs from 124 to 185, 61 wide, which leaves
    // 55 for the switch.
    EXPECT_EQ (s.drumStepSwitches[0][0]->getBounds(), Rect (127, 225, 55, 48));
}

// Swing and variation are bars with the value box on the right in the sequencer and knobs with
// the box below among the sound's dials, restyled on every change of view.
TEST (SurfacePageLayout, DrumsRestylesSwingAndVariationWithTheView)
{
    LayoutScene scene;
    // Two rounds in the order 1, 0, 1, 0 cover the change in both directions more than once, so a
    // style applied only the first time would fail.
    for (int round = 0; round < 2; ++round)
        for (int view : { 1, 0 })
        {
            scene.at (1140, 524, OrvelSurface::drums, [view] (OrvelSurface& v) { v.drumsView = view; });
            for (auto* id : { "drumSwing", "drumVariation" })
            {
                auto& slider = sliderOf (scene, id);
                const auto where = juce::String (id) + " in view " + juce::String (view);
                if (view == 1)
                {
                    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal) << where;
                    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxRight) << where;
                    EXPECT_EQ (slider.getTextBoxWidth(), 64) << where;
                    EXPECT_EQ (slider.getTextBoxHeight(), 30) << where;
                }
                else
                {
                    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << where;
                    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow) << where;
                    EXPECT_EQ (slider.getTextBoxWidth(), 84) << where;
                    EXPECT_EQ (slider.getTextBoxHeight(), 21) << where;
                }
                // In JUCE the call that places the text box also sets whether it is read-only, so
                // each restyle could take away typing a value.
                EXPECT_TRUE (slider.isTextBoxEditable()) << where;
            }
        }
}

TEST (SurfacePageLayout, EvolveViews)
{
    LayoutScene scene;
    auto& s = scene.at (1140, 524, OrvelSurface::evolve);
    // The page's right column is divided in three here: tabs 4 px apart, choices 144 apart from
    // 680 and dials of 144 from 677. The last tab is a pixel wider, taking up the rounding so that
    // the row ends at 1108.
    expectPlaced ({ { &s.evolveTabs[0], { 679, 82, 140, 40 } },
                    { &s.evolveTabs[1], { 823, 82, 140, 40 } },
                    { &s.evolveTabs[2], { 967, 82, 141, 40 } },
                    { &scene.button ("evolveOn"), { 679, 125, 141, 36 } },
                    { &scene.button ("evolveAnswer"), { 824, 125, 136, 36 } },
                    { &scene.choice ("evolveRate"), { 680, 164, 138, 60 } },
                    { &scene.choice ("evolveGrainWalls"), { 680, 224, 138, 60 } },
                    { &scene.choice ("evolvePadRate"), { 824, 164, 138, 60 } },
                    { &scene.choice ("evolveBassWalls"), { 968, 224, 139, 60 } },
                    { &scene.dial ("evolveGrains"), { 677, 296, 144, 182 } },
                    { &scene.dial ("evolveResponse"), { 965, 296, 144, 182 } } }, "CLOCKS");
    EXPECT_TRUE (s.evolveTabs[0].getToggleState());

    scene.at (1140, 524, OrvelSurface::evolve, [] (OrvelSurface& v) { v.evolveView = 1; });
    // Four dials in two rows of two, each 216 by 125, so the second column starts at 677 + 216 =
    // 893 and the second row at 232 + 125 = 357.
    expectPlaced ({ { &scene.button ("harmonyVoiceLead"), { 825, 125, 282, 36 } },
                    { &scene.choice ("harmonyCycle"), { 680, 164, 427, 60 } },
                    { &scene.dial ("harmonySpread"), { 677, 232, 216, 125 } },
                    { &scene.dial ("harmonyTension"), { 893, 232, 216, 125 } },
                    { &scene.dial ("harmonyRelease"), { 677, 357, 216, 125 } },
                    { &scene.dial ("harmonyGlide"), { 893, 357, 216, 125 } } }, "TRANSITIONS");
    // The clocks' controls share this area with the transitions, so they must disappear when the
    // view changes.
    EXPECT_FALSE (scene.button ("evolveAnswer").isVisible());
    EXPECT_TRUE (s.evolveTabs[1].getToggleState());

    scene.at (1140, 524, OrvelSurface::evolve, [] (OrvelSurface& v) { v.evolveView = 2; });
    // Choices fill two columns 216 apart, row by row, with rows 68 apart from 164. The DRUMS
    // choice is at the left of the fourth row: 164 + 3 * 68 = 368.
    expectPlaced ({ { &scene.choice ("followGrains"), { 680, 164, 210, 64 } },
                    { &scene.choice ("followAsterism"), { 896, 164, 210, 64 } },
                    { &scene.choice ("followPad"), { 680, 232, 210, 64 } },
                    { &scene.choice ("followAtmosB"), { 896, 300, 210, 64 } },
                    { &scene.choice ("followDrums"), { 680, 368, 210, 64 } } }, "LAYER FOLLOW");
    EXPECT_TRUE (s.evolveTabs[2].getToggleState());
    EXPECT_FALSE (s.evolveTabs[0].getToggleState());
}
