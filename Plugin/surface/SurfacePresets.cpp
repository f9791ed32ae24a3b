// Factory presets, the preset picker, the user banks of presets and waveforms, and the favourites
// file. A save into a user bank never replaces a file: it is written under a hidden name and then
// takes the first free name with a rename that refuses an existing target.
#include "surface/OrvelSurface.h"

#include "content/OrvelFiles.h"
#include "content/SoundLibrary.h"
#include "core/OrvelProcessor.h"

#include <cstring>

namespace
{
// Turns menu choices into preset loads and saves, and typed names into files. The picker and the
// user preset menu use one set of ids, so user choices from both end in handleUserPreset. A save
// runs from prepareNameDialog through an asynchronous dialog to saveNamed and then
// saveWithoutReplacing. userPresetName ties the two halves together: it holds the user preset last
// loaded or saved, and is empty after a factory load. Results are reported through postStatus, and
// in the file operations an empty error string means success.
const char* const presetsFolder = "Presets";
const char* const waveformsFolder = "Waveforms";
const char* const presetExtension = ".orvelgrain";
// One id space serves both kinds of preset: factory presets use 1..numPresets and user files count
// up from 1001. The factory count must therefore stay below 1000, or the picker would send a
// factory choice to the user handler.
constexpr int saveId = 1000, firstUserId = 1001, userBankItem = 13;

// The factory banks in the picker's order: the last bank first, then the others in order.
std::vector<int> pickerBankOrder()
{
    // With four banks the order is 3, 0, 1, 2.
    std::vector<int> order { SoundLibrary::numPresetBanks - 1 };
    for (int b = 0; b < SoundLibrary::numPresetBanks - 1; ++b)
        order.push_back (b);
    return order;
}

// The sample's name as a waveform name: without " / factory" and a trailing audio extension.
juce::String defaultWaveformName (juce::String name)
{
    // "Dusk.wav / factory" becomes "Dusk.wav" here and "Dusk" in the loop. Only one extension is
    // removed, so "Dusk.mp3.wav" becomes "Dusk.mp3".
    name = name.upToFirstOccurrenceOf (" / factory", false, false);
    for (auto* extension : { ".wav", ".aif", ".aiff", ".flac", ".mp3" })
        if (name.endsWithIgnoreCase (extension))
            return name.upToLastOccurrenceOf (extension, false, true);
    return name;
}

// "Dusk(2)" counts on from 2, as the framework's numbering of a taken name does.
std::pair<juce::String, int> bracketedNumber (const juce::String& name)
{
    const auto open = name.lastIndexOfChar ('('), close = name.lastIndexOfChar (')');
    // Needs text before the bracket and at least one digit inside it, with the bracket at the very
    // end. "(2)" and "Dusk()" therefore stay whole and count from 1, so their next number is 2.
    if (open > 0 && close == name.length() - 1 && close > open + 1
        && name.substring (open + 1, close).containsOnly ("0123456789"))
        return { name.substring (0, open), name.substring (open + 1, close).getIntValue() };
    return { name, 1 };
}
}

void OrvelSurface::postStatus (const juce::String& text)
{
    statusMessage = text;
    statusFlash = 180;
    repaint();
}

//==============================================================================
void OrvelSurface::loadPreset (int index)
{
    // Everything up to endEdit, including restoring the transport, belongs to one edit. An early
    // return added between them would leave the edit open.
    processor.beginEdit ("Load preset");
    // The picker ticks a factory entry only while this name is empty.
    userPresetName.clear();
    // A preset may start the transport; loading one never does.
    const float playing = processor.rawValue ("playing");
    // The playing value had to be read before this call, which may change it.
    processor.applyPreset (index);
    if (auto* parameter = processor.parameterTable.parameter ("playing"))
    {
        parameter->beginChangeGesture();
        // The host interface takes values from 0 to 1, so the plain value is converted first. The
        // gesture calls around it mark the change as one complete move for the host.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (playing));
        parameter->endChangeGesture();
    }
    postStatus ("Loaded " + presetName (index) + ".");
    processor.endEdit();
}

void OrvelSurface::showPresetMenu (juce::Component* anchor)
{
    // The list is read once per opening and later copied into the callback, so an id still points
    // at the file shown even if the folder changes while the picker is open.
    const auto files = userBankFiles (presetsFolder, juce::String ("*") + presetExtension);
    std::vector<OrvelPresetPicker::Bank> banks;
    const int current = processor.preset;
    for (int b : pickerBankOrder())
    {
        OrvelPresetPicker::Bank bank { SoundLibrary::presetBanks[b], {}, false };
        // A bank runs up to the start of the next one, so presetBankStarts needs one entry more
        // than there are banks.
        for (int p = SoundLibrary::presetBankStarts[b]; p < SoundLibrary::presetBankStarts[b + 1]; ++p)
        {
            const bool ticked = userPresetName.isEmpty() && p == current;
            // Ids are one above the preset index, which leaves 0 for rows that cannot be chosen;
            // the callback takes the 1 off again.
            bank.entries.push_back ({ p + 1, presetName (p), ticked, true });
            bank.ticked = bank.ticked || ticked;
        }
        banks.push_back (std::move (bank));
    }

    OrvelPresetPicker::Bank user { "User", {}, userPresetName.isNotEmpty() };
    user.entries.push_back ({ saveId, "Save current preset...", false, true });
    if (files.isEmpty())
        user.entries.push_back ({ 0, "No saved presets", false, false });
    for (int i = 0; i < files.size(); ++i)
    {
        const auto name = files[i].getFileNameWithoutExtension();
        user.entries.push_back ({ firstUserId + i, name, name == userPresetName, true });
    }
    banks.push_back (std::move (user));

    // Removes an earlier picker before the new one is built, so the two do not exist side by side.
    presetPicker.reset();
    auto& at = anchor != nullptr ? *anchor : static_cast<juce::Component&> (presetNameButton);
    auto* host = at.getTopLevelComponent();
    // The choice arrives later, when the surface may be gone; the pointer then reads as null and
    // the callback does nothing.
    juce::Component::SafePointer<OrvelSurface> surface (this);
    presetPicker = std::make_unique<OrvelPresetPicker> (*host, at, std::move (banks), [surface, files] (int id)
    {
        if (surface == nullptr)
            return;
        // User ids are tested first. Of the rest only 1..numPresets load something, so 0 is
        // ignored.
        if (id >= saveId)
            surface->handleUserPreset (id, files);
        else if (id >= 1 && id <= SoundLibrary::numPresets)
            surface->loadPreset (id - 1);
    });
}

//==============================================================================
juce::File OrvelSurface::userBankFolder (const juce::String& name)
{
    // Only builds the path. The folder is created by the first save, and until then a search in it
    // finds no files.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("OrvelGrain")
        .getChildFile (name);
}

juce::Array<juce::File> OrvelSurface::userBankFiles (const juce::String& name, const juce::String& wildcard)
{
    // Subfolders are not searched. Hidden files are left out, which is why saveNamed refuses names
    // with a leading dot: on systems where the dot hides a file, such a preset would not be
    // listed.
    auto files = userBankFolder (name).findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false,
                                                       wildcard, juce::File::FollowSymlinks::yes);
    // A directory search promises no useful order, so sorting without regard to case keeps the
    // menus steady from one opening to the next.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
    return files;
}

void OrvelSurface::handleUserPreset (int id, const juce::Array<juce::File>& files)
{
    if (id == saveId)
    {
        saveToUserBank (true, false);
        return;
    }
    // Id 1003 is index 2. The check below drops ids outside the list, including 0.
    const int index = id - firstUserId;
    if (index < 0 || index >= files.size())
        return;
    const auto& file = files.getReference (index);
    const auto error = processor.loadProject (file);
    // Changed only on success, so after a failed load the picker still ticks the earlier preset.
    if (error.isEmpty())
        userPresetName = file.getFileNameWithoutExtension();
    postStatus (error.isEmpty() ? "Loaded user preset " + userPresetName : error);
}

void OrvelSurface::addUserPresets (juce::PopupMenu& menu, const juce::Array<juce::File>& files)
{
    // These ids match the picker's user bank, which lets handleUserPreset serve both.
    menu.addItem (saveId, "Save current preset...");
    menu.addSeparator();
    if (files.isEmpty())
        menu.addItem (0, "No saved presets", false);
    for (int i = 0; i < files.size(); ++i)
        menu.addItem (firstUserId + i, files[i].getFileNameWithoutExtension());
}

void OrvelSurface::showUserPresets()
{
    const auto files = userBankFiles (presetsFolder, juce::String ("*") + presetExtension);
    juce::PopupMenu menu;
    addUserPresets (menu, files);
    juce::Component::SafePointer<OrvelSurface> surface (this);
    openMenu = OrvelMenuPanel::show (menu, juce::PopupMenu::Options().withTargetComponent (&browseUserPresetsButton),
                                     [surface, files] (int id)
                                     {
                                         // An id of 0 means the menu was closed without a choice.
                                         if (surface != nullptr && id != 0)
                                             surface->handleUserPreset (id, files);
                                     },
                                     {});
}

//==============================================================================
bool OrvelSurface::prepareNameDialog (bool preset, bool region, juce::File& root, juce::File& target)
{
    juce::String name;
    if (preset)
    {
        name = userPresetName;
        // For presets both paths are the bank itself; waveforms may go into a subfolder of their
        // root.
        root = target = userBankFolder (presetsFolder);
    }
    else
    {
        // Written as a negated test so that a NaN length is refused too. This exit comes before a
        // dialog is made, so the caller must stop on false.
        if (! (processor.sampleSeconds > 0.0f) || processor.resampling)
        {
            postStatus ("Load audio or finish recording before saving a waveform.");
            return false;
        }
        name = defaultWaveformName (processor.sampleName());
        root = userBankFolder (waveformsFolder);
        // An open browser decides the folder, so the file is saved where the user is looking.
        target = waveformBrowserOpen ? waveformBrowser.currentFolder : root;
    }

    // For a subfolder such as Drums the message reads "User Bank / Drums".
    const auto location = target == root ? juce::String ("the User waveform bank")
                                         : "User Bank / " + target.getRelativePathFrom (root);
    const auto message = preset ? juce::String ("The preset includes its source waveform.")
                                : juce::String (region ? "Save the selected region to " : "Save the full waveform to ")
                                      + location + ".";
    // Replacing the pointer deletes the previous dialog, and the pointers held by that dialog's
    // callbacks turn null.
    nameDialog = std::make_unique<juce::AlertWindow> (preset ? "Save user preset" : "Save user waveform", message,
                                                      juce::MessageBoxIconType::NoIcon, this);
    nameDialog->setLookAndFeel (&look);
    nameDialog->addTextEditor ("name", name, preset ? "Preset name" : "Waveform name");
    nameDialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    nameDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The field keeps Return and Escape to itself, so it ends the dialog as the buttons would.
    auto* field = nameDialog->getTextEditor ("name");
    field->setSelectAllWhenFocused (true);
    juce::Component::SafePointer<juce::AlertWindow> dialog (nameDialog.get());
    field->onReturnKey = [dialog] { if (dialog != nullptr) dialog->exitModalState (1); };
    field->onEscapeKey = [dialog] { if (dialog != nullptr) dialog->exitModalState (0); };
    return true;
}

void OrvelSurface::saveToUserBank (bool preset, bool region)
{
    // Both paths are copied into the callback, so browsing elsewhere while the dialog is open does
    // not move the save. The project or audio itself is read only once the dialog is confirmed.
    juce::File root, target;
    if (! prepareNameDialog (preset, region, root, target))
        return;

    // The answer belongs to this dialog only: a later save may have replaced it meanwhile.
    juce::Component::SafePointer<OrvelSurface> surface (this);
    juce::Component::SafePointer<juce::AlertWindow> dialog (nameDialog.get());
    // This call returns at once and the result comes through the callback. The last argument is
    // false because nameDialog owns the window; letting JUCE delete it on dismissal as well would
    // free it twice.
    nameDialog->enterModalState (true, juce::ModalCallbackFunction::create ([surface, dialog, preset, region, root, target] (int result)
    {
        if (surface == nullptr || dialog == nullptr || surface->nameDialog.get() != dialog.getComponent())
            return;
        dialog->setVisible (false);
        if (result == 1)
            surface->saveNamed (preset, region, root, target, dialog->getTextEditorContents ("name"));
    }), false);
    auto* field = nameDialog->getTextEditor ("name");
    // Comes after the modal state has made the dialog visible, as a component that is not showing
    // cannot take the focus.
    field->grabKeyboardFocus();
    field->selectAll();
}

void OrvelSurface::saveNamed (bool preset, bool region, const juce::File& root, const juce::File& target,
                              const juce::String& typed)
{
    // The second trim is needed because dropping illegal characters can expose a space: "? Dusk"
    // becomes " Dusk" and then "Dusk".
    const auto name = juce::File::createLegalFileName (typed.trim()).trim();
    if (name.isEmpty() || name.startsWithChar ('.'))
    {
        postStatus (preset ? "Enter a preset name." : "Enter a waveform name.");
        return;
    }
    // The folder was picked before the dialog opened and may have gone since. Presets skip this
    // test because their target is the bank root.
    if (! preset && ! UserWaveformBrowser::isUsableFolder (root, target))
    {
        postStatus ("The selected waveform folder is unavailable.");
        return;
    }
    // The folder is tested again after creation, so a path that still is not a directory stops the
    // save before any write.
    if (! target.isDirectory() && (target.createDirectory().failed() || ! target.isDirectory()))
    {
        postStatus ("Cannot create the User bank folder.");
        return;
    }

    juce::String error;
    // The writer runs before this call returns, so it can use the surface directly. It returns an
    // error text, empty on success.
    const auto written = saveWithoutReplacing (target, name, preset ? presetExtension : ".wav",
                                               [this, preset, region] (const juce::File& file)
                                               {
                                                   return preset ? processor.saveProject (file)
                                                                 : processor.exportSample (file, region, true);
                                               },
                                               error);
    // An empty File is the failure signal, and the reason is then in error.
    if (written == juce::File())
    {
        postStatus (error);
        return;
    }

    if (preset)
    {
        // Taken from the file and not from the typed text, because a taken name gets a number:
        // "Dusk" may have been saved as "Dusk(2)".
        userPresetName = written.getFileNameWithoutExtension();
        // The selection only mirrors the save, so the choice box's change handler is not
        // triggered.
        presetBankChoice.setSelectedId (userBankItem, juce::dontSendNotification);
        layout();
    }
    else if (waveformBrowserOpen)
        waveformBrowser.waveformSaved (written);
    postStatus ((preset ? "Saved user preset " : "Saved user waveform ") + written.getFileNameWithoutExtension());
}

juce::File OrvelSurface::saveWithoutReplacing (const juce::File& folder, const juce::String& name,
                                               const juce::String& extension,
                                               const std::function<juce::String (const juce::File&)>& write,
                                               juce::String& error)
{
    // Deleted on every way out unless the rename took it.
    juce::TemporaryFile temporary (folder.getChildFile (name + extension), juce::TemporaryFile::useHiddenFile);
    // The full content is written before a final name is tried, so a failed write leaves no preset
    // or waveform under the chosen name.
    error = write (temporary.getFile());
    if (error.isNotEmpty())
        return {};

    // If "Dusk(2)" is taken, the next try is "Dusk(3)", not "Dusk(2)(2)".
    auto [prefix, number] = bracketedNumber (name);
    // The first attempt uses the name as typed; later ones raise the number before use, so a taken
    // "Dusk" leads to "Dusk(2)". The limit ends the search even when every candidate is taken.
    for (int attempt = 0; attempt < 10000; ++attempt)
    {
        const auto candidate = folder.getChildFile ((attempt == 0 ? name : prefix + "(" + juce::String (++number) + ")")
                                                    + extension);
        // The rename itself refuses a taken name, so one taken at any moment is never replaced;
        // a dangling symbolic link counts as taken too.
        if (UserWaveformBrowser::renameWithoutReplacing (temporary.getFile(), candidate))
            return candidate;
        if (! candidate.exists() && ! candidate.isSymbolicLink())
            break;  // refused for another reason than a taken name
    }
    // Reached after a refusal for another reason or after the last attempt. The extension tells
    // which kind of save failed.
    error = extension == presetExtension ? "Cannot save project." : "Cannot finalize WAV file.";
    return {};
}

//==============================================================================
void OrvelSurface::writeFavourites()
{
    juce::XmlElement root ("Favorites");
    // Each favourite becomes one Preset element that carries only its id.
    for (int id : favourites)
        root.createNewChildElement ("Preset")->setAttribute ("id", id);
    const auto file = favouritesFile();
    // The folder may not exist yet when the first favourite is written.
    file.getParentDirectory().createDirectory();
    // Through a hidden file: a crash midway leaves the old list, never half a new one.
    const auto text = root.toString();
    // The text is kept in a named variable because the raw pointer is valid only while that string
    // lives. strlen gives the length in bytes, which can exceed the number of characters in UTF-8.
    OrvelFiles::writeReplacing (file, text.toRawUTF8(), std::strlen (text.toRawUTF8()));
    layout();
}
