// The surface's 30 Hz refresh driven tick by tick with the processor's published state set by
// hand, its texts as tables, and its keys and file drags.
#include "surface/OrvelSurface.h"

#include "TestSupport.h"
#include "content/SoundLibrary.h"
#include "core/OrvelProcessor.h"
#include "surface/SurfaceTexts.h"

#include <memory>

namespace
{
using testing_support::plainValue;
using testing_support::setPlain;

// Drives one surface against one processor by hand. A test writes the state the processor would
// publish, calls tick() and reads the widgets back. Members are destroyed in reverse order of
// declaration, so the surface goes before the processor it was built from, and the temporary home
// outlives both.
struct RefreshScene
{
    testing_support::ScopedTemporaryHome home;
    OrvelProcessor processor;
    std::unique_ptr<OrvelSurface> surface = std::make_unique<OrvelSurface> (processor);

    explicit RefreshScene (int page = OrvelSurface::sound)
    {
        // The page is chosen before layout(), which places the widgets for the page that is
        // current when it runs. A test that changes the page later has to call layout() again.
        surface->page = page;
        surface->setBounds (0, 0, 1260, 800);
        surface->layout();
    }

    OrvelSurface& operator*() { return *surface; }
    // Calls the timer callback directly, so a test decides exactly how many refreshes happen
    // between two checks.
    void tick() { surface->timerCallback(); }
};

// Two spaces and one character outside ASCII, given as UTF-8 bytes. CharPointer_UTF8 is needed
// because a juce::String made from a plain char pointer expects ASCII.
const juce::String menuMark (juce::CharPointer_UTF8 ("  \xe2\x96\xbe"));
}

// These functions take all they need as arguments, so the table runs without a processor or a
// surface.
TEST (SurfaceRefresh, ButtonTexts)
{
    // Seconds are cut, not rounded: 59 * 48000 + 47999 frames is just under 60 s and reads 59s. A
    // mapping holds the controller plus 128 times the zero-based channel: 74 + 128 * 2 = 330,
    // where 330 % 128 = 74 and 330 / 128 = 2, shown as channel 3.
    struct Case { juce::String got, expected; };
    // For a queue button, queued wins over current, and current reads Playing or Selected by the
    // transport; otherwise the step shows its number from one. For the preset line, a user
    // preset's name wins even when a factory number is given. With number -1 the sample's name
    // stands in, cut at its first " / ". Number 105 takes ambient name 18, so those names start at
    // preset 87. The star marks a modified sound.
    const Case cases[] {
        { SurfaceTexts::recordStemsText (true, (std::uint64_t) (75.9 * 48000.0), 48000.0), "STOP 75s" },
        { SurfaceTexts::recordStemsText (true, 0, 44100.0), "STOP 0s" },
        { SurfaceTexts::recordStemsText (false, 480000, 48000.0), "RECORD STEMS" },
        { SurfaceTexts::resampleText (true, 59 * 48000 + 47999, 48000.0), "STOP REC 59s" },
        { SurfaceTexts::resampleText (false, 96000, 48000.0), "RESAMPLE" },
        { SurfaceTexts::queueText (2, false, true, true), "Playing" },
        { SurfaceTexts::queueText (2, false, true, false), "Selected" },
        { SurfaceTexts::queueText (6, true, false, true), "Queued" },
        { SurfaceTexts::queueText (6, true, true, true), "Queued" },
        { SurfaceTexts::queueText (0, false, false, true), "Queue 1" },
        { SurfaceTexts::midiLearnMessage ("Drift", 74 + 128 * 2), "Drift mapped to CC 74 on channel 3." },
        { SurfaceTexts::midiLearnMessage ("Master", 0), "Master mapped to CC 0 on channel 1." },
        { SurfaceTexts::presetLine ("night drive", 3, "Felt Keys", true), "USER / NIGHT DRIVE *" + menuMark },
        { SurfaceTexts::presetLine ({}, -1, "Recording 14-02-33", false), "CUSTOM / RECORDING 14-02-33" + menuMark },
        { SurfaceTexts::presetLine ({}, -1, "Felt Keys / warm / soft", false), "CUSTOM / FELT KEYS" + menuMark },
        { SurfaceTexts::presetLine ({}, 56, {}, false), "INIT / DARK CANVAS" + menuMark },
        { SurfaceTexts::presetLine ({}, 105, {}, true),
          juce::String (SoundLibrary::ambientPresetNames[18]).toUpperCase() + " *" + menuMark },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.got, c.expected);
}

// The stages build on each other: what one sets stays set for the next, so their order matters.
TEST (SurfaceRefresh, ScenesAndTakes)
{
    RefreshScene scene;
    auto& s = *scene;
    auto& processor = scene.processor;

    // Only scene A: it can be edited, nothing can morph yet.
    processor.hasSceneA = true;
    scene.tick();
    // The capture buttons are lit by the existence of their scene, here set by hand without a
    // press.
    EXPECT_TRUE (s.captureAButton.getToggleState());
    EXPECT_FALSE (s.captureBButton.getToggleState());
    EXPECT_TRUE (s.editSceneAButton.isEnabled());
    EXPECT_FALSE (s.editSceneBButton.isEnabled());
    EXPECT_FALSE (s.morphButton.isEnabled());
    EXPECT_FALSE (s.sceneMorphSlider.isEnabled());
    EXPECT_EQ (s.morphButton.getButtonText(), "MORPH OFF");

    // The morph text follows the parameter even when a scene is missing; capturing stays open.
    setPlain (processor, "sceneOn", 1.0f);
    scene.tick();
    EXPECT_EQ (s.morphButton.getButtonText(), "MORPH ON");
    EXPECT_FALSE (s.morphButton.isEnabled());
    // Unlike the text, the lit state needs both scenes as well as the parameter.
    EXPECT_FALSE (s.morphButton.getToggleState());
    EXPECT_TRUE (s.captureAButton.isEnabled() && s.captureBButton.isEnabled());

    // Both scenes: capturing is locked only while they morph.
    processor.hasSceneB = true;
    // Morphing is switched off first, so this tick shows what the arrival of scene B changes by
    // itself.
    setPlain (processor, "sceneOn", 0.0f);
    scene.tick();
    EXPECT_TRUE (s.morphButton.isEnabled());
    EXPECT_FALSE (s.morphButton.getToggleState());
    EXPECT_TRUE (s.captureAButton.isEnabled() && s.captureBButton.isEnabled());
    setPlain (processor, "sceneOn", 1.0f);
    scene.tick();
    EXPECT_TRUE (s.morphButton.isEnabled() && s.morphButton.getToggleState() && s.sceneMorphSlider.isEnabled());
    // The negated "or" demands that both buttons are locked; a negated "and" would pass with one
    // still open.
    EXPECT_FALSE (s.captureAButton.isEnabled() || s.captureBButton.isEnabled());

    // A take of 75.9 s, then the finished take waiting to be exported or cleared.
    processor.currentSampleRate = 48000.0;
    processor.takeRecording = true;
    // At the 48000 Hz set above this is 3643200 frames, shown as 75 whole seconds.
    processor.takeFrames = (std::uint64_t) (75.9 * 48000.0);
    scene.tick();
    EXPECT_EQ (s.recordStemsButton.getButtonText(), "STOP 75s");
    EXPECT_TRUE (s.recordStemsButton.isEnabled() && s.recordStemsButton.getToggleState());
    // Frames are already counted here, yet a running take can be neither exported nor cleared.
    EXPECT_FALSE (s.exportTakeButton.isEnabled() || s.clearTakeButton.isEnabled());
    // The frame count stays, and that is what marks a finished take: it locks recording until the
    // count is back at zero.
    processor.takeRecording = false;
    scene.tick();
    EXPECT_EQ (s.recordStemsButton.getButtonText(), "RECORD STEMS");
    EXPECT_FALSE (s.recordStemsButton.isEnabled());
    EXPECT_TRUE (s.exportTakeButton.isEnabled() && s.clearTakeButton.isEnabled());
    processor.takeFrames = 0;
    scene.tick();
    EXPECT_TRUE (s.recordStemsButton.isEnabled());
    EXPECT_FALSE (s.exportTakeButton.isEnabled() || s.clearTakeButton.isEnabled());
}

// Step numbers are zero-based in the processor's state and one-based in the button texts.
TEST (SurfaceRefresh, PhraseStepsFollowLengthStepAndQueue)
{
    RefreshScene scene (OrvelSurface::phrase);
    auto& s = *scene;
    auto& processor = scene.processor;
    setPlain (processor, "customPhrase", 1.0f);
    setPlain (processor, "phraseLength", 5.0f);
    setPlain (processor, "playing", 1.0f);
    processor.chordStep = 2;
    // The queued step lies beyond the length of 5 on purpose: its button is disabled but still lit
    // and still reads Queued.
    processor.queuedPhraseStep = 6;
    scene.tick();
    for (int step = 0; step < 8; ++step)
    {
        for (int field = 0; field < 4; ++field)
            EXPECT_EQ (s.phraseCells[(size_t) step][(size_t) field].isEnabled(), step < 5) << step << " " << field;
        EXPECT_EQ (s.queueButtons[(size_t) step].isEnabled(), step < 5) << step;
        EXPECT_EQ (s.queueButtons[(size_t) step].getToggleState(), step == 2 || step == 6) << step;
    }
    EXPECT_EQ (s.queueButtons[2].getButtonText(), "Playing");
    EXPECT_EQ (s.queueButtons[6].getButtonText(), "Queued");
    EXPECT_EQ (s.queueButtons[7].getButtonText(), "Queue 8");
    EXPECT_FALSE (s.choices.at ("progression")->isVisible()) << "the painter's CUSTOM PHRASE marker stands there";

    // The current step stays current when the transport stops; just its wording changes.
    setPlain (processor, "playing", 0.0f);
    scene.tick();
    EXPECT_EQ (s.queueButtons[2].getButtonText(), "Selected");

    // The cells compare the raw length, the queue buttons the rounded one.
    processor.parameters.getRawParameterValue ("phraseLength")->store (4.4f);
    // With 4.4 stored, cell 4 passes 4 < 4.4. The queue buttons see 4, so button 4 is out and
    // button 3 is the last one in.
    scene.tick();
    EXPECT_TRUE (s.phraseCells[4][0].isEnabled());
    EXPECT_FALSE (s.queueButtons[4].isEnabled());
    EXPECT_TRUE (s.queueButtons[3].isEnabled());

    // Without the custom phrase nothing is current or editable, and the progression shows again.
    setPlain (processor, "customPhrase", 0.0f);
    scene.tick();
    EXPECT_FALSE (s.phraseCells[0][0].isEnabled() || s.queueButtons[0].isEnabled());
    // chordStep is still 2 and queuedPhraseStep still 6; the switched-off custom phrase alone
    // makes the button fall back to its number.
    EXPECT_FALSE (s.queueButtons[2].getToggleState());
    EXPECT_EQ (s.queueButtons[2].getButtonText(), "Queue 3");
    EXPECT_TRUE (s.choices.at ("progression")->isVisible());
}

TEST (SurfaceRefresh, MidiLearnIsReportedOnceWhenItEnds)
{
    RefreshScene scene;
    auto& s = *scene;
    auto& processor = scene.processor;
    processor.midiLearnTarget = 1;  // Drift
    // The surface has to see the learn running on one tick to notice on a later one that it has
    // ended.
    scene.tick();
    EXPECT_EQ (s.midiLearnButton.getButtonText(), "CANCEL LEARN");
    EXPECT_TRUE (s.midiLearnButton.getToggleState());
    EXPECT_TRUE (s.statusMessage.isEmpty());

    // Mapping and target both change before the next tick, so the surface finds the new mapping
    // when it sees the learn end.
    processor.midiMappings[1] = 74 + 128 * 2;
    processor.midiLearnTarget = -1;
    scene.tick();
    EXPECT_EQ (s.statusMessage, "Drift mapped to CC 74 on channel 3.");
    // A lower bound rather than an exact count, so a countdown step within the posting tick does
    // not matter.
    EXPECT_GT (s.statusFlash, 170);
    EXPECT_EQ (s.midiLearnButton.getButtonText(), "MIDI LEARN");

    s.statusMessage.clear();
    scene.tick();
    EXPECT_TRUE (s.statusMessage.isEmpty()) << "posted once";

    // A cancelled learn leaves the mapping negative and posts nothing.
    processor.midiLearnTarget = 2;
    // This tick lets the surface see the second learn; setting and clearing the target between two
    // ticks would test nothing.
    scene.tick();
    processor.midiLearnTarget = -1;
    scene.tick();
    EXPECT_TRUE (s.statusMessage.isEmpty());

    // The status line counts down, one tick at a time.
    s.statusFlash = 2;
    scene.tick();
    scene.tick();
    // One tick more than the count of 2: it runs 2, 1, 0 and must then stay at 0.
    scene.tick();
    EXPECT_EQ (s.statusFlash, 0);
}

// A capture the audio thread stopped at 60 seconds is finished by the next tick: it becomes the
// source, or its error is posted and the source stays.
TEST (SurfaceRefresh, FilledCaptureIsFinished)
{
    RefreshScene scene;
    auto& s = *scene;
    auto& processor = scene.processor;
    processor.loadFactorySample (0);
    const auto source = processor.sampleName();
    processor.prepareToPlay (48000.0, 480);

    ASSERT_TRUE (processor.startResample (true));
    // Set by hand in this first round. The second round leaves it alone and expects the tick to
    // set it from the running capture.
    s.resampleStarted = true;
    scene.tick();
    EXPECT_EQ (s.resampleButton.getButtonText(), "STOP REC 0s");
    // Stands in for the audio thread's stop. No block was rendered, so the capture is empty and
    // finishing it yields the error.
    processor.resampling = false;
    scene.tick();
    EXPECT_EQ (s.statusMessage, "No audio captured. Enable input channels, or record the output.");
    EXPECT_EQ (processor.sampleName(), source);
    EXPECT_FALSE (s.resampleStarted);
    EXPECT_EQ (s.resampleButton.getButtonText(), "RESAMPLE");

    ASSERT_TRUE (processor.startResample (true));
    scene.tick();
    EXPECT_TRUE (s.resampleStarted);
    // 250 blocks of 480 frames are 120000 frames, 2.5 s at 48000 Hz, shown as 2s.
    testing_support::renderBlocks (processor, 480, 250);
    scene.tick();
    EXPECT_EQ (s.resampleButton.getButtonText(), "STOP REC 2s");
    EXPECT_TRUE (s.resampleButton.getToggleState());
    // The capture is far shorter than the message says: the surface takes any stop it did not make
    // itself as the full length.
    processor.resampling = false;
    // A user name would win in the preset line, so the CUSTOM text below also proves that
    // finishing the capture drops it.
    s.userPresetName = "Dusk";
    scene.tick();
    EXPECT_EQ (s.statusMessage, "60-second recording complete. Use Save WAV to keep it.");
    EXPECT_TRUE (processor.sampleName().startsWith ("Recording "));
    EXPECT_EQ (processor.preset.load(), -1);
    EXPECT_TRUE (s.presetNameButton.getButtonText().startsWith ("CUSTOM / RECORDING ")) << "the next tick names it";
}

TEST (SurfaceRefresh, PresetNameTilesAndDials)
{
    RefreshScene scene (OrvelSurface::library);
    auto& s = *scene;
    auto& processor = scene.processor;

    s.userPresetName = "night drive";
    processor.modified = true;
    scene.tick();
    EXPECT_EQ (s.presetNameButton.getButtonText(), "USER / NIGHT DRIVE *" + menuMark);

    // The user name has to go first, or it would hide the factory preset's name.
    s.userPresetName.clear();
    processor.modified = false;
    processor.preset = 3;
    processor.factorySource = 40;
    scene.tick();
    EXPECT_EQ (s.presetNameButton.getButtonText(), OrvelSurface::presetName (3).toUpperCase() + menuMark);
    // Checking the whole row also catches a second lit tile. A tile's index is its preset number,
    // and for the next row its factory source number.
    for (size_t p = 0; p < s.presetTiles.size(); ++p)
        EXPECT_EQ (s.presetTiles[p]->getToggleState(), p == 3) << p;
    for (size_t k = 0; k < s.sourceTiles.size(); ++k)
        EXPECT_EQ (s.sourceTiles[k]->getToggleState(), k == 40) << k;

    // A rate dial counts only while its LFO runs free.
    setPlain (processor, OrvelProcessor::indexedId ("lfoClock", 4, 0), 1.0f);
    scene.tick();
    // The first id in an LFO's row is its rate dial; LFO 4 is the clocked one.
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ (s.dials.at (OrvelProcessor::lfoIds[n][0])->isEnabled(), n != 4) << n;

    // The morphed dials follow the processor unless a hand is on them.
    auto& bounce = s.dials.at ("bounce")->slider;
    const float shown = processor.sceneValueForUI ("bounce");
    // Sent without notification, so listeners hear nothing of the offset and dial and processor
    // really disagree.
    bounce.setValue (shown + 0.25, juce::dontSendNotification);
    bounce.touching = true;
    scene.tick();
    EXPECT_DOUBLE_EQ (bounce.getValue(), shown + 0.25);
    bounce.touching = false;
    scene.tick();
    // A tolerance, because the slider holds a double and the processor's value is a float.
    EXPECT_NEAR (bounce.getValue(), shown, 1.0e-6);
}

TEST (SurfaceRefresh, DrumPlayheadAndMeters)
{
    RefreshScene scene (OrvelSurface::drums);
    auto& s = *scene;
    auto& processor = scene.processor;
    processor.drumStep = 5;
    setPlain (processor, "drumSequencer", 1.0f);
    scene.tick();
    // The playhead is a column: step 5 is marked in all four lanes and no other step is. A
    // property that was never set reads as false here.
    for (size_t lane = 0; lane < 4; ++lane)
        for (size_t step = 0; step < 16; ++step)
            EXPECT_EQ ((bool) s.drumStepSwitches[lane][step]->getProperties()["playhead"], step == 5) << lane << " " << step;
    EXPECT_FALSE (s.dials.at ("drumDensity")->isEnabled());
    // A step of -1 means no playhead at all, so the old mark has to be taken away.
    processor.drumStep = -1;
    setPlain (processor, "drumSequencer", 0.0f);
    scene.tick();
    EXPECT_FALSE ((bool) s.drumStepSwitches[0][5]->getProperties()["playhead"]);
    EXPECT_TRUE (s.dials.at ("drumDensity")->isEnabled());

    // Visible strips take the published meters.
    s.page = OrvelSurface::mixer;
    // The page was changed by hand, so the strips become visible through this call.
    s.layout();
    processor.channelPeakHolds[3] = 0.5f;
    processor.channelRms[3] = 0.25f;
    scene.tick();
    // Stops the test here if the strip is hidden, since the meter checks rely on a visible one.
    ASSERT_TRUE (s.channelStrips[3]->isVisible());
    EXPECT_EQ (s.channelStrips[3]->peak, 0.5f);
    EXPECT_EQ (s.channelStrips[3]->rms, 0.25f);
}

TEST (SurfaceRefresh, SpaceTogglesPlayingAndOneFileDrags)
{
    RefreshScene scene;
    auto& s = *scene;
    auto& processor = scene.processor;
    // Carries a modifier and a text character, while the second press below is bare: both must
    // toggle, so the modifier plays no part.
    const juce::KeyPress space (juce::KeyPress::spaceKey, juce::ModifierKeys::commandModifier, ' ');
    EXPECT_EQ (plainValue (processor, "playing"), 0.0f);
    EXPECT_TRUE (s.keyPressed (space));
    EXPECT_EQ (plainValue (processor, "playing"), 1.0f);
    EXPECT_TRUE (s.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (plainValue (processor, "playing"), 0.0f);
    // An unhandled key returns false, which lets JUCE offer it to the parent components.
    EXPECT_FALSE (s.keyPressed (juce::KeyPress ('p')));
    EXPECT_EQ (plainValue (processor, "playing"), 0.0f);

    // Interest depends on the number of files, not their type: one text file is accepted, two WAV
    // files or none are not.
    EXPECT_TRUE (s.isInterestedInFileDrag ({ "/tmp/a.txt" }));
    EXPECT_FALSE (s.isInterestedInFileDrag ({ "/tmp/a.wav", "/tmp/b.wav" }));
    EXPECT_FALSE (s.isInterestedInFileDrag ({}));
}
