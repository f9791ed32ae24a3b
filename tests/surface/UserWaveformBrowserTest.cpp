// User waveform browser: listing, search, preview, load, renames and moves that never replace a
// file, folders and the Trash, driven through a real window with clicks, typing and keys.
#include "content/SampleFixtures.h"
#include "core/OrvelProcessor.h"
#include "editor/WindowDriver.h"
#include "surface/UserWaveformBrowser.h"

#include <sys/stat.h>

namespace
{
const juce::String defaultStatus = "Preview a sound, or load it as your current source.";

// The inode of a path: the same number after an operation means the file itself was kept.
ino_t inodeOf (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
}

juce::String contentOf (const juce::File& file)
{
    return file.loadFileAsString();
}

// HOME and the desktop data folder (where the Trash lives) in a fresh folder; a bank below them.
struct BankHome
{
    testing_support::ScopedTemporaryHome home;
    juce::String previousData;

    BankHome()
    {
        if (const char* data = std::getenv ("XDG_DATA_HOME"))
            previousData = data;
        setenv ("XDG_DATA_HOME", home.folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    }
    ~BankHome()
    {
        if (previousData.isNotEmpty())
            setenv ("XDG_DATA_HOME", previousData.toRawUTF8(), 1);
        else
            unsetenv ("XDG_DATA_HOME");
    }

    juce::File root() const { return home.folder.getChildFile (".config/OrvelGrain/Waveforms"); }
    juce::File trash() const { return home.folder.getChildFile (".local/share/Trash"); }

    // A small WAV file whose text content tells it apart.
    juce::File wav (const juce::String& relativePath) const
    {
        const auto file = root().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (sample_fixtures::writeWav (file, 48000.0, 2, 64 + relativePath.length(), 16));
        return file;
    }
};

// The browser at its SOUND page size inside an editor on the desktop, with a processor that plays.
struct Scene
{
    BankHome bank;
    window_driver::Window window { 760, 460 };
    OrvelProcessor processor;
    window_driver::StubEditor editor { processor };
    UserWaveformBrowser browser { processor };
    int closes = 0;
    juce::Array<juce::File> loads;
    juce::String loadError;

    Scene()
    {
        processor.prepareToPlay (48000.0, 480);
        editor.setBounds (0, 0, 760, 460);
        window.top.addAndMakeVisible (editor);
        browser.setBounds (16, 20, 699, 401);
        editor.addAndMakeVisible (browser);
        browser.onClose = [this] { ++closes; };
        browser.onLoadWaveform = [this] (const juce::File& file)
        {
            loads.add (file);
            return loadError;
        };
    }

    juce::StringArray rowNames()
    {
        juce::StringArray names;
        for (int r = 0; r < browser.getNumRows(); ++r)
            names.add (browser.getNameForRow (r));
        return names;
    }

    juce::StringArray folderNames() const
    {
        juce::StringArray names;
        for (const auto& folder : browser.folders)
            names.add (browser.folderLabel (folder));
        return names;
    }

    juce::String status() const { return browser.statusLabel.getText(); }

    void selectRow (const juce::String& name)
    {
        const int row = rowNames().indexOf (name);
        ASSERT_GE (row, 0) << name;
        window.click (browser.list, juce::Point<int> (100, row * UserWaveformBrowser::rowHeight + 14));
        ASSERT_EQ (browser.list.getSelectedRow(), row);
    }

    // Replaces the focused text editor's text and lets its Return or Escape handler run.
    void typeAndPress (const juce::String& text, int keyCode)
    {
        window.press (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        window.press (juce::KeyPress::deleteKey);
        window.type (text);
        window.press (keyCode);
        testing_support::pumpMessages (30);
    }

    // Picks the row with `text` in the menu the last button opened.
    void pick (const juce::String& text)
    {
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return browser.openMenu != nullptr; }, 5000));
        auto* panel = browser.openMenu.getComponent();
        for (size_t i = 0; i < panel->visible.size(); ++i)
            if (panel->visible[i]->text.endsWith (text))
            {
                window.click (*panel->rowButtons[i]);
                testing_support::pumpMessagesUntil ([this] { return browser.openMenu == nullptr; }, 5000);
                return;
            }
        FAIL() << "no menu row " << text;
    }
};
}

// The exclusive rename and its link stand-in: an existing target of either kind is never
// replaced, whichever way the rename goes.
TEST (UserWaveformBrowser, RenameWithoutReplacingNeverReplaces)
{
    sample_fixtures::TemporaryFolder folder;
    struct Case { const char* name; const char* target; bool targetIsFolder, sourceIsFolder, byLink, moves; };
    const Case cases[] {
        { "absent target", "b.wav", false, false, false, true },
        { "existing file", "b.wav", false, false, false, false },
        { "existing folder", "b", true, false, false, false },
        { "folder to absent", "d", false, true, false, true },
        { "folder onto folder", "d", true, true, false, false },
        { "link: absent target", "b.wav", false, false, true, true },
        { "link: existing file", "b.wav", false, false, true, false },
        { "link: existing folder", "b", true, false, true, false },
        { "link: a folder never", "d", false, true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const bool existing = juce::String (c.name).contains ("existing") || juce::String (c.name).contains ("onto");
        const auto from = folder[c.sourceIsFolder ? "source" : "a.wav"];
        const auto to = folder[c.target];
        from.deleteRecursively();
        to.deleteRecursively();
        ASSERT_TRUE (c.sourceIsFolder ? from.getChildFile ("inside.wav").create().wasOk() : from.replaceWithText ("from"));
        if (existing)
        {
            ASSERT_TRUE (c.targetIsFolder ? to.getChildFile ("kept.wav").create().wasOk() : to.replaceWithText ("kept"));
        }

        const bool moved = c.byLink ? UserWaveformBrowser::renameByLink (from, to)
                                    : UserWaveformBrowser::renameWithoutReplacing (from, to);
        EXPECT_EQ (moved, c.moves);
        EXPECT_EQ (from.exists(), ! c.moves);
        if (c.moves)
        {
            EXPECT_TRUE (c.sourceIsFolder ? to.getChildFile ("inside.wav").existsAsFile() : contentOf (to) == "from");
        }
        else if (existing && c.targetIsFolder)
        {
            EXPECT_TRUE (to.getChildFile ("kept.wav").existsAsFile());
        }
        else if (existing)
        {
            EXPECT_EQ (contentOf (to), "kept");
        }
        to.deleteRecursively();
    }
}

// What is listed: WAV files (any case) and folders, never hidden entries or symbolic links, in
// path order; a search covers every folder and names each row's folder.
TEST (UserWaveformBrowser, ListsTheBankAndSearchesAllFolders)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    auto& bank = scene.bank;
    bank.wav ("Bell.wav");
    bank.wav ("Dusk/dusk.wav");
    bank.wav ("Dusk/Night.WAV");
    bank.wav ("Zeta/dawn.wav");
    bank.wav ("Dusk/Deep/drone.wav");
    bank.wav (".hidden/dim.wav");
    bank.wav (".dot.wav");
    bank.root().getChildFile ("notes.txt").replaceWithText ("x");
    sample_fixtures::TemporaryFolder outside;
    outside["Elsewhere"].createDirectory();
    ASSERT_TRUE (sample_fixtures::writeWav (outside["Elsewhere"].getChildFile ("dune.wav"), 48000.0, 2, 64, 16));
    ASSERT_TRUE (outside["Elsewhere"].createSymbolicLink (bank.root().getChildFile ("Linked"), true));
    ASSERT_TRUE (outside["Elsewhere"].getChildFile ("dune.wav").createSymbolicLink (bank.root().getChildFile ("dune.wav"), true));
    ASSERT_EQ (::mkfifo (bank.root().getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);

    scene.browser.open (bank.root());
    EXPECT_EQ (scene.folderNames(), juce::StringArray ({ "Bank root", "Dusk", "Dusk/Deep", "Zeta" }));
    EXPECT_EQ (scene.browser.folderChoice.getText(), "Bank root");
    EXPECT_EQ (scene.rowNames(), juce::StringArray ({ "Bell" }));
    EXPECT_EQ (scene.browser.list.getSelectedRow(), 0);
    EXPECT_EQ (scene.status(), defaultStatus);

    // Choosing a folder in the list of folders shows its own files only.
    scene.window.click (scene.browser.folderChoice);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return scene.browser.folderChoice.openPanel != nullptr; }));
    auto* panel = scene.browser.folderChoice.openPanel.getComponent();
    scene.window.click (*panel->rowButtons[1]);
    EXPECT_EQ (scene.browser.currentFolder, bank.root().getChildFile ("Dusk"));
    EXPECT_EQ (scene.rowNames(), juce::StringArray ({ "Night", "dusk" })) << "the framework's order: case first on Linux";

    scene.window.click (scene.browser.searchBox);
    scene.window.type ("D");
    testing_support::pumpMessages (30); // the search box reports its changes on the next turn
    EXPECT_EQ (scene.rowNames(), juce::StringArray ({ "drone  /  Dusk/Deep", "dusk  /  Dusk", "dawn  /  Zeta" }))
        << "any case, path order, nothing behind a link";
    EXPECT_EQ (scene.status(), "3 matches across all folders.");
    scene.window.type ("aw");
    testing_support::pumpMessages (30);
    EXPECT_EQ (scene.rowNames(), juce::StringArray ({ "dawn  /  Zeta" }));
    EXPECT_EQ (scene.status(), "1 match across all folders.");
    scene.window.type ("x");
    testing_support::pumpMessages (30);
    EXPECT_EQ (scene.browser.getNumRows(), 0);
    EXPECT_EQ (scene.status(), "No matches in the User waveform bank.");

    // Escape clears the search, back to the folder; Escape on an empty search closes.
    scene.window.press (juce::KeyPress::escapeKey);
    testing_support::pumpMessages (30);
    EXPECT_EQ (scene.browser.searchBox.getText(), "");
    EXPECT_EQ (scene.rowNames(), juce::StringArray ({ "Night", "dusk" }));
    EXPECT_EQ (scene.closes, 0);
    scene.window.press (juce::KeyPress::escapeKey);
    testing_support::pumpMessages (30);
    EXPECT_EQ (scene.closes, 1);

    // An empty folder says how to fill it.
    scene.browser.currentFolder = bank.root().getChildFile ("Dusk/Deep");
    bank.root().getChildFile ("Dusk/Deep/drone.wav").deleteFile();
    scene.browser.reload ({}, 0);
    EXPECT_EQ (scene.status(), "This folder is empty. Use Save WAV to add a sound.");
    EXPECT_FALSE (scene.browser.loadButton.isEnabled());
}

// Renaming: the same name changes nothing, a typed ".WAV" goes, an existing name is refused
// without touching either file and keeps the rename open, bad names are refused, and a change of
// case alone is a real rename.
TEST (UserWaveformBrowser, RenamesAWaveformWithoutReplacing)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    const auto dusk = scene.bank.wav ("dusk.wav");
    const auto night = scene.bank.wav ("night.wav");
    const auto nightBytes = contentOf (night);
    scene.browser.open (scene.bank.root());
    scene.selectRow ("dusk");

    scene.window.click (scene.browser.renameButton);
    EXPECT_EQ (scene.browser.mode, UserWaveformBrowser::Mode::RenameWaveform);
    EXPECT_TRUE (scene.browser.nameEditor.isVisible());
    EXPECT_EQ (scene.browser.nameEditor.getText(), "dusk");
    EXPECT_EQ (scene.browser.nameEditor.getHighlightedText(), "dusk");
    EXPECT_EQ (scene.browser.confirmButton.getButtonText(), "Save name");
    EXPECT_EQ (scene.status(), "Enter a new name for this waveform.");
    EXPECT_FALSE (scene.browser.list.isEnabled());
    EXPECT_FALSE (scene.browser.previewButton.isVisible());

    const auto inode = inodeOf (dusk);
    scene.typeAndPress ("dusk", juce::KeyPress::returnKey);
    EXPECT_EQ (scene.status(), "Renamed to \"dusk\".");
    EXPECT_EQ (scene.browser.mode, UserWaveformBrowser::Mode::Browse);
    EXPECT_EQ (inodeOf (dusk), inode) << "the same name leaves the file alone";

    struct Refused { const char* typed; const char* status; };
    for (const auto& c : { Refused { "night", "A waveform with that name already exists." },
                           Refused { "night.wav", "A waveform with that name already exists." },
                           Refused { "", "Enter a waveform name." },
                           Refused { "   ", "Enter a waveform name." },
                           Refused { "/:*?", "Enter a waveform name." },
                           Refused { ".wav", "Enter a waveform name." },
                           Refused { ".hidden", "Enter a waveform name." } })
    {
        SCOPED_TRACE (c.typed);
        scene.selectRow ("dusk");
        scene.window.click (scene.browser.renameButton);
        scene.typeAndPress (c.typed, juce::KeyPress::returnKey);
        EXPECT_EQ (scene.status(), c.status);
        EXPECT_EQ (scene.browser.mode, UserWaveformBrowser::Mode::RenameWaveform) << "the user may correct the name";
        EXPECT_EQ (inodeOf (dusk), inode);
        EXPECT_EQ (contentOf (night), nightBytes);
        scene.window.press (juce::KeyPress::escapeKey);
        testing_support::pumpMessages (30);
        EXPECT_EQ (scene.browser.mode, UserWaveformBrowser::Mode::Browse);
    }

    scene.selectRow ("dusk");
    scene.window.click (scene.browser.renameButton);
    scene.typeAndPress ("  Evening.WAV ", juce::KeyPress::returnKey);
    const auto evening = scene.bank.root().getChildFile ("Evening.wav");
    EXPECT_EQ (scene.status(), "Renamed to \"Evening\".");
    EXPECT_EQ (inodeOf (evening), inode);
    EXPECT_FALSE (dusk.exists());
    EXPECT_EQ (scene.browser.selectedFile(), evening);

    // A change of case alone.
    scene.window.click (scene.browser.renameButton);
    scene.typeAndPress ("evening", juce::KeyPress::returnKey);
    EXPECT_EQ (scene.status(), "Renamed to \"evening\".");
    EXPECT_EQ (scene.rowNames(), juce::StringArray ({ "evening", "night" }));
    EXPECT_EQ (inodeOf (scene.bank.root().getChildFile ("evening.wav")), inode);

    // A file that vanished behind the browser's back rebuilds the view.
    scene.selectRow ("night");
    scene.window.click (scene.browser.renameButton);
    night.deleteFile();
    scene.typeAndPress ("day", juce::KeyPress::returnKey);
    EXPECT_EQ (scene.status(), "This waveform is no longer in the bank.");
    EXPECT_EQ (scene.rowNames(), juce::StringArray ({ "evening" }));
    EXPECT_FALSE (scene.bank.root().getChildFile ("day.wav").exists());
}

// Moving: the menu lists every folder with the file's own ticked and disabled; a name already in
// the destination is refused and both files stay; Move to... needs a second folder and Folder
// actions a folder below the root.
TEST (UserWaveformBrowser, MovesAWaveformWithoutReplacing)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    const auto dusk = scene.bank.wav ("dusk.wav");
    scene.browser.open (scene.bank.root());
    EXPECT_FALSE (scene.browser.moveButton.isEnabled()) << "only the root";
    EXPECT_FALSE (scene.browser.folderActionsButton.isEnabled()) << "the root is selected";

    const auto other = scene.bank.wav ("Pads/dusk.wav");
    const auto otherBytes = contentOf (other);
    const auto duskBytes = contentOf (dusk);
    scene.browser.reload ({}, 0);
    ASSERT_TRUE (scene.browser.moveButton.isEnabled());
    scene.window.click (scene.browser.moveButton);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return scene.browser.openMenu != nullptr; }));
    const auto& items = scene.browser.openMenu->root;
    ASSERT_EQ (items.size(), 2u);
    EXPECT_TRUE (items[0].ticked);
    EXPECT_FALSE (items[0].enabled);
    EXPECT_TRUE (items[1].enabled);
    scene.pick ("Pads");
    EXPECT_EQ (scene.status(), "A waveform with that name already exists in this folder.");
    EXPECT_EQ (contentOf (dusk), duskBytes);
    EXPECT_EQ (contentOf (other), otherBytes);

    other.deleteFile();
    scene.window.click (scene.browser.moveButton);
    scene.pick ("Pads");
    EXPECT_EQ (scene.status(), "Moved to Pads.");
    EXPECT_FALSE (dusk.exists());
    EXPECT_EQ (contentOf (other), duskBytes);
    EXPECT_EQ (scene.browser.currentFolder, scene.bank.root().getChildFile ("Pads"));
    EXPECT_EQ (scene.browser.selectedFile(), other);
    EXPECT_TRUE (scene.browser.folderActionsButton.isEnabled());

    // A destination that became a symbolic link is no destination.
    sample_fixtures::TemporaryFolder outside;
    scene.bank.root().getChildFile ("Later").createDirectory();
    scene.browser.reload (other, 0);
    scene.window.click (scene.browser.moveButton);
    ASSERT_TRUE (scene.bank.root().getChildFile ("Later").deleteRecursively());
    ASSERT_TRUE (outside.folder.createSymbolicLink (scene.bank.root().getChildFile ("Later"), true));
    scene.pick ("Later");
    EXPECT_EQ (scene.status(), "The source or destination folder is unavailable.");
    EXPECT_TRUE (other.existsAsFile());
    EXPECT_TRUE (outside.entries().isEmpty());
    EXPECT_EQ (scene.folderNames(), juce::StringArray ({ "Bank root", "Pads" }));
}

// Folders: the first one creates the bank itself; a rename onto a taken name is refused; the
// Trash takes a folder with everything inside and the view shows its parent; items in the Trash
// carry their restore record.
TEST (UserWaveformBrowser, CreatesRenamesAndTrashesFolders)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    const auto root = scene.bank.root();
    scene.browser.open (root);
    EXPECT_FALSE (root.exists());
    EXPECT_EQ (scene.status(), "This folder is empty. Use Save WAV to add a sound.");

    scene.window.click (scene.browser.newFolderButton);
    EXPECT_EQ (scene.status(), "Create a folder inside Bank root.");
    EXPECT_EQ (scene.browser.confirmButton.getButtonText(), "Create folder");
    scene.typeAndPress ("Pads", juce::KeyPress::returnKey);
    EXPECT_EQ (scene.status(), "Created folder Pads.");
    EXPECT_TRUE (root.getChildFile ("Pads").isDirectory());
    EXPECT_EQ (scene.browser.currentFolder, root.getChildFile ("Pads"));

    for (const auto* typed : { "", ".x", "  " })
    {
        scene.window.click (scene.browser.newFolderButton);
        scene.typeAndPress (typed, juce::KeyPress::returnKey);
        EXPECT_EQ (scene.status(), "Enter a folder name.");
        scene.window.click (scene.browser.cancelButton);
    }
    scene.bank.wav ("Pads/Soft/a.wav");
    scene.bank.wav ("Keys/b.wav");
    scene.browser.reload ({}, 0);
    scene.window.click (scene.browser.newFolderButton);
    scene.typeAndPress ("Soft", juce::KeyPress::returnKey);
    EXPECT_EQ (scene.status(), "That name is already in use in this folder.");
    EXPECT_EQ (scene.browser.mode, UserWaveformBrowser::Mode::NewFolder);
    scene.window.click (scene.browser.cancelButton);

    // Rename Pads onto Keys: refused, both kept.
    scene.window.click (scene.browser.folderActionsButton);
    scene.pick ("Rename folder");
    EXPECT_EQ (scene.browser.mode, UserWaveformBrowser::Mode::RenameFolder);
    EXPECT_EQ (scene.browser.nameEditor.getText(), "Pads");
    EXPECT_EQ (scene.browser.nameEditor.getTitle(), "Folder name");
    scene.typeAndPress ("Keys", juce::KeyPress::returnKey);
    EXPECT_EQ (scene.status(), "That name is already in use in this folder.");
    EXPECT_TRUE (root.getChildFile ("Keys/b.wav").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("Pads/Soft/a.wav").existsAsFile());
    scene.typeAndPress ("Textures", juce::KeyPress::returnKey);
    EXPECT_EQ (scene.status(), "Renamed folder to \"Textures\".");
    EXPECT_TRUE (root.getChildFile ("Textures/Soft/a.wav").existsAsFile());
    EXPECT_EQ (scene.browser.currentFolder, root.getChildFile ("Textures"));

    // Trash the folder Textures/Soft with its file: it asks first, then shows Textures.
    scene.browser.currentFolder = root.getChildFile ("Textures/Soft");
    scene.browser.reload ({}, 0);
    scene.window.click (scene.browser.folderActionsButton);
    scene.pick ("Move folder to Trash");
    EXPECT_EQ (scene.browser.mode, UserWaveformBrowser::Mode::TrashFolder);
    EXPECT_EQ (scene.status(), "Move \"Textures/Soft\" and everything inside to Trash?");
    EXPECT_EQ (scene.browser.confirmButton.getButtonText(), "Move to Trash");
    EXPECT_TRUE (root.getChildFile ("Textures/Soft").isDirectory()) << "nothing before the confirmation";
    scene.window.click (scene.browser.confirmButton);
    EXPECT_EQ (scene.status(), "Moved \"Soft\" to Trash.");
    EXPECT_FALSE (root.getChildFile ("Textures/Soft").exists());
    EXPECT_EQ (scene.browser.currentFolder, root.getChildFile ("Textures"));
    const auto trash = scene.bank.trash();
    EXPECT_TRUE (trash.getChildFile ("files/Soft/a.wav").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info/Soft.trashinfo").existsAsFile());

    // And a waveform.
    scene.browser.currentFolder = root.getChildFile ("Keys");
    scene.browser.reload ({}, 0);
    scene.window.click (scene.browser.trashButton);
    EXPECT_EQ (scene.status(), "Move \"b\" to Trash?");
    scene.window.click (scene.browser.confirmButton);
    EXPECT_EQ (scene.status(), "Moved \"b\" to Trash.");
    EXPECT_FALSE (root.getChildFile ("Keys/b.wav").exists());
    const auto record = trash.getChildFile ("info/b.wav.trashinfo").loadFileAsString();
    // The scratch path has no characters that the record escapes.
    EXPECT_TRUE (record.contains ("Path=" + root.getChildFile ("Keys/b.wav").getFullPathName() + "\n")) << record;
    EXPECT_TRUE (trash.getChildFile ("files/b.wav").existsAsFile());
}

// Keys: Escape cancels an edit and then closes; Space previews only while browsing; the preview
// reports the player's own text, follows the player and stops with a new selection; a load
// closes the browser unless it fails.
TEST (UserWaveformBrowser, KeysPreviewAndLoad)
{
    Scene scene;
    REQUIRE_WINDOW (scene);
    scene.bank.wav ("a.wav");
    scene.bank.wav ("b.wav");
    scene.browser.open (scene.bank.root());
    scene.selectRow ("a");

    scene.window.press (juce::KeyPress::spaceKey);
    EXPECT_TRUE (scene.processor.previewPlaying.load());
    EXPECT_EQ (scene.status(), "Auditioning a");
    EXPECT_EQ (scene.browser.previewButton.getButtonText(), "Stop preview");
    EXPECT_TRUE (scene.browser.previewButton.getToggleState());
    scene.window.press (juce::KeyPress::spaceKey);
    EXPECT_FALSE (scene.processor.previewPlaying.load());
    EXPECT_EQ (scene.status(), "Preview stopped.");
    EXPECT_EQ (scene.browser.previewButton.getButtonText(), "Preview");

    // The player reaching the end of the file.
    scene.window.click (scene.browser.previewButton);
    ASSERT_TRUE (scene.processor.previewPlaying.load());
    testing_support::renderBlocks (scene.processor, 480, 2);
    scene.browser.syncPreview();
    EXPECT_EQ (scene.status(), "Preview finished.");
    EXPECT_FALSE (scene.browser.previewButton.getToggleState());

    // Another row stops the preview.
    scene.window.click (scene.browser.previewButton);
    scene.selectRow ("b");
    EXPECT_FALSE (scene.processor.previewPlaying.load());

    // Space is no preview while renaming; Escape cancels, then closes.
    scene.window.click (scene.browser.renameButton);
    scene.window.press (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
    EXPECT_FALSE (scene.processor.previewPlaying.load());
    EXPECT_EQ (scene.browser.nameEditor.getText(), " ");
    scene.window.press (juce::KeyPress::escapeKey);
    testing_support::pumpMessages (30);
    EXPECT_EQ (scene.browser.mode, UserWaveformBrowser::Mode::Browse);
    EXPECT_EQ (scene.closes, 0);
    scene.window.click (scene.browser.trashButton);
    EXPECT_TRUE (scene.browser.cancelButton.hasKeyboardFocus (false));
    scene.window.press (juce::KeyPress::spaceKey);
    EXPECT_FALSE (scene.processor.previewPlaying.load());
    scene.window.press (juce::KeyPress::escapeKey);
    EXPECT_EQ (scene.browser.mode, UserWaveformBrowser::Mode::Browse);
    EXPECT_TRUE (scene.bank.root().getChildFile ("b.wav").existsAsFile());
    scene.window.press (juce::KeyPress::escapeKey);
    EXPECT_EQ (scene.closes, 1);

    // Without audio the player's own text.
    scene.processor.releaseResources();
    scene.window.click (scene.browser.previewButton);
    EXPECT_EQ (scene.status(), "Audio output is unavailable. Check your audio settings.");
    EXPECT_FALSE (scene.browser.previewButton.getToggleState());

    // A failed load reports and stays; a load closes.
    scene.loadError = "Cannot decode this file. Choose WAV, AIFF, FLAC or MP3.";
    scene.window.doubleClick (scene.browser.list, juce::Point<int> (100, 14));
    EXPECT_EQ (scene.loads.size(), 1);
    EXPECT_EQ (scene.status(), scene.loadError);
    EXPECT_EQ (scene.closes, 1);
    scene.loadError = {};
    scene.window.press (juce::KeyPress::returnKey);
    EXPECT_EQ (scene.loads.size(), 2);
    EXPECT_EQ (scene.loads[1], scene.bank.root().getChildFile ("a.wav"));
    EXPECT_EQ (scene.closes, 2);
}
