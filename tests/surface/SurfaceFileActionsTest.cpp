// File actions of the surface: drops, the choosers' completion with a chosen file, the forced
// extension that never replaces a file unasked, the factory waveform and SAVE WAV menus, and the
// editor's commands.
#include "SurfaceWindow.h"
#include "content/SampleFixtures.h"
#include "content/SoundLibrary.h"

namespace
{
using surface_window::answerAlert;
using Scene = surface_window::Scene;

juce::File project (const juce::File& file, float tempo)
{
    OrvelProcessor other;
    testing_support::setPlain (other, "tempo", tempo);
    EXPECT_EQ (other.saveProject (file), juce::String());
    return file;
}
}

// A drop opens a project by its extension in any case, else imports audio; a successful drop
// closes the open browser and stops its preview, a failed one leaves everything as it was.
TEST (SurfaceFileActions, DropsOpenProjectsAndImportAudio)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    auto& surface = scene.surface;
    sample_fixtures::TemporaryFolder files;
    const auto song = project (files["song.ORVELGRAIN"], 97.0f);
    const auto audio = files["drop.wav"];
    ASSERT_TRUE (sample_fixtures::writeWav (audio, 48000.0, 2, 4800, 16));
    ASSERT_TRUE (files["noise.orvel"].replaceWithText ("not audio"));

    EXPECT_TRUE (surface.isInterestedInFileDrag ({ song.getFullPathName() }));
    EXPECT_FALSE (surface.isInterestedInFileDrag ({ song.getFullPathName(), audio.getFullPathName() }));

    struct Row { juce::File file; const char* status; bool closes; };
    const Row rows[] {
        { song, "Loaded song.ORVELGRAIN", true },
        { files["noise.orvel"], "Cannot decode this file. Choose WAV, AIFF, FLAC or MP3.", false },
        { audio, "Loaded drop.wav", true },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.file.getFileName());
        surface.userBankClicked();
        ASSERT_TRUE (surface.waveformBrowserOpen);
        surface.userPresetName = "Dusk";
        scene.processor.preset = 5;
        surface.filesDropped ({ row.file.getFullPathName() }, 10, 10);
        EXPECT_EQ (surface.statusMessage, row.status);
        EXPECT_EQ (surface.waveformBrowserOpen, ! row.closes);
        EXPECT_EQ (surface.waveformBrowser.isVisible(), ! row.closes);
        EXPECT_EQ (surface.userPresetName, row.closes ? "" : "Dusk");
        surface.closeWaveformBrowser();
    }
    EXPECT_EQ (testing_support::plainValue (scene.processor, "tempo"), 97.0f);
    EXPECT_EQ (scene.processor.sampleName(), "drop.wav");
    EXPECT_EQ (scene.processor.preset.load(), -1) << "an imported sample is no preset";
}

// The browser's hooks: a user waveform chosen in it loads and is reported by name, a file that
// does not decode goes back to the browser as its text with nothing changed, and its CLOSE
// closes it (once: a second close does nothing).
TEST (SurfaceFileActions, WaveformBrowserHooksLoadAndClose)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    auto& surface = scene.surface;
    sample_fixtures::TemporaryFolder files;
    const auto hum = files["Low Hum.wav"];
    ASSERT_TRUE (sample_fixtures::writeWav (hum, 48000.0, 2, 4800, 16));
    ASSERT_TRUE (files["junk.wav"].replaceWithText ("not audio"));

    surface.userBankClicked();
    ASSERT_TRUE (surface.waveformBrowserOpen);
    ASSERT_TRUE (surface.waveformBrowser.onLoadWaveform != nullptr);
    ASSERT_TRUE (surface.waveformBrowser.onClose != nullptr);
    scene.processor.preset = 5;
    surface.userPresetName = "Dusk";

    const auto before = scene.processor.sampleName();
    EXPECT_EQ (surface.waveformBrowser.onLoadWaveform (files["junk.wav"]),
               "Cannot decode this file. Choose WAV, AIFF, FLAC or MP3.");
    EXPECT_EQ (scene.processor.sampleName(), before);
    EXPECT_EQ (scene.processor.preset.load(), 5);
    EXPECT_EQ (surface.userPresetName, "Dusk");

    EXPECT_EQ (surface.waveformBrowser.onLoadWaveform (hum), juce::String());
    EXPECT_EQ (surface.statusMessage, "Loaded user waveform Low Hum");
    EXPECT_EQ (scene.processor.sampleName(), "Low Hum.wav");
    EXPECT_EQ (scene.processor.preset.load(), -1);
    EXPECT_EQ (surface.userPresetName, "");

    surface.waveformBrowser.onClose();
    EXPECT_FALSE (surface.waveformBrowserOpen);
    EXPECT_FALSE (surface.waveformBrowser.isVisible());
    EXPECT_TRUE (surface.sampleCanvas.isVisible() || surface.page != OrvelSurface::sound);
    surface.waveformBrowser.onClose();
    EXPECT_FALSE (surface.waveformBrowserOpen);
}

// The choosers' completion: cancel says nothing; projects open; the written file carries the
// forced extension and is the one named; a different file holding the forced name is asked
// about and kept unless the user agrees.
TEST (SurfaceFileActions, ChosenFilesAreWrittenUnderTheForcedExtension)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    auto& surface = scene.surface;
    auto& processor = scene.processor;
    processor.loadFactorySample (0);
    sample_fixtures::TemporaryFolder folder;

    for (int type = 0; type < 4; ++type)
    {
        surface.fileChosen (type, juce::File());
        EXPECT_EQ (surface.statusMessage, "") << type;
    }

    // Saved as typed ".txt": written as the project, named so.
    testing_support::setPlain (processor, "tempo", 88.0f);
    surface.fileChosen (0, folder["a.txt"]);
    EXPECT_EQ (surface.statusMessage, "Saved a.orvelgrain");
    EXPECT_EQ (folder.entries(), juce::StringArray ("a.orvelgrain"));

    testing_support::setPlain (processor, "tempo", 120.0f);
    surface.userPresetName = "Dusk";
    surface.fileChosen (1, folder["a.orvelgrain"]);
    EXPECT_EQ (surface.statusMessage, "Project restored, including its source audio.");
    EXPECT_EQ (surface.userPresetName, "");
    EXPECT_EQ (testing_support::plainValue (processor, "tempo"), 88.0f);

    struct Row { int type; const char* chosen; const char* forced; const char* title; };
    const Row rows[] { { 0, "x.txt", "x.orvelgrain", "Save portable project" },
                       { 2, "x.aiff", "x.wav", "Export selected region" },
                       { 3, "y", "y.wav", "Save full waveform" } };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.chosen);
        const auto target = folder[row.forced];
        ASSERT_TRUE (target.replaceWithText ("old"));
        surface.statusMessage = {};

        surface.fileChosen (row.type, folder[row.chosen]);
        EXPECT_EQ (answerAlert (0), juce::String (row.title) + ". \"" + row.forced + "\" already exists. Replace it?");
        EXPECT_EQ (target.loadFileAsString(), "old");
        EXPECT_EQ (surface.statusMessage, "");

        surface.fileChosen (row.type, folder[row.chosen]);
        EXPECT_EQ (answerAlert (1), juce::String (row.title) + ". \"" + row.forced + "\" already exists. Replace it?");
        EXPECT_NE (target.loadFileAsString(), "old");
        EXPECT_EQ (surface.statusMessage, juce::String ("Saved ") + row.forced);

        // Chosen under the forced name, the chooser itself warned: no second question.
        ASSERT_TRUE (target.replaceWithText ("old"));
        surface.fileChosen (row.type, target);
        EXPECT_EQ (answerAlert (0), "");
        EXPECT_NE (target.loadFileAsString(), "old");
    }
    EXPECT_FALSE (folder.entries().joinIntoString (" ").contains ("txt"));
    EXPECT_FALSE (folder.entries().joinIntoString (" ").startsWith (".")) << "no temporary file is left";

    // The export's own failure is shown as it comes.
    testing_support::setPlain (processor, "trimStart", 0.5f);
    testing_support::setPlain (processor, "trimEnd", 0.5f);
    surface.fileChosen (2, folder["short.wav"]);
    EXPECT_EQ (surface.statusMessage, "The selected region is too short.");
    EXPECT_FALSE (folder["short.wav"].exists());
}

// The factory waveform menu ticks the current source, loads one, and opens the user bank.
TEST (SurfaceFileActions, WaveformMenu)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    auto& surface = scene.surface;
    scene.processor.loadFactorySample (14);
    scene.processor.undoStack.clear();

    scene.window.click (surface.waveformsButton);
    auto* panel = scene.menu();
    ASSERT_NE (panel, nullptr);
    ASSERT_EQ (panel->root.size(), 9u);  // and a separator before "User bank"
    EXPECT_EQ (panel->root[0].text, "Originals");
    EXPECT_EQ (panel->root[7].text, "Resonant cinema");
    EXPECT_EQ (panel->root[8].text, "User bank");
    EXPECT_EQ (panel->root[8].id, 99);
    ASSERT_EQ (panel->root[1].sub.size(), 12u);
    EXPECT_EQ (panel->root[1].sub[2].id, 15);
    EXPECT_EQ (panel->root[1].sub[2].text, SoundLibrary::sourceName (14));
    int ticks = 0;
    for (auto& bank : panel->root)
        for (auto& item : bank.sub)
            ticks += item.ticked ? 1 : 0;
    EXPECT_EQ (ticks, 1);
    EXPECT_TRUE (panel->root[1].sub[2].ticked);

    ASSERT_TRUE (scene.choose ("Instruments"));
    ASSERT_TRUE (scene.choose (SoundLibrary::sourceName (20)));
    EXPECT_EQ (scene.processor.factorySource.load(), 20);
    EXPECT_EQ (surface.statusMessage, "Loaded waveform " + juce::String (SoundLibrary::sourceName (20)) + ".");
    ASSERT_EQ (scene.processor.undoStack.size(), 1u);
    EXPECT_EQ (scene.processor.undoStack.back().label, "Load waveform");

    scene.window.click (surface.waveformsButton);
    ASSERT_TRUE (scene.choose ("User bank"));
    EXPECT_TRUE (surface.waveformBrowserOpen);
    EXPECT_TRUE (surface.waveformBrowser.isVisible());
    EXPECT_EQ (surface.waveformBrowser.bankRoot, scene.bank ("Waveforms"));

    // A user sample leaves no item ticked.
    sample_fixtures::TemporaryFolder files;
    ASSERT_TRUE (sample_fixtures::writeWav (files["mine.wav"], 48000.0, 2, 4800, 16));
    surface.audioChosen (files["mine.wav"]);
    EXPECT_EQ (surface.statusMessage, "Loaded mine.wav");
    EXPECT_FALSE (surface.waveformBrowserOpen);
    surface.showWaveformMenu();
    panel = scene.menu();
    ASSERT_NE (panel, nullptr);
    for (auto& bank : panel->root)
        for (auto& item : bank.sub)
            EXPECT_FALSE (item.ticked) << item.text;
    panel->finish (0, {}, true);
}

// SAVE WAV: the user bank items need a sample and no capture; the file items are always there.
TEST (SurfaceFileActions, SaveWavMenu)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    auto& surface = scene.surface;
    scene.processor.prepareToPlay (48000.0, 480);

    struct Row { const char* name; bool sample, capturing, enabled; };
    const Row rows[] { { "no sample", false, false, false }, { "a sample", true, false, true },
                       { "a sample while capturing", true, true, false } };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        if (row.sample)
            scene.processor.loadFactorySample (0);
        else
        {
            std::atomic_store (&scene.processor.sampleAsset, std::shared_ptr<const OrvelProcessor::SampleAsset>());
            scene.processor.sampleSeconds = 0.0f;
        }
        if (row.capturing)
        {
            ASSERT_TRUE (scene.processor.startResample (true));
        }
        scene.window.click (surface.saveWavButton);
        auto* panel = scene.menu();
        ASSERT_NE (panel, nullptr);
        ASSERT_EQ (panel->root.size(), 4u);  // and a separator after the bank items
        const std::pair<int, const char*> items[] { { 97, "Save full waveform to User bank..." },
                                                    { 98, "Save selected region to User bank..." },
                                                    { 2, "Save selected region..." },
                                                    { 3, "Save full waveform..." } };
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (panel->root[i].id, items[i].first);
            EXPECT_EQ (panel->root[i].text, items[i].second);
            EXPECT_EQ (panel->root[i].enabled, items[i].first > 3 ? row.enabled : true);
        }
        panel->finish (0, {}, true);
        testing_support::pumpMessagesUntil ([&] { return surface.openMenu == nullptr; }, 2000);
    }
    scene.processor.resampling = false;

    // The region item asks for a name for the region.
    scene.window.click (surface.saveWavButton);
    ASSERT_TRUE (scene.choose ("Save selected region to User bank..."));
    ASSERT_NE (scene.dialog(), nullptr);
    EXPECT_TRUE (scene.dialog()->getDescription().contains ("Save the selected region to the User waveform bank."));
    scene.answerDialog ({}, juce::KeyPress::escapeKey);
}

// The editor's commands: the full-patch dice and the init preset after keeping an audition.
TEST (SurfaceFileActions, ToolbarActions)
{
    testing_support::ScopedTemporaryHome home;
    OrvelProcessor processor;
    OrvelSurface surface (processor);

    surface.userPresetName = "Dusk";
    surface.runToolbarAction (11);
    EXPECT_TRUE (surface.statusMessage.startsWith ("Full ambient patch: "));
    EXPECT_TRUE (surface.statusMessage.endsWith (". Undo restores the previous sound; Perform offers Preview / Keep / Revert."));
    EXPECT_EQ (surface.userPresetName, "");
    ASSERT_EQ (processor.undoStack.size(), 1u);

    processor.beginPreview();
    testing_support::setPlain (processor, "tempo", 101.0f);
    surface.runToolbarAction (12);
    EXPECT_EQ (processor.preset.load(), 56);
    ASSERT_EQ (processor.undoStack.size(), 3u);
    EXPECT_EQ (processor.undoStack[1].label, "Preview");
    EXPECT_EQ (processor.undoStack[2].label, "Load preset");

    surface.runToolbarAction (7);
    surface.runToolbarAction (0);
    EXPECT_EQ (processor.undoStack.size(), 3u);
}
