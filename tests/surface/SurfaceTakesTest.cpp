// Takes and resampling from the surface's buttons: starting, queueing the stop, exporting into a
// new take folder, clearing without deleting, and captures too short to keep.
#include "SurfaceWindow.h"

namespace
{
using Scene = surface_window::Scene;

void render (OrvelProcessor& processor, int blocks)
{
    testing_support::renderBlocks (processor, 480, blocks);
}

juce::File takesRoot (const Scene& scene) { return scene.home.folder.getChildFile ("Music/Orvel Grains/Takes"); }
}

TEST (SurfaceTakes, RecordStemsStartsAndQueuesTheStop)
{
    Scene scene (OrvelSurface::mixer);
    REQUIRE_WINDOW (scene);
    auto& surface = scene.surface;
    auto& processor = scene.processor;

    surface.recordStems();
    EXPECT_EQ (surface.statusMessage, "Start the audio device before recording stems.");
    EXPECT_FALSE (processor.takeRecording.load());
    EXPECT_FALSE (takesRoot (scene).exists());

    processor.prepareToPlay (48000.0, 480);
    testing_support::setPlain (processor, "recordAlign", 1.0f);
    processor.takeBassNote = 40;
    processor.takeFrames = 99;
    surface.recordStems();
    EXPECT_EQ (surface.statusMessage, "Recording eight aligned stems and a mix directly to disk.");
    EXPECT_TRUE (processor.takeRecording.load());
    EXPECT_TRUE (processor.takeStartPending.load());
    EXPECT_EQ (processor.takeBassNote.load(), -1);
    EXPECT_EQ (processor.takeFrames.load(), 0u);
    EXPECT_EQ (processor.takeTailRemaining.load(), -1);

    // Pressed again: the stop is queued and the take keeps running until the bar.
    surface.statusMessage = {};
    surface.recordStems();
    EXPECT_EQ (surface.statusMessage, "Stop queued. Capturing the selected tail before saving the take.");
    EXPECT_TRUE (processor.takeStopQueued.load());
    EXPECT_TRUE (processor.takeRecording.load());
    surface.clearTake();
}

// EXPORT TAKE copies into a new "Orvel Grains Take" folder and frees RECORD STEMS; CLEAR TAKE
// drops the take from export and leaves its files where they are.
TEST (SurfaceTakes, ExportAndClear)
{
    Scene scene (OrvelSurface::mixer);
    REQUIRE_WINDOW (scene);
    auto& surface = scene.surface;
    auto& processor = scene.processor;
    processor.prepareToPlay (48000.0, 480);
    testing_support::setPlain (processor, "playing", 1.0f);
    testing_support::setPlain (processor, "recordAlign", 0.0f);
    processor.loadFactorySample (0);

    const juce::File destination = scene.home.folder.getChildFile ("Export");
    ASSERT_TRUE (destination.createDirectory());

    surface.recordStems();
    ASSERT_TRUE (processor.takeRecording.load());
    render (processor, 20);
    ASSERT_GT (processor.takeFrames.load(), 0u);
    const auto take = processor.recorder.takeFolder;

    // A folder inside the take itself cannot hold its copy: the text, and the take stays to export.
    surface.takeFolderChosen (take);
    EXPECT_EQ (surface.statusMessage, "Could not copy the take. Original preserved in " + take.getFullPathName());
    EXPECT_GT (processor.takeFrames.load(), 0u);
    EXPECT_FALSE (processor.takeRecording.load()) << "a running take is cut off";

    surface.statusMessage = {};
    surface.takeFolderChosen (juce::File());
    EXPECT_EQ (surface.statusMessage, "") << "a cancelled chooser says nothing";

    surface.takeFolderChosen (destination);
    EXPECT_EQ (surface.statusMessage, "Copied eight aligned stems, the mix and MIDI into a new Orvel Grains Take folder.");
    EXPECT_EQ (processor.takeFrames.load(), 0u);
    const auto copy = destination.getChildFile ("Orvel Grains Take");
    ASSERT_TRUE (copy.isDirectory());
    EXPECT_EQ (copy.getNumberOfChildFiles (juce::File::findFiles), take.getNumberOfChildFiles (juce::File::findFiles));
    EXPECT_GE (copy.getNumberOfChildFiles (juce::File::findFiles), 9);

    // A second take, cleared: the surface forgets it, the disk keeps it.
    surface.recordStems();
    render (processor, 20);
    const auto second = processor.recorder.takeFolder;
    ASSERT_NE (second, take);
    surface.clearTake();
    EXPECT_EQ (surface.statusMessage, "Take cleared from export selection. Saved files remain in Music / Orvel Grains / Takes.");
    EXPECT_EQ (processor.takeFrames.load(), 0u);
    EXPECT_FALSE (processor.takeRecording.load());
    EXPECT_GE (second.getNumberOfChildFiles (juce::File::findFiles), 9);
    EXPECT_GT (second.getChildFile (PerformanceRecorder::names[0]).getSize(), 44);
}

// RESAMPLE before the audio side exists says what it would record and captures nothing; under 4
// samples keeps the source; a second of output becomes the source.
TEST (SurfaceTakes, ResampleKeepsTheSourceWhenTooShort)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    auto& surface = scene.surface;
    auto& processor = scene.processor;
    processor.loadFactorySample (0);
    const auto source = processor.sampleName();

    surface.runToolbarAction (2);
    EXPECT_EQ (surface.statusMessage, "Recording the instrument output. Press STOP REC to finish.");
    EXPECT_FALSE (processor.resampling.load());
    EXPECT_FALSE (surface.resampleStarted);

    processor.prepareToPlay (48000.0, 480);
    surface.resampleFromOutput = false;
    surface.toggleRecording();
    EXPECT_EQ (surface.statusMessage, "Recording input. Check your interface input channels and input meter.");
    EXPECT_TRUE (processor.resampling.load());
    EXPECT_TRUE (surface.resampleStarted);
    testing_support::renderBlocks (processor, 3, 1);
    surface.toggleRecording();
    EXPECT_EQ (surface.statusMessage, "No audio captured. Enable input channels, or record the output.");
    EXPECT_EQ (processor.sampleName(), source);
    EXPECT_FALSE (processor.resampling.load());
    EXPECT_FALSE (surface.resampleStarted);

    surface.resampleFromOutput = true;
    surface.userPresetName = "Dusk";
    surface.toggleRecording();
    render (processor, 100);
    surface.toggleRecording();
    EXPECT_EQ (surface.statusMessage, "Captured 1.0 seconds. Use Save WAV to keep it.");
    EXPECT_TRUE (processor.sampleName().startsWith ("Recording "));
    EXPECT_EQ (surface.userPresetName, "");
    EXPECT_EQ (processor.preset.load(), -1);
}

// CLEAR SOLOS turns every mixer solo off.
TEST (SurfaceTakes, ClearSolos)
{
    Scene scene (OrvelSurface::mixer);
    REQUIRE_WINDOW (scene);
    for (auto* id : { "grainSolo", "bassSolo", "returnSolo" })
        testing_support::setPlain (scene.processor, id, 1.0f);
    scene.surface.clearSolosButton.setBounds (10, 10, 120, 30);
    scene.surface.clearSolosButton.setVisible (true);
    scene.window.click (scene.surface.clearSolosButton);
    for (auto* id : { "grainSolo", "bassSolo", "returnSolo" })
        EXPECT_EQ (testing_support::plainValue (scene.processor, id), 0.0f) << id;
}
