// The perform view: its layout at the two row arrangements, the scene controls, the audition of a
// rolled patch, the level rows' states and the chord and evolve read-outs.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "WindowDriver.h"
#include "core/OrvelProcessor.h"
#include "editor/PerformView.h"

namespace
{
using Rect = juce::Rectangle<int>;
using testing_support::setPlain;

// Each test builds its own fixture, so parameters, history and scenes do not carry over from one
// test to the next.
struct ViewFixture
{
    // Must stay declared before the view: members are built in order and destroyed in reverse, so
    // the processor outlives the view that was constructed from it.
    OrvelProcessor processor;
    PerformView view { processor };

    float value (const char* id) { return testing_support::plainValue (processor, id); }
};
}

TEST (PerformView, LayoutWithFourAndWithTwoColumns)
{
    ViewFixture f;
    auto& v = f.view;

    // 1000 wide: four columns of rows 241 px apart, the bottom block at y 786.
    v.setSize (1000, 984);
    EXPECT_EQ (v.asterismCanvas.getBounds(), Rect (14, 14, 320, 226));
    EXPECT_EQ (v.harmonyCard, Rect (346, 14, 640, 210));
    EXPECT_EQ (v.keyChoice.getBounds(), Rect (356, 44, 70, 56));
    EXPECT_EQ (v.scaleChoice.getBounds(), Rect (432, 44, 144, 56));
    EXPECT_EQ (v.phrasePlanChoice.getBounds(), Rect (582, 44, 394, 56));
    // One step of 206 px right of the card's inner edge at 356: a switch of 202 px plus a gap of
    // 4.
    EXPECT_EQ (v.planSwitches[4]->getBounds(), Rect (356 + 206, 188, 202, 28));
    EXPECT_EQ (v.morphButton.getBounds(), Rect (866, 242, 110, 32));
    EXPECT_EQ (v.captureAButton.getBounds(), Rect (356, 274, 237, 32));
    EXPECT_EQ (v.editAButton.getBounds(), Rect (597, 274, 64, 32));
    EXPECT_EQ (v.captureBButton.getBounds(), Rect (671, 274, 237, 32));
    EXPECT_EQ (v.editBButton.getBounds(), Rect (912, 274, 64, 32));
    // Row 5 is the second column's second card: x = 18 + 241, and the 231 px width leaves a 10 px
    // gap to the next column.
    EXPECT_EQ (v.rowCards[5], Rect (259, 674, 231, 94));
    // The card's contents are inset by 8 px: the button starts at 259 + 8, and both the mute
    // switch and the slider end at 482, which is 490 - 8.
    EXPECT_EQ (v.rowButtons[5].getBounds(), Rect (267, 681, 152, 26));
    EXPECT_EQ (v.muteSwitches[5]->getBounds(), Rect (425, 681, 57, 26));
    EXPECT_EQ (v.levelSliders[5].getBounds(), Rect (267, 709, 215, 32));
    EXPECT_EQ (v.previewButton.getBounds(), Rect (18, 786, 145, 34));
    EXPECT_EQ (v.keepButton.getBounds(), Rect (166, 786, 70, 34));
    EXPECT_EQ (v.revertButton.getBounds(), Rect (242, 786, 74, 34));
    // The first and last lock switches differ by 1 px in width (161 and 162), so both are pinned
    // to catch a change in how the row is divided.
    EXPECT_EQ (v.lockSwitches[0]->getBounds(), Rect (321, 786, 161, 34));
    EXPECT_EQ (v.lockSwitches[3]->getBounds(), Rect (818, 786, 162, 34));
    EXPECT_EQ (v.themeRepeatsChoice.getBounds(), Rect (670, 846, 180, 60));
    EXPECT_EQ (v.reducedMotionSwitch.getBounds(), Rect (470, 865, 180, 32));

    // 999 wide: two columns in four lines, the bottom block at y 990, THEME REPEATS below
    // REDUCED MOTION.
    v.setSize (999, 1188);
    EXPECT_EQ (v.asterismCanvas.getBounds(), Rect (14, 14, 319, 226));
    // With two columns row 5 moves to the third line: x = 18 + 481 and y = 572 + 2 * 102. Two
    // extra lines of 102 px push the bottom block from 786 to 990.
    EXPECT_EQ (v.rowCards[5], Rect (499, 776, 471, 94));
    EXPECT_EQ (v.rowCards[7], Rect (499, 878, 471, 94));
    EXPECT_EQ (v.previewButton.getBounds(), Rect (18, 990, 145, 34));
    EXPECT_EQ (v.themeRepeatsChoice.getBounds(), Rect (470, 1112, 180, 60));
    // This switch keeps its 79 px offset from the top of the bottom block at both widths (865 -
    // 786 and 1069 - 990); it is THEME REPEATS that changes place.
    EXPECT_EQ (v.reducedMotionSwitch.getBounds(), Rect (470, 1069, 180, 32));
}

TEST (PerformView, SceneControlsFollowTheScenes)
{
    struct Case
    {
        const char* name;
        // a and b say which scenes are captured. morphOn is written straight to the parameter,
        // which allows a state with morphing set but no scenes to morph between.
        bool a, b, morphOn;
        const char* hint;
        const char* morphText;
    };
    const Case cases[] {
        { "no scenes", false, false, false, "Capture A, change the sound, then capture B.", "MORPH OFF" },
        { "no scenes, sceneOn set", false, false, true, "Capture A, change the sound, then capture B.", "MORPH OFF" },
        { "A only", true, false, false, "A saved. Change the sound, then capture B.", "MORPH OFF" },
        { "B only", false, true, false, "B saved. Change the sound, then capture A.", "MORPH OFF" },
        { "both", true, true, false, "A + B saved. Move the slider to start morphing.", "MORPH OFF" },
        { "both, morphing", true, true, true, "Motion edits take over until Morph moves again.", "MORPH ON" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh fixture per case, since a scene captured in one case would otherwise still be
        // there in the next.
        ViewFixture f;
        auto& v = f.view;
        if (c.a)
            v.captureAButton.triggerClick();
        if (c.b)
            v.captureBButton.triggerClick();
        // triggerClick only posts the click, so this value is in place before the captures run in
        // the pump below.
        setPlain (f.processor, "sceneOn", c.morphOn ? 1.0f : 0.0f);
        testing_support::pumpMessages (20);  // the clicks arrive through the message loop
        // Called directly so that the checks do not depend on the view's timer having ticked
        // during the short pump.
        v.refreshSceneControls();

        EXPECT_EQ (f.processor.hasSceneA.load(), c.a);
        EXPECT_EQ (f.processor.hasSceneB.load(), c.b);
        EXPECT_EQ (v.captureAButton.getToggleState(), c.a);
        EXPECT_EQ (v.captureBButton.getToggleState(), c.b);
        EXPECT_EQ (v.editAButton.isEnabled(), c.a);
        EXPECT_EQ (v.editBButton.isEnabled(), c.b);
        // One scene is not enough for either morph control, whatever sceneOn says.
        EXPECT_EQ (v.morphButton.isEnabled(), c.a && c.b);
        EXPECT_EQ (v.morphDial.isEnabled(), c.a && c.b);
        // The label follows sceneOn only when both scenes exist: the second case sets the
        // parameter and still reads MORPH OFF.
        EXPECT_EQ (v.morphButton.getButtonText(), c.morphText);
        EXPECT_EQ (v.sceneStatus.getText(), c.hint);
        const auto tooltip = v.morphDial.slider.getTooltip();
        // With both scenes the tooltip explains the slider and only its beginning is compared;
        // otherwise it must equal the status hint, so a disabled slider tells what is still to be
        // captured.
        EXPECT_TRUE (c.a && c.b ? tooltip.startsWith ("Move from A (0% B) to B (100% B).") : tooltip == c.hint) << tooltip;
    }
}

TEST (PerformView, MorphReadsAsShareOfB)
{
    ViewFixture f;
    auto& slider = f.view.morphDial.slider;
    // Halves round away from zero.
    const std::pair<double, const char*> cases[] { { 0.0, "0% B" }, { 0.005, "1% B" }, { 0.125, "13% B" }, { 0.994, "99% B" }, { 1.0, "100% B" } };
    // 0.125 is 12.5 %, which must read 13; rounding halves to the even number would give 12, and
    // would turn 0.005 into 0% B.
    for (auto [value, text] : cases)
        EXPECT_EQ (slider.getTextFromValue (value), text) << value;
}

TEST (PerformView, MorphButtonTogglesMorphingAsOneStep)
{
    ViewFixture f;
    auto& v = f.view;
    v.captureAButton.triggerClick();
    v.captureBButton.triggerClick();
    testing_support::pumpMessages (20);
    // Taken after the captures have been handled, so whatever they add to the history is not
    // counted as part of the toggle.
    const auto steps = f.processor.undoStack.size();
    v.morphButton.triggerClick();
    testing_support::pumpMessages (20);
    EXPECT_EQ (f.value ("sceneOn"), 1.0f);
    EXPECT_EQ (v.morphButton.getButtonText(), "MORPH ON");
    // Switching morphing on has to be undone by one undo, so exactly one entry is added.
    EXPECT_EQ (f.processor.undoStack.size(), steps + 1);
    v.morphButton.triggerClick();
    testing_support::pumpMessages (20);
    EXPECT_EQ (f.value ("sceneOn"), 0.0f);
    EXPECT_EQ (v.morphButton.getButtonText(), "MORPH OFF");
}

// The first touch of the morph, a drag or an arrow key, switches morphing on; without both scenes
// the morph cannot be moved at all.
TEST (PerformViewWindow, FirstMorphTouchSwitchesMorphingOn)
{
    ViewFixture f;
    auto& v = f.view;
    window_driver::Window window (1260, 984);
    window.top.addAndMakeVisible (v);
    v.setBounds (0, 0, 1260, 984);
    REQUIRE_FOCUSED_WINDOW (window);
    auto& slider = v.morphDial.slider;
    // The right 78 px are left out so that both drag points fall on the slider's track: one 4 px
    // from its left end, the other at its middle.
    const auto track = slider.getLocalBounds().withTrimmedRight (78);
    const juce::Point<int> from (track.getX() + 4, track.getCentreY()), to (track.getCentreX(), track.getCentreY());

    // No scene exists yet, so this drag must change neither the morph value nor the switch. The
    // same drag is repeated below with both scenes.
    window.drag (slider, from, to);
    EXPECT_EQ (f.value ("sceneMorph"), 0.0f);
    EXPECT_EQ (f.value ("sceneOn"), 0.0f);

    v.captureAButton.triggerClick();
    v.captureBButton.triggerClick();
    testing_support::pumpMessages (20);
    // If the slider were still disabled, the drag below would fail for the wrong reason, so the
    // test stops here.
    ASSERT_TRUE (v.morphDial.isEnabled());
    window.drag (slider, from, to);
    // A loose bound for a drag that ends at mid-track: it shows that the value really moved
    // without fixing the exact mapping from pixels to value.
    EXPECT_GT (f.value ("sceneMorph"), 0.2f);
    EXPECT_EQ (f.value ("sceneOn"), 1.0f);
    EXPECT_EQ (v.morphButton.getButtonText(), "MORPH ON");

    // Off again, then an arrow key with the focus on the morph.
    v.morphButton.triggerClick();
    testing_support::pumpMessages (20);
    ASSERT_EQ (f.value ("sceneOn"), 0.0f);
    slider.grabKeyboardFocus();
    // The drag left the morph above 0.2 and switching off is not expected to matter here; the key
    // press itself must turn morphing back on.
    ASSERT_TRUE (window.press (juce::KeyPress::rightKey));
    EXPECT_EQ (f.value ("sceneOn"), 1.0f);
    EXPECT_EQ (v.morphButton.getButtonText(), "MORPH ON");
    // The view belongs to the fixture, which is destroyed after the window, so it is detached
    // before the window goes.
    window.top.removeChildComponent (&v);
}

TEST (PerformView, PreviewKeepAndRevert)
{
    ViewFixture f;
    auto& v = f.view;
    auto& p = f.processor;
    int previews = 0;
    v.onPatchPreview = [&] { ++previews; };
    EXPECT_FALSE (v.keepButton.isEnabled());
    EXPECT_FALSE (v.revertButton.isEnabled());

    // Compared by values and the sample's name: a restore installs a copy of the sample.
    auto sound = [&p] { return std::pair { p.editState().parameterValues, p.sampleName() }; };
    // A tempo set by hand makes the starting sound differ from a fresh one, so a revert that
    // merely reset the parameters would not pass.
    setPlain (p, "tempo", 91.0f);
    const auto before = sound();
    const auto steps = p.undoStack.size();
    v.previewButton.triggerClick();
    testing_support::pumpMessages (20);
    EXPECT_EQ (previews, 1);
    // previewBase is non-null exactly while an audition waits for KEEP or REVERT in this test;
    // both buttons reset it to null.
    ASSERT_NE (p.previewBase, nullptr);
    EXPECT_EQ (f.value ("playing"), 1.0f);
    EXPECT_NE (sound(), before);
    EXPECT_TRUE (v.keepButton.isEnabled());
    EXPECT_TRUE (v.revertButton.isEnabled());

    // REVERT: the sound from before the audition, nothing in the history.
    v.revertButton.triggerClick();
    testing_support::pumpMessages (20);
    EXPECT_EQ (p.previewBase, nullptr);
    EXPECT_EQ (sound(), before);
    // Counted from before the preview, so neither the roll nor its withdrawal may leave an entry
    // behind.
    EXPECT_EQ (p.undoStack.size(), steps);
    EXPECT_FALSE (v.keepButton.isEnabled());
    EXPECT_FALSE (v.revertButton.isEnabled());

    // KEEP: the rolled sound stays.
    v.previewButton.triggerClick();
    testing_support::pumpMessages (20);
    // Read while the audition is still open, so the comparison after KEEP shows that closing it
    // does not alter the sound.
    const auto rolled = sound();
    v.keepButton.triggerClick();
    testing_support::pumpMessages (20);
    EXPECT_EQ (p.previewBase, nullptr);
    EXPECT_EQ (sound(), rolled);
    EXPECT_FALSE (v.revertButton.isEnabled());
}

// Nothing here pumps messages or renders audio, so the peaks written by hand stay as set. Each
// GRAINS step from Active on adds a stronger condition and leaves the earlier ones in force, which
// proves the order: muted, silent fader, generator off, then signal.
TEST (PerformView, RowStatusTakesTheFirstRuleThatApplies)
{
    ViewFixture f;
    auto& p = f.processor;
    // GRAINS (row 0, channel 0) from the lowest rule up.
    setPlain (p, "grainVolume", 0.5f);
    setPlain (p, "playing", 0.0f);
    EXPECT_EQ (f.view.rowStatus (0), "Transport paused");
    setPlain (p, "playing", 1.0f);
    EXPECT_EQ (f.view.rowStatus (0), "Waiting for signal");
    p.channelPeaks[0] = 0.01f;
    EXPECT_EQ (f.view.rowStatus (0), "Active");
    setPlain (p, "grainOn", 0.0f);
    EXPECT_EQ (f.view.rowStatus (0), "Generator off / click name to edit");
    setPlain (p, "grainVolume", 0.0f);
    EXPECT_EQ (f.view.rowStatus (0), "Fader at silence");
    setPlain (p, "grainMute", 1.0f);
    EXPECT_EQ (f.view.rowStatus (0), "Muted");

    // BASS (row 3) reads the bass channel (6) and has no generator switch.
    setPlain (p, "bassLevel", 0.5f);
    // A loud peak at the row's own index must be ignored; a view that used the row number as the
    // channel would report Active here.
    p.channelPeaks[3] = 0.5f;
    EXPECT_EQ (f.view.rowStatus (3), "Waiting for signal");
    p.channelPeaks[6] = 0.01f;
    EXPECT_EQ (f.view.rowStatus (3), "Active");
    p.channelPeaks[6] = 0.0f;
    setPlain (p, "playing", 0.0f);
    EXPECT_EQ (f.view.rowStatus (3), "Transport paused");
    // DRUMS (row 4): its generator switch is "drumsOn", off by default.
    setPlain (p, "drumVolume", 0.5f);
    // The transport is still paused from the BASS checks, so this also shows that a generator that
    // is off outranks the paused message.
    setPlain (p, "drumsOn", 0.0f);
    EXPECT_EQ (f.view.rowStatus (4), "Generator off / click name to edit");
}

TEST (PerformView, ChordNamesFloorNegativeDegreesIntoTheOctaveBelow)
{
    struct Case { int degree, root, scale; const char* name; };
    // Degree -8 in a seven-note scale is index 6 two octaves down, hence A#, while -7 lands
    // exactly on the root. Plain C++ division and remainder would give a negative index. Scale 2
    // wraps after five notes, so degree 5 is the root again.
    const Case cases[] {
        { 0, 0, 0, "C" },  { 5, 0, 0, "G#" }, { 6, 9, 1, "G#" }, { 7, 2, 1, "D" },   { -1, 0, 0, "A#" },
        { -7, 0, 0, "C" }, { -8, 0, 0, "A#" }, { -1, 0, 2, "A#" }, { 5, 4, 2, "E" }, { 3, 11, 4, "F" },
    };
    for (auto& c : cases)
        EXPECT_EQ (PerformView::chordName (c.degree, c.root, c.scale), c.name) << c.degree << " " << c.root << " " << c.scale;
}

TEST (PerformView, ChordLineWrapsToTheFirstStep)
{
    ViewFixture f;
    auto& p = f.processor;
    // Progression 11 has eight steps: after step 8 comes step 1 (degree 0).
    setPlain (p, "progression", 11.0f);
    setPlain (p, "root", 0.0f);
    setPlain (p, "scale", 0.0f);
    // Steps count from 0 and are shown from 1, so 7 reads as STEP 8 and the next index is (7 + 1)
    // % 8 = 0.
    p.chordStep = 7;
    p.chordDegree = 5;
    // NOW comes from chordDegree and NEXT from the progression. The arrow is not ASCII, so the
    // bytes have to be passed explicitly as UTF-8.
    EXPECT_EQ (f.view.chordLine(), juce::CharPointer_UTF8 ("NOW G#  \xe2\x86\x92  NEXT C     STEP 8 / 8"));
    // A four-step progression (degrees 0 5 3 4): step 3 is followed by degree 4.
    setPlain (p, "progression", 1.0f);
    p.chordStep = 2;
    p.chordDegree = 3;
    EXPECT_EQ (f.view.chordLine(), juce::CharPointer_UTF8 ("NOW F  \xe2\x86\x92  NEXT G     STEP 3 / 4"));
    // A custom phrase of three steps reads its own degrees.
    setPlain (p, "customPhrase", 1.0f);
    setPlain (p, "phraseLength", 3.0f);
    // The first step becomes degree 3, an F. Progression 1 is still selected and starts on degree
    // 0, so NEXT F can only come from the custom phrase.
    setPlain (p, OrvelProcessor::indexedId ("phrase", 0, 0), 3.0f);
    p.chordStep = 2;
    p.chordDegree = 0;
    EXPECT_EQ (f.view.chordLine(), juce::CharPointer_UTF8 ("NOW C  \xe2\x86\x92  NEXT F     STEP 3 / 3"));
}

TEST (PerformView, EvolveClocksCountDownToTheNextChange)
{
    ViewFixture f;
    auto& p = f.processor;
    auto& v = f.view;
    setPlain (p, "evolveOn", 0.0f);
    setPlain (p, "evolveRate", 2.0f);          // 1 bar: rate 3, 4 beats
    setPlain (p, "evolvePadRate", 0.0f);       // follows the grains
    setPlain (p, "evolveBassRate", 0.0f);
    setPlain (p, "evolveTextureRateA", 1.0f);  // 1 bar
    setPlain (p, "evolveTextureRateB", 0.0f);
    // In a 4-beat period 5.2 is 1.2 beats into the second round, leaving 2.8 beats or 0.7 bars.
    p.beatPosition = 5.2;
    EXPECT_EQ (v.evolveClock (0), "Grains / steady");
    EXPECT_EQ (v.evolveClock (1), "Pad / steady");
    // The atmosphere clocks run on their own rates even with evolveOn at 0, unlike the grains and
    // pad above.
    EXPECT_EQ (v.evolveClock (3), "Atmos A / 0.7 bars");  // (4 - 1.2) / 4
    EXPECT_EQ (v.evolveClock (4), "Atmos B / steady");

    setPlain (p, "evolveOn", 1.0f);
    EXPECT_EQ (v.evolveClock (0), "Grains / 0.7 bars");
    EXPECT_EQ (v.evolveClock (1), "Pad / 0.7 bars");
    // A rate of 0 means different things: the pad takes over the grains' period, while the bass
    // stays steady.
    EXPECT_EQ (v.evolveClock (2), "Bass / steady");
    setPlain (p, "evolvePadRate", 1.0f);   // 1 beat
    setPlain (p, "evolveBassRate", 4.0f);  // 8 beats
    // With a 1-beat period 0.8 beats are left, and 0.8 / 4 = 0.2 bars.
    EXPECT_EQ (v.evolveClock (1), "Pad / 0.2 bars");
    // 8 - 5.2 = 2.8 beats, again 0.7 bars: the read-out is in bars whatever the period.
    EXPECT_EQ (v.evolveClock (2), "Bass / 0.7 bars");
    // Before the transport's first beat the whole period is left.
    p.beatPosition = -3.0;
    // Wrapping -3 into the period would leave 3 beats and show less than a full bar.
    EXPECT_EQ (v.evolveClock (0), "Grains / 1.0 bars");
}

TEST (PerformView, PlanLineAndRowFaders)
{
    ViewFixture f;
    auto& p = f.processor;
    // A negative part means that no phrase plan is running.
    p.planPart = -1;
    EXPECT_EQ (f.view.planLine(), "PHRASE PLAN OFF / Enable 16 or 32 bars to shape an arc");
    p.planPart = 2;
    EXPECT_EQ (f.view.planLine(), "PHRASE / OPEN");

    // The fader's middle is -18 dB; typed decibels reach the level parameter.
    auto& fader = f.view.levelSliders[1];
    EXPECT_EQ (fader.getName(), "ASTERISM level");
    // -18 dB is a gain of 10^(-18 / 20), about 0.1259, so half the fader's travel covers the gains
    // below that.
    EXPECT_NEAR (fader.proportionOfLengthToValue (0.5), 0.12589254, 1.0e-6);
    EXPECT_EQ (fader.getTextFromValue (0.0), "-inf dB");
    EXPECT_EQ (fader.getTextFromValue (0.5), "-6.0 dB");
    // Sent synchronously so that the parameter has changed by the next check without pumping
    // messages; -12 dB is a gain of about 0.2512.
    fader.setValue (fader.getValueFromText ("-12"), juce::sendNotificationSync);
    EXPECT_NEAR (f.value ("orbVolume"), 0.2511886, 1.0e-5);
    EXPECT_EQ (f.view.muteSwitches[1]->getName(), "ASTERISM mute");
    EXPECT_EQ (f.view.lockSwitches[0]->getButtonText(), "LOCK SOURCE");
}

// With reduced motion the timer still refreshes the view but no longer feeds the field's trails.
TEST (PerformView, ReducedMotionStopsTheFieldsTrails)
{
    ViewFixture f;
    auto& trail = f.view.asterismCanvas.trails[0];
    // The trail has to grow first: this proves that the timer feeds it, without which an unchanged
    // size later would mean nothing.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return trail.size >= 2; }));

    setPlain (f.processor, "reducedMotion", 1.0f);
    // No messages are pumped between setting the parameter and this read, so no tick can add a
    // point in between.
    const int before = trail.size;
    // A tick shows itself through the scene buttons, which the same timer refreshes.
    f.processor.hasSceneA = true;
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return f.view.captureAButton.getToggleState(); }));
    f.processor.hasSceneA = false;
    // Waiting for the button to go on and then off again takes at least two separate refreshes,
    // and neither may have lengthened the trail.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return ! f.view.captureAButton.getToggleState(); }));
    EXPECT_EQ (trail.size, before);
}
