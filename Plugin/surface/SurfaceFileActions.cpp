// The surface's traffic with files: drops, the audio import, the factory waveform menu, the user
// waveform bank, the SAVE WAV menu, the project and WAV choosers, and the editor's commands.
#include "surface/OrvelSurface.h"

#include "content/SoundLibrary.h"
#include "core/OrvelProcessor.h"

namespace
{
// Connects buttons, drops and menus to the processor's load and save calls. Menus and choosers
// return at once and report later through a callback, which checks that the surface still exists
// and passes the choice to a handler such as audioChosen or fileChosen. The processor answers with
// an error text, empty on success; state such as the preset name or the open browser changes only
// after that check, and the text or a success message goes to postStatus. waveformBrowserOpen is
// shared by the paths that open and close the browser.
constexpr int userBankId = 99, fullToBankId = 97, regionToBankId = 98;

// One row per file dialog. A null extension also sends fileChosen down its loading path, while
// chooseFile picks the open mode by type == 1, so row 1 must remain the only one without an
// extension.
struct ChooserKind
{
    const char* title;
    const char* pattern;
    const char* extension;  // forced on the written file; none for opening
};

// The index is the type passed to chooseFile, fileChosen and writeChosenFile. The buttons use 0, 1
// and 2 and the SAVE WAV menu uses 2 and 3 as item ids, so the order can't change without changing
// those too.
const ChooserKind chooserKinds[4] {
    { "Save portable project", "*.orvelgrain", "orvelgrain" },
    { "Open project", "*.orvelgrain", nullptr },
    { "Export selected region", "*.wav", "wav" },
    { "Save full waveform", "*.wav", "wav" },
};
}

void OrvelSurface::buildFileActions()
{
    waveformsButton.onClick = [this] { showWaveformMenu(); };
    userBankButton.onClick = [this] { userBankClicked(); };
    saveWavButton.onClick = [this] { showSaveWavMenu(); };
    saveUserPresetButton.onClick = [this] { saveToUserBank (true, false); };
    browseUserPresetsButton.onClick = [this] { showUserPresets(); };
    presetNameButton.onClick = [this] { showPresetMenu (nullptr); };
    importAudioButton.onClick = [this] { chooseAudio(); };
    saveProjectButton.onClick = [this] { chooseFile (0); };
    openProjectButton.onClick = [this] { chooseFile (1); };
    exportRegionButton.onClick = [this] { chooseFile (2); };
    recordStemsButton.onClick = [this] { recordStems(); };
    exportTakeButton.onClick = [this] { exportTake(); };
    clearTakeButton.onClick = [this] { clearTake(); };
    clearSolosButton.onClick = [this] { processor.clearSolos(); };
    resampleButton.onClick = [this] { toggleRecording(); };

    // The browser's own CLOSE, and a user waveform chosen in it: the surface owns both outcomes.
    waveformBrowser.onClose = [this]
    {
        // closeWaveformBrowser makes this check itself; it is repeated here so that a late close
        // doesn't pull the keyboard focus to the button.
        if (! waveformBrowserOpen)
            return;
        closeWaveformBrowser();
        userBankButton.grabKeyboardFocus();
    };
    // The returned text is the error, empty on success. Unlike a drop or the audio chooser, this
    // path doesn't call closeWaveformBrowser, so further waveforms can be tried from the list.
    waveformBrowser.onLoadWaveform = [this] (const juce::File& file) -> juce::String
    {
        // A failure goes back to the browser, which shows it; nothing else changes.
        if (const auto error = processor.loadSample (file); error.isNotEmpty())
            return error;
        waveformReplaced();
        postStatus ("Loaded user waveform " + file.getFileNameWithoutExtension());
        return {};
    };
}

//==============================================================================
bool OrvelSurface::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the count is checked. A file of the wrong type is still accepted and is turned down,
    // with a message, by the load call in filesDropped.
    return files.size() == 1;
}

void OrvelSurface::filesDropped (const juce::StringArray& files, int, int)
{
    // juce::File expects an absolute path and asserts in debug builds on a relative one, so such a
    // drop is ignored before the File is made.
    if (files.isEmpty() || ! juce::File::isAbsolutePath (files[0]))
        return;
    const juce::File file (files[0]);
    // The extension includes its dot and is compared without case, so "Song.ORVELGRAIN" loads as a
    // project; everything else is tried as audio.
    const bool project = file.getFileExtension().equalsIgnoreCase (".orvelgrain");
    const auto error = project ? processor.loadProject (file) : processor.loadSample (file);
    if (error.isEmpty())
    {
        // Done only on success: after a failed load the browser, the preset name and the waveform
        // state stay as they were.
        closeWaveformBrowser();
        if (project)
            userPresetName.clear();
        else
            waveformReplaced();
    }
    postStatus (error.isEmpty() ? "Loaded " + file.getFileName() : error);
}

void OrvelSurface::chooseAudio()
{
    // Kept in a member because launchAsync returns at once and the chooser must live until its
    // callback has run.
    fileChooser = std::make_unique<juce::FileChooser> ("Load audio", juce::File(), "*.wav;*.aif;*.aiff;*.flac;*.mp3",
                                                       true, false, nullptr);
    // The dialog can outlast the surface; the pointer then reads as null and the result is
    // dropped.
    juce::Component::SafePointer<OrvelSurface> surface (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [surface] (const juce::FileChooser& chooser)
                              {
                                  if (surface != nullptr)
                                      surface->audioChosen (chooser.getResult());
                              });
}

void OrvelSurface::audioChosen (const juce::File& file)
{
    // A cancelled dialog yields an empty File, which is no error and posts no status.
    if (file == juce::File())
        return;
    const auto error = processor.loadSample (file);
    if (error.isEmpty())
    {
        waveformReplaced();
        closeWaveformBrowser();
    }
    postStatus (error.isEmpty() ? "Loaded " + file.getFileName() : error);
}

//==============================================================================
void OrvelSurface::showWaveformMenu()
{
    juce::PopupMenu menu;
    const int current = processor.factorySource;
    for (int b = 0; b < SoundLibrary::numSourceBanks; ++b)
    {
        juce::PopupMenu bank;
        // Bank b covers sources b * sourcesPerBank up to the start of the next bank. Ids are the
        // source plus one because PopupMenu reserves 0 for a dismissed menu, so source 0 has id 1.
        for (int s = b * SoundLibrary::sourcesPerBank; s < (b + 1) * SoundLibrary::sourcesPerBank; ++s)
            bank.addItem (s + 1, SoundLibrary::sourceName (s), true, s == current);
        menu.addSubMenu (SoundLibrary::sourceBanks[b], bank);
    }
    menu.addSeparator();
    // This id shares the menu with 1 to numSources and must stay outside that range, since
    // waveformMenuChosen tests it first.
    menu.addItem (userBankId, "User bank");

    juce::Component::SafePointer<OrvelSurface> surface (this);
    openMenu = OrvelMenuPanel::show (menu, juce::PopupMenu::Options().withTargetComponent (&waveformsButton),
                                     [surface] (int id)
                                     {
                                         if (surface != nullptr)
                                             surface->waveformMenuChosen (id);
                                     },
                                     {});
}

void OrvelSurface::waveformMenuChosen (int id)
{
    if (id == userBankId)
    {
        // The flag is set before layout(), so the layout pass already runs with the browser marked
        // open; closeWaveformBrowser clears it before layout() in the same way.
        waveformBrowserOpen = true;
        layout();
        waveformBrowser.open (userBankFolder ("Waveforms"));
    }
    else if (id >= 1 && id <= SoundLibrary::numSources)
        loadWaveform (id - 1);
}

void OrvelSurface::loadWaveform (int source)
{
    // Closing comes first here because no load result is checked; it also stops a running preview
    // before the new source is loaded.
    closeWaveformBrowser();
    processor.loadFactorySample (source);
    waveformReplaced();
    postStatus ("Loaded waveform " + juce::String (SoundLibrary::sourceName (source)) + ".");
}

void OrvelSurface::userBankClicked()
{
    // The button works as a toggle: a second click closes the browser and takes the keyboard focus
    // back.
    if (waveformBrowserOpen)
    {
        closeWaveformBrowser();
        userBankButton.grabKeyboardFocus();
        return;
    }
    waveformBrowserOpen = true;
    layout();
    waveformBrowser.open (userBankFolder ("Waveforms"));
}

void OrvelSurface::closeWaveformBrowser()
{
    // Lets callers close without asking first; when the browser is already shut, no preview is
    // stopped and no layout is run.
    if (! waveformBrowserOpen)
        return;
    waveformBrowserOpen = false;
    processor.stopWaveformPreview();
    // Puts the browser back in its browsing mode, so it isn't left in another one while hidden.
    waveformBrowser.setMode (UserWaveformBrowser::Mode::Browse);
    layout();
}

//==============================================================================
void OrvelSurface::addWaveformSaveActions (juce::PopupMenu& menu)
{
    // Both items are greyed out when there is no sample or while resampling is under way. The
    // caller's menu callback has to handle their two ids.
    const bool sample = processor.sampleSeconds > 0.0f && ! processor.resampling;
    menu.addItem (fullToBankId, "Save full waveform to User bank...", sample);
    menu.addItem (regionToBankId, "Save selected region to User bank...", sample);
}

void OrvelSurface::showSaveWavMenu()
{
    juce::PopupMenu menu;
    addWaveformSaveActions (menu);
    menu.addSeparator();
    menu.addItem (2, "Save selected region...");
    menu.addItem (3, "Save full waveform...");

    juce::Component::SafePointer<OrvelSurface> surface (this);
    openMenu = OrvelMenuPanel::show (menu, juce::PopupMenu::Options().withTargetComponent (&saveWavButton),
                                     [surface] (int id)
                                     {
                                         if (surface == nullptr)
                                             return;
                                         // Ids 2 and 3 go straight through as chooser types, while
                                         // the bank ids differ only in whether the region or the
                                         // whole waveform is saved.
                                         if (id == 2 || id == 3)
                                             surface->chooseFile (id);
                                         else if (id == fullToBankId || id == regionToBankId)
                                             surface->saveToUserBank (false, id == regionToBankId);
                                     },
                                     {});
}

//==============================================================================
void OrvelSurface::chooseFile (int type)
{
    // Guards the table lookup below, which has just the rows 0 to 3.
    if (type < 0 || type > 3)
        return;
    const auto& kind = chooserKinds[type];
    fileChooser = std::make_unique<juce::FileChooser> (kind.title, juce::File(), kind.pattern, true, false, nullptr);
    const int flags = type == 1 ? juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                : juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting;
    juce::Component::SafePointer<OrvelSurface> surface (this);
    fileChooser->launchAsync (flags, [surface, type] (const juce::FileChooser& chooser)
    {
        if (surface != nullptr)
            surface->fileChosen (type, chooser.getResult());
    });
}

void OrvelSurface::fileChosen (int type, const juce::File& chosen)
{
    if (chosen == juce::File() || type < 0 || type > 3)
        return;
    const auto& kind = chooserKinds[type];
    // The opening row has no extension to force, so it must load and return before the code below
    // uses kind.extension.
    if (kind.extension == nullptr)
    {
        const auto error = processor.loadProject (chosen);
        if (error.isEmpty())
            userPresetName.clear();
        postStatus (error.isEmpty() ? "Project restored, including its source audio." : error);
        return;
    }

    // The chooser warned only about the name as chosen; a different file holding the forced
    // name is asked about here and never replaced unasked.
    const auto target = chosen.withFileExtension (kind.extension);
    // Typing "take.aif" for a WAV gives the target "take.wav", which the chooser didn't ask about;
    // when the names match, it already has. The link test catches a symbolic link whose
    // destination is gone, for which exists() is false.
    if (target != chosen && (target.exists() || target.isSymbolicLink()))
    {
        juce::Component::SafePointer<OrvelSurface> surface (this);
        // With a callback the box returns at once, so the write is left to the callback and this
        // call ends below. The target is captured by value to outlive it, and only result 1, the
        // Replace button, writes.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, kind.title,
                                            "\"" + target.getFileName() + "\" already exists. Replace it?", "Replace",
                                            "Cancel", this,
                                            juce::ModalCallbackFunction::create ([surface, type, target] (int result)
                                            {
                                                if (surface != nullptr && result == 1)
                                                    surface->writeChosenFile (type, target);
                                            }));
        return;
    }
    writeChosenFile (type, target);
}

void OrvelSurface::writeChosenFile (int type, const juce::File& target)
{
    // Type 0 writes the project; 2 exports the selected region and 3 the full waveform.
    const auto error = type == 0 ? processor.saveProject (target) : processor.exportSample (target, type == 2, false);
    // The file written, with its forced extension: the name typed may have been another.
    postStatus (error.isEmpty() ? "Saved " + target.getFileName() : error);
}

//==============================================================================
void OrvelSurface::runToolbarAction (int id)
{
    // The order is the id order: id 3 is buttons[2], the save button, whose handler calls
    // chooseFile (0).
    juce::Button* const buttons[] { &variationButton, &resampleButton, &saveProjectButton, &openProjectButton,
                                    &saveUserPresetButton, &helpButton };
    if (id >= 1 && id <= 6)
    {
        // Runs the handler directly, so it works even when the button itself is hidden, and a
        // button without a handler is skipped.
        if (auto& click = buttons[id - 1]->onClick)
            click();
    }
    else if (id == 11)
    {
        // The rolled sound no longer matches the named user preset, so the name goes first. The
        // text returned here is a description for the status line, not an error.
        userPresetName.clear();
        const auto description = processor.rollAmbientPatch (0);
        postStatus ("Full ambient patch: " + description
                    + ". Undo restores the previous sound; Perform offers Preview / Keep / Revert.");
    }
    else if (id == 12)
    {
        processor.keepPreview();
        loadPreset (SoundLibrary::initPreset);
    }
}
