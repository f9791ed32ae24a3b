// Presets and user banks through the surface: factory loads as one step that keeps the
// transport, the picker's banks and ticks, saves into the banks through the naming dialog that
// never replace a file, and the favourites file.
#include "SurfaceWindow.h"
#include "content/SampleFixtures.h"
#include "content/SoundLibrary.h"

namespace
{
using surface_window::entries;
using Scene = surface_window::Scene;

float playing (OrvelProcessor& processor) { return testing_support::plainValue (processor, "playing"); }

// A project file written by a processor of its own, so the scene's state is left alone.
juce::File userPreset (const juce::File& folder, const juce::String& name, float tempo)
{
    OrvelProcessor other;
    testing_support::setPlain (other, "tempo", tempo);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".orvelgrain");
    EXPECT_EQ (other.saveProject (file), juce::String());
    return file;
}
}

// The init preset and a dark-synth preset both switch the transport on when applied; loading them
// from the surface keeps it as it was, in one undo step "Load preset".
TEST (SurfacePresets, LoadKeepsTheTransportInOneStep)
{
    struct Row { int preset; float playing; const char* status; };
    const Row rows[] { { 56, 0.0f, "Loaded Init / Dark Canvas." }, { 56, 1.0f, "Loaded Init / Dark Canvas." },
                       { 3, 0.0f, nullptr } };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.preset);
        testing_support::ScopedTemporaryHome home;
        OrvelProcessor processor;
        OrvelSurface surface (processor);
        testing_support::setPlain (processor, "playing", row.playing);
        processor.undoStack.clear();
        surface.userPresetName = "Dusk";

        surface.loadPreset (row.preset);
        EXPECT_EQ (playing (processor), row.playing);
        ASSERT_EQ (processor.undoStack.size(), 1u);
        EXPECT_EQ (processor.undoStack.back().label, "Load preset");
        EXPECT_EQ (processor.preset.load(), row.preset);
        EXPECT_EQ (surface.userPresetName, "");
        EXPECT_EQ (surface.statusMessage, row.status != nullptr ? juce::String (row.status)
                                                                : "Loaded " + OrvelSurface::presetName (row.preset) + ".");
        EXPECT_EQ (surface.statusFlash, 180);
    }
}

// Banks from the last factory bank round to "User"; ticks follow the factory preset unless a
// user preset is loaded; an empty bank offers only the save and a disabled "No saved presets".
TEST (SurfacePresets, PickerShowsFactoryAndUserBanks)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    auto& surface = scene.surface;
    scene.processor.preset = 60;

    surface.showPresetMenu (nullptr);
    ASSERT_NE (surface.presetPicker, nullptr);
    auto banks = surface.presetPicker->banks;
    ASSERT_EQ (banks.size(), 13u);
    EXPECT_EQ (banks[0].name, "West Coast / Dark Synth");
    EXPECT_EQ (banks[1].name, "Dark Foundations");
    EXPECT_EQ (banks[11].name, "East Coast / Dark Synth");
    EXPECT_EQ (banks[0].entries.front().id, 82);
    EXPECT_EQ (banks[0].entries.size(), 24u);
    EXPECT_TRUE (banks[11].ticked);
    EXPECT_TRUE (banks[11].entries[3].ticked) << "preset 60 is the East Coast bank's fourth";
    auto& user = banks[12];
    EXPECT_EQ (user.name, "User");
    EXPECT_FALSE (user.ticked);
    ASSERT_EQ (user.entries.size(), 2u);
    EXPECT_EQ (user.entries[0].name, "Save current preset...");
    EXPECT_EQ (user.entries[0].id, 1000);
    EXPECT_EQ (user.entries[1].name, "No saved presets");
    EXPECT_FALSE (user.entries[1].enabled);

    // Choosing a factory entry in the picker loads that preset.
    surface.presetPicker->activate (2);
    surface.presetPicker->activate (1);  // "Orbital Melodies", second entry: preset 13
    EXPECT_EQ (scene.processor.preset.load(), 13);

    // Two user presets, sorted without regard to case; loading one ticks it and only it.
    userPreset (scene.bank ("Presets"), "dusk", 91.0f);
    userPreset (scene.bank ("Presets"), "Aurora", 83.0f);
    scene.bank ("Presets").getChildFile (".hidden.orvelgrain").replaceWithText ("x");
    scene.bank ("Presets").getChildFile ("notes.txt").replaceWithText ("x");
    surface.showPresetMenu (nullptr);
    surface.presetPicker->activate (12);
    surface.presetPicker->activate (2);  // "dusk"
    EXPECT_EQ (surface.userPresetName, "dusk");
    EXPECT_EQ (surface.statusMessage, "Loaded user preset dusk");
    EXPECT_EQ (testing_support::plainValue (scene.processor, "tempo"), 91.0f);

    surface.showPresetMenu (nullptr);
    banks = surface.presetPicker->banks;
    for (size_t b = 0; b < 12; ++b)
    {
        EXPECT_FALSE (banks[b].ticked) << b;
        for (auto& entry : banks[b].entries)
            EXPECT_FALSE (entry.ticked) << entry.name;
    }
    EXPECT_TRUE (banks[12].ticked);
    ASSERT_EQ (banks[12].entries.size(), 3u);
    EXPECT_EQ (banks[12].entries[1].name, "Aurora");
    EXPECT_FALSE (banks[12].entries[1].ticked);
    EXPECT_EQ (banks[12].entries[2].name, "dusk");
    EXPECT_TRUE (banks[12].entries[2].ticked);
    surface.presetPicker->dismiss();

    // A user preset that no longer reads keeps the name of the one loaded.
    const auto files = OrvelSurface::userBankFiles ("Presets", "*.orvelgrain");
    ASSERT_TRUE (files[0].replaceWithText ("broken"));
    surface.handleUserPreset (1001, files);
    EXPECT_EQ (surface.statusMessage, "Invalid or incomplete Orvel Grains project.");
    EXPECT_EQ (surface.userPresetName, "dusk");
}

// The user preset menu of BROWSE USER PRESETS: the save, then the files or a disabled line.
TEST (SurfacePresets, UserPresetMenu)
{
    Scene scene (OrvelSurface::library);
    REQUIRE_WINDOW (scene);
    for (bool withFile : { false, true })
    {
        SCOPED_TRACE (withFile);
        if (withFile)
            userPreset (scene.bank ("Presets"), "Dusk", 77.0f);
        scene.surface.showUserPresets();
        auto* panel = scene.menu();
        ASSERT_NE (panel, nullptr);
        ASSERT_EQ (panel->root.size(), 2u);  // and a separator between them
        EXPECT_EQ (panel->root[0].text, "Save current preset...");
        EXPECT_EQ (panel->root[1].text, withFile ? "Dusk" : "No saved presets");
        EXPECT_EQ (panel->root[1].enabled, withFile);
        if (withFile)
            ASSERT_TRUE (scene.choose ("Dusk"));
        else
            panel->finish (0, {}, true);
        testing_support::pumpMessagesUntil ([&] { return scene.surface.openMenu == nullptr; }, 2000);
    }
    EXPECT_EQ (scene.surface.userPresetName, "Dusk");
    EXPECT_EQ (testing_support::plainValue (scene.processor, "tempo"), 77.0f);
}

// Saving through the naming dialog: Dusk twice gives Dusk and Dusk(2), each named in the status;
// blank and dot names are refused; Escape saves nothing.
TEST (SurfacePresets, PresetSavesNeverReplace)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    auto& surface = scene.surface;
    const auto folder = scene.bank ("Presets");

    surface.runToolbarAction (5);
    auto* dialog = scene.dialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save user preset");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "");
    scene.answerDialog ("Dusk");
    EXPECT_EQ (surface.statusMessage, "Saved user preset Dusk");
    EXPECT_EQ (surface.userPresetName, "Dusk");
    EXPECT_EQ (surface.presetBankChoice.getSelectedId(), 13);

    // The second save proposes the name of the preset just saved.
    surface.saveToUserBank (true, false);
    ASSERT_NE (scene.dialog(), nullptr);
    EXPECT_EQ (scene.dialog()->getTextEditorContents ("name"), "Dusk");
    scene.answerDialog ("Dusk");
    EXPECT_EQ (surface.statusMessage, "Saved user preset Dusk(2)");
    EXPECT_EQ (surface.userPresetName, "Dusk(2)");
    EXPECT_EQ (entries (folder), juce::StringArray ({ "Dusk(2).orvelgrain", "Dusk.orvelgrain" }));

    struct Row { const char* typed; int key; const char* status; };
    const Row rows[] { { "   ", juce::KeyPress::returnKey, "Enter a preset name." },
                       { ".Dusk", juce::KeyPress::returnKey, "Enter a preset name." },
                       { "Night", juce::KeyPress::escapeKey, "unchanged" } };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.typed);
        surface.statusMessage = "unchanged";
        surface.saveToUserBank (true, false);
        scene.answerDialog (row.typed, row.key);
        EXPECT_EQ (surface.statusMessage, row.status);
        EXPECT_EQ (entries (folder), juce::StringArray ({ "Dusk(2).orvelgrain", "Dusk.orvelgrain" }));
    }

    // What was saved reads back as the sound.
    OrvelProcessor other;
    EXPECT_EQ (other.loadProject (folder.getChildFile ("Dusk(2).orvelgrain")), juce::String());
}

// A name another writer took while the file was being written is skipped, not overwritten; a
// write that fails leaves nothing in the folder, hidden or not.
TEST (SurfacePresets, BankWritesNeverOverwriteOrLeaveHalfFiles)
{
    testing_support::ScopedTemporaryHome home;
    const auto folder = home.folder.getChildFile ("bank");
    ASSERT_TRUE (folder.createDirectory());
    juce::String error;
    const auto written = OrvelSurface::saveWithoutReplacing (folder, "Dusk", ".orvelgrain", [&] (const juce::File& file)
    {
        EXPECT_TRUE (file.getFileName().startsWithChar ('.')) << "written under a hidden name";
        EXPECT_EQ (file.getParentDirectory(), folder);
        folder.getChildFile ("Dusk.orvelgrain").replaceWithText ("theirs");
        return file.replaceWithText ("ours") ? juce::String() : juce::String ("failed");
    }, error);
    EXPECT_EQ (error, "");
    EXPECT_EQ (written.getFileName(), "Dusk(2).orvelgrain");
    EXPECT_EQ (folder.getChildFile ("Dusk.orvelgrain").loadFileAsString(), "theirs");
    EXPECT_EQ (written.loadFileAsString(), "ours");

    // "Dusk(2)" counts on from its number; a dangling link holds its name too.
    ASSERT_EQ (::symlink ("nowhere", folder.getChildFile ("Dusk(3).orvelgrain").getFullPathName().toRawUTF8()), 0);
    const auto next = OrvelSurface::saveWithoutReplacing (folder, "Dusk(2)", ".orvelgrain",
                                                          [] (const juce::File& f) { return f.replaceWithText ("x") ? "" : "failed"; },
                                                          error);
    EXPECT_EQ (next.getFileName(), "Dusk(4).orvelgrain");

    const auto failed = OrvelSurface::saveWithoutReplacing (folder, "Gone", ".wav", [] (const juce::File& file)
    {
        file.replaceWithText ("half");
        return juce::String ("WAV export failed.");
    }, error);
    EXPECT_EQ (failed, juce::File());
    EXPECT_EQ (error, "WAV export failed.");
    EXPECT_EQ (entries (folder), juce::StringArray ({ "Dusk(2).orvelgrain", "Dusk(3).orvelgrain", "Dusk(4).orvelgrain",
                                                      "Dusk.orvelgrain" }));
}

// Waveform saves: the proposed name, the first save creating the bank, the region and a region
// too short to write.
TEST (SurfacePresets, WaveformSaves)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    auto& surface = scene.surface;
    auto& processor = scene.processor;

    std::atomic_store (&processor.sampleAsset, std::shared_ptr<const OrvelProcessor::SampleAsset>());
    processor.sampleSeconds = 0.0f;
    surface.saveToUserBank (false, false);
    EXPECT_EQ (surface.statusMessage, "Load audio or finish recording before saving a waveform.");
    EXPECT_EQ (surface.nameDialog, nullptr);

    // Factory source 0 is "Felt Horizon": its sample is named "Felt Horizon / factory".
    processor.loadFactorySample (0);
    surface.saveToUserBank (false, false);
    auto* dialog = scene.dialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save user waveform");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Felt Horizon");
    EXPECT_TRUE (dialog->getDescription().contains ("Save the full waveform to the User waveform bank."));
    EXPECT_FALSE (scene.bank ("Waveforms").exists());
    scene.answerDialog ("Felt Horizon");
    EXPECT_EQ (surface.statusMessage, "Saved user waveform Felt Horizon");
    const auto saved = scene.bank ("Waveforms").getChildFile ("Felt Horizon.wav");
    ASSERT_TRUE (saved.existsAsFile());
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (saved.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->lengthInSamples, processor.currentSample()->buffer.getNumSamples());

    // A region too short to write: its text, and nothing new in the bank.
    testing_support::setPlain (processor, "trimStart", 0.5f);
    testing_support::setPlain (processor, "trimEnd", 0.5f);
    surface.saveToUserBank (false, true);
    scene.answerDialog ("Short");
    EXPECT_EQ (surface.statusMessage, "The selected region is too short.");
    EXPECT_EQ (entries (scene.bank ("Waveforms")), juce::StringArray ("Felt Horizon.wav"));

    // With the browser open on a folder, the save goes there and the browser shows it; a folder
    // gone while the dialog was open is refused.
    surface.userBankClicked();
    const auto pads = scene.bank ("Waveforms/Pads");
    ASSERT_TRUE (pads.createDirectory());
    testing_support::setPlain (processor, "trimEnd", 1.0f);
    for (bool gone : { false, true })
    {
        SCOPED_TRACE (gone);
        surface.waveformBrowser.currentFolder = pads;
        surface.waveformBrowser.reload ({}, 0);
        surface.saveToUserBank (false, false);
        ASSERT_NE (scene.dialog(), nullptr);
        EXPECT_TRUE (scene.dialog()->getDescription().contains ("Save the full waveform to User Bank / Pads."));
        if (gone)
            ASSERT_TRUE (pads.deleteRecursively());
        scene.answerDialog ("Low");
        if (gone)
        {
            EXPECT_EQ (surface.statusMessage, "The selected waveform folder is unavailable.");
            EXPECT_FALSE (pads.exists());
        }
        else
        {
            EXPECT_EQ (surface.statusMessage, "Saved user waveform Low");
            EXPECT_EQ (surface.waveformBrowser.selectedFile(), pads.getChildFile ("Low.wav"));
        }
    }
    surface.closeWaveformBrowser();

    // A user file named take.WAV proposes "take".
    sample_fixtures::TemporaryFolder files;
    const auto take = files.folder.getChildFile ("take.WAV");
    ASSERT_TRUE (sample_fixtures::writeWav (take, 48000.0, 2, 4800, 16));
    ASSERT_EQ (processor.loadSample (take), juce::String());
    surface.saveToUserBank (false, true);
    ASSERT_NE (scene.dialog(), nullptr);
    EXPECT_EQ (scene.dialog()->getTextEditorContents ("name"), "take");
    scene.answerDialog ({}, juce::KeyPress::escapeKey);
}

// The favourites file: ids 7, 7 and 12 read as {7, 12}; adding 3 writes 3, 7, 12 in order.
TEST (SurfacePresets, FavouritesAreWrittenInOrder)
{
    testing_support::ScopedTemporaryHome home;
    const auto file = home.folder.getChildFile (".config/OrvelGrain/Favorites.xml");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<Favourites><Preset id=\"7\"/><Preset id=\"7\"/><Other id=\"12\"/></Favourites>"));
    OrvelProcessor processor;
    OrvelSurface surface (processor);
    EXPECT_EQ (surface.favourites, (std::set<int> { 7, 12 }));

    surface.favourites.insert (3);
    surface.writeFavourites();
    EXPECT_EQ (file.loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Favorites>\r\n  <Preset id=\"3\"/>\r\n"
                                        "  <Preset id=\"7\"/>\r\n  <Preset id=\"12\"/>\r\n</Favorites>\r\n");
    EXPECT_EQ (entries (file.getParentDirectory()), juce::StringArray ("Favorites.xml"));

    // A missing folder is made.
    file.getParentDirectory().deleteRecursively();
    surface.writeFavourites();
    EXPECT_EQ (OrvelSurface::readFavourites (file), (std::set<int> { 3, 7, 12 }));
}
