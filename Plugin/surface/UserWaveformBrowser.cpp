// The user waveform bank browser.
#include "surface/UserWaveformBrowser.h"

#include "content/OrvelFiles.h"
#include "editor/OrvelMenuPanel.h"
#include "editor/Theme.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Deeper nesting than any bank needs; it bounds the walk should a file system loop anyway.
constexpr int maximumDepth = 64;

// Shown by setMode when the current folder has waveforms and no search is active. More specific
// messages are written over it afterwards.
const char* const defaultStatus = "Preview a sound, or load it as your current source.";

// Every folder and WAV file below `folder`, without hidden entries and without following or
// keeping symbolic links. Only regular files count as waveforms: a pipe or a device named
// "x.wav" would hang the decoder.
void collect (const juce::File& folder, std::vector<juce::File>& folders, std::vector<juce::File>& files, int depth)
{
    // The walk starts at depth 0 in the bank root, so a folder 64 levels down is still read. One
    // at level 65 is listed but its contents are not.
    if (depth > maximumDepth)
        return;
    // The search itself is not recursive. The walk descends by its own calls, so each entry can be
    // checked before it is entered.
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
    {
        // This test must come before isDirectory(), which follows links: a link to a folder would
        // otherwise be walked like a real one and could lead out of the bank or back into it.
        if (entry.isSymbolicLink())
            continue;
        if (entry.isDirectory())
        {
            folders.push_back (entry);
            collect (entry, folders, files, depth + 1);
        }
        else if (entry.hasFileExtension ("wav") && OrvelFiles::isRegularFile (entry))
        {
            // The extension test ignores case, so "Kick.WAV" is collected too.
            files.push_back (entry);
        }
    }
}

// True when a name is occupied in any form. exists() follows links and reports false for a link
// whose target is gone, so the link itself is tested as well.
bool isTaken (const juce::File& target)
{
    return target.exists() || target.isSymbolicLink();
}

// These modes act on currentFolder, not on the selected row, and are refused for the bank root.
// NewFolder is not among them because it may work in the root.
bool isFolderMode (UserWaveformBrowser::Mode mode)
{
    return mode == UserWaveformBrowser::Mode::RenameFolder || mode == UserWaveformBrowser::Mode::TrashFolder;
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

void styleEditor (juce::TextEditor& editor, float fontSize)
{
    editor.setFont (Theme::font (fontSize, false));
    editor.setColour (juce::TextEditor::textColourId, Theme::text);
    editor.setColour (juce::TextEditor::backgroundColourId, Theme::bg);
    editor.setColour (juce::TextEditor::outlineColourId, Theme::line);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, Theme::mint);
    editor.setJustification (juce::Justification::centredLeft);
}
}

// Sets up the controls and their callbacks. The mode-dependent buttons are added hidden, and the
// closing setMode call decides what is visible and enabled, so it has to stay after the controls
// are in place.
UserWaveformBrowser::UserWaveformBrowser (OrvelProcessor& p) : processor (p)
{
    setName ("User waveform bank");
    setWantsKeyboardFocus (true);

    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, Theme::bg);
    list.setColour (juce::ListBox::outlineColourId, Theme::line);
    list.setOutlineThickness (1);
    addAndMakeVisible (list);

    folderChoice.setName ("Waveform folder");
    folderChoice.setColour (juce::ComboBox::backgroundColourId, Theme::panel);
    folderChoice.setColour (juce::ComboBox::outlineColourId, Theme::line.interpolatedWith (Theme::library, 0.55f));
    folderChoice.setColour (juce::ComboBox::focusedOutlineColourId, Theme::library);
    folderChoice.setColour (juce::ComboBox::arrowColourId, Theme::muted);
    folderChoice.onChange = [this]
    {
        // Item ids are the index in `folders` plus one, because a combo box uses 0 for no
        // selection: id 3 means folders[2].
        const int id = folderChoice.getSelectedId();
        if (id < 1 || id > (int) folders.size())
            return;
        currentFolder = folders[(size_t) id - 1];
        // The search must go first. refresh() reads the box, and with text left in it the rows
        // would come from every folder and ignore the choice just made.
        clearSearch();
        // An empty file matches no row, so refresh() falls back to the preferred row 0.
        refresh ({}, 0);
    };
    addAndMakeVisible (folderChoice);

    searchBox.setTitle ("Search user waveforms");
    styleEditor (searchBox, 13.0f);
    searchBox.setTextToShowWhenEmpty ("Search all waveform names", Theme::muted);
    // selectedFile() returns a copy taken before refresh() rebuilds the rows. The selection
    // therefore stays on the same file while it still matches, else on the nearest valid row
    // number.
    searchBox.onTextChange = [this] { refresh (selectedFile(), list.getSelectedRow()); };
    searchBox.onReturnKey = [this] { focusList(); };
    searchBox.onEscapeKey = [this]
    {
        // Escape works in two steps: with text in the box it clears the search, and with an empty
        // box it closes the browser. A box holding just spaces counts as text here.
        if (searchBox.getText().isEmpty())
        {
            closeAction();
            return;
        }
        clearSearch();
        refresh (selectedFile(), list.getSelectedRow());
    };
    addAndMakeVisible (searchBox);

    styleEditor (nameEditor, 14.0f);
    nameEditor.onReturnKey = [this] { applyEdit(); };
    nameEditor.onEscapeKey = [this] { cancelAction(); };
    addChildComponent (nameEditor);

    statusLabel.setFont (Theme::font (12.0f, false));
    statusLabel.setColour (juce::Label::textColourId, Theme::muted);
    addAndMakeVisible (statusLabel);

    Theme::buttonAccent (previewButton, Theme::layerB, true);
    previewButton.setTooltip ("Audition the selected file through Orvel Grains' audio output.");
    Theme::buttonAccent (loadButton, Theme::mint, false);
    Theme::buttonAccent (renameButton, Theme::library, false);
    Theme::buttonAccent (moveButton, Theme::library, false);
    Theme::buttonAccent (trashButton, Theme::alert, false);
    Theme::buttonAccent (newFolderButton, Theme::library, false);
    newFolderButton.setTooltip ("Create a folder inside the selected folder.");
    Theme::buttonAccent (folderActionsButton, Theme::library, false);
    folderActionsButton.setTooltip ("Rename the selected folder or move it to Trash.");

    for (auto* button : { &previewButton, &loadButton, &renameButton, &moveButton, &trashButton })
        addChildComponent (button);
    for (auto* button : { &closeButton, &newFolderButton, &folderActionsButton })
        addAndMakeVisible (button);
    addChildComponent (confirmButton);
    addChildComponent (cancelButton);

    previewButton.onClick = [this] { togglePreview(); };
    loadButton.onClick = [this] { loadSelection(); };
    renameButton.onClick = [this] { beginEdit (Mode::RenameWaveform); };
    moveButton.onClick = [this] { showMoveMenu(); };
    trashButton.onClick = [this] { beginEdit (Mode::TrashWaveform); };
    closeButton.onClick = [this] { closeAction(); };
    newFolderButton.onClick = [this] { beginEdit (Mode::NewFolder); };
    folderActionsButton.onClick = [this] { showFolderActions(); };
    confirmButton.onClick = [this] { applyEdit(); };
    cancelButton.onClick = [this] { cancelAction(); };

    setMode (Mode::Browse);
}

UserWaveformBrowser::~UserWaveformBrowser()
{
    // The processor plays the preview, so it would go on sounding after the browser is gone.
    processor.stopWaveformPreview();
    // The list is a member and outlives this destructor body, so it must stop calling back into an
    // object that is being destroyed.
    list.setModel (nullptr);
}

//==============================================================================
void UserWaveformBrowser::paint (juce::Graphics& g)
{
    Theme::card (g, getLocalBounds(), Theme::mint);
    g.setColour (Theme::text);
    g.setFont (Theme::font (15.0f, true));
    // The title ends 228 px from the right edge. The folder actions button starts at 16 + 72 + 8 +
    // 120 = 216 px from it, which leaves a gap of 12 px.
    g.drawText ("USER WAVEFORM BANK", juce::Rectangle<int> (16, 10, juce::jmax (0, getWidth() - 244), 26),
                juce::Justification::centredLeft, true);
}

// Escape leaves a pending edit first and closes the browser from Browse. Space is claimed in
// Browse alone, so in the other modes it is passed on.
bool UserWaveformBrowser::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        if (mode != Mode::Browse)
            cancelAction();
        else
            closeAction();
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::spaceKey) && mode == Mode::Browse)
    {
        togglePreview();
        return true;
    }
    return false;
}

void UserWaveformBrowser::resized()
{
    auto area = getLocalBounds().reduced (16, 12);

    auto top = area.removeFromTop (28);
    closeButton.setBounds (top.removeFromRight (72));
    top.removeFromRight (8);
    folderActionsButton.setBounds (top.removeFromRight (120));
    area.removeFromTop (8);

    auto folderRow = area.removeFromTop (30);
    folderChoice.setBounds (folderRow.removeFromLeft (170));
    folderRow.removeFromLeft (8);
    newFolderButton.setBounds (folderRow.removeFromRight (106));
    folderRow.removeFromRight (8);
    searchBox.setBounds (folderRow);
    area.removeFromTop (8);

    // The button strip and the status line are cut from the bottom before the list takes the rest,
    // so the list is what absorbs a change of height.
    const auto buttonRow = area.removeFromBottom (34);
    statusLabel.setBounds (area.removeFromBottom (28));
    list.setBounds (area);

    // Both rows are copies of the same strip: the browse buttons and the edit controls share one
    // place, and setMode shows one set at a time. The browse set needs 537 px, so below a width of
    // 569 the trash button, placed last, is the first to shrink.
    auto browseRow = buttonRow;
    previewButton.setBounds (browseRow.removeFromLeft (117));
    browseRow.removeFromLeft (8);
    loadButton.setBounds (browseRow.removeFromLeft (84));
    browseRow.removeFromLeft (8);
    renameButton.setBounds (browseRow.removeFromLeft (86));
    browseRow.removeFromLeft (8);
    moveButton.setBounds (browseRow.removeFromLeft (100));
    trashButton.setBounds (browseRow.removeFromRight (126));

    auto editRow = buttonRow;
    confirmButton.setBounds (editRow.removeFromRight (126));
    editRow.removeFromRight (8);
    cancelButton.setBounds (editRow.removeFromRight (84));
    editRow.removeFromRight (8);
    nameEditor.setBounds (editRow);
}

//==============================================================================
int UserWaveformBrowser::getNumRows()
{
    return (int) rows.size();
}

void UserWaveformBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
    {
        g.fillAll (Theme::raised);
        g.setColour (Theme::mint);
        g.fillRect (1, 5, 2, height - 10);
    }
    else if (row % 2 == 1)
    {
        g.fillAll (Theme::panel.withAlpha (0.5f));
    }
    g.setColour (Theme::text);
    g.setFont (Theme::font (14.0f, false));
    g.drawText (getNameForRow (row), juce::Rectangle<int> (12, 0, juce::jmax (0, width - 24), height),
                juce::Justification::centredLeft, true);
}

// During a search the rows come from different folders, so the folder is added to tell equal names
// apart, as in "Kick  /  Drums". It tests searchText, the text the rows were built with, not the
// current content of the box.
juce::String UserWaveformBrowser::getNameForRow (int row)
{
    if (row < 0 || row >= (int) rows.size())
        return {};
    const auto& file = rows[(size_t) row];
    auto name = file.getFileNameWithoutExtension();
    if (searchText.isNotEmpty())
        name << "  /  " << folderLabel (file.getParentDirectory());
    return name;
}

void UserWaveformBrowser::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    loadSelection();
}

// Runs for the user's clicks and also when refresh() changes the selection. A preview belongs to
// the file it was started for, so it ends here, and setMode updates the buttons for the new
// selection.
void UserWaveformBrowser::selectedRowsChanged (int)
{
    processor.stopWaveformPreview();
    setMode (Mode::Browse);
}

void UserWaveformBrowser::returnKeyPressed (int)
{
    loadSelection();
}

//==============================================================================
void UserWaveformBrowser::open (const juce::File& folder)
{
    bankRoot = folder;
    // The old selection is passed on, so opening the same bank again returns to the file that was
    // selected, provided it is still listed.
    reload (selectedFile(), list.getSelectedRow());
    focusList();
}

// Shows a newly saved file in its own folder and selects it. If that folder turns out not to be in
// the bank, reload() falls back to the root. The keyboard focus is left where it is.
void UserWaveformBrowser::waveformSaved (const juce::File& file)
{
    currentFolder = file.getParentDirectory();
    clearSearch();
    reload (file, 0);
}

// Reads the bank from disk again, rebuilds the folder menu and hands over to refresh() for the
// rows. It ends in setMode, which rewrites the status line, so callers with a message of their own
// must set it after this call.
void UserWaveformBrowser::reload (const juce::File& fileToSelect, int preferredRow)
{
    folders.clear();
    waveforms.clear();
    // isUsableFolder accepts a root that does not exist yet, so isDirectory() is needed as well
    // before walking it.
    if (bankRoot != juce::File() && isUsableFolder (bankRoot, bankRoot) && bankRoot.isDirectory())
        collect (bankRoot, folders, waveforms, 0);
    std::sort (folders.begin(), folders.end());
    std::sort (waveforms.begin(), waveforms.end());
    // Inserted after sorting so the root is always entry 0 and `folders` is never empty. setMode
    // relies on this: a size above 1 means there is another folder to move a waveform to.
    folders.insert (folders.begin(), bankRoot);

    // The current folder may have been renamed or removed on disk since the last reading.
    if (std::find (folders.begin(), folders.end(), currentFolder) == folders.end())
        currentFolder = bankRoot;

    // The menu is rebuilt without notification. Its onChange would otherwise clear the search and
    // reset the selection in the middle of the reload.
    folderChoice.clear (juce::dontSendNotification);
    for (size_t i = 0; i < folders.size(); ++i)
    {
        folderChoice.addItem (folderLabel (folders[i]), (int) i + 1);
        if (folders[i] == currentFolder)
            folderChoice.setSelectedId ((int) i + 1, juce::dontSendNotification);
    }

    refresh (fileToSelect, preferredRow);
}

// Rebuilds the visible rows from the waveforms already in memory, without reading the disk. It
// selects `fileToSelect` if it is among them, else the row nearest to `preferredRow`.
void UserWaveformBrowser::refresh (const juce::File& fileToSelect, int preferredRow)
{
    processor.stopWaveformPreview();
    // A selection is just a row number. It is dropped before the rows change, so it cannot point
    // at a different file afterwards.
    list.deselectAllRows();
    searchText = searchBox.getText().trim();

    rows.clear();
    // A search looks through the whole bank and compares names without their extension, ignoring
    // case. Without one, the rows are the files directly in the current folder; those in its
    // subfolders are left out.
    for (const auto& file : waveforms)
        if (searchText.isNotEmpty() ? file.getFileNameWithoutExtension().containsIgnoreCase (searchText)
                                    : file.getParentDirectory() == currentFolder)
            rows.push_back (file);

    // The list keeps its own row count, so it has to be told before a row is selected. The repaint
    // also covers a change of names that leaves the count equal.
    list.updateContent();
    list.repaint();
    if (! rows.empty())
    {
        const auto found = std::find (rows.begin(), rows.end(), fileToSelect);
        // After the last of five rows is trashed, the preferred row 4 is limited to 3, the new
        // last one. After row 1 is trashed, row 1 is selected again and now holds the file that
        // followed.
        const int row = found != rows.end() ? (int) (found - rows.begin())
                                            : juce::jlimit (0, (int) rows.size() - 1, preferredRow);
        list.selectRow (row);
    }
    // Needed even though a selection change calls setMode as well: with no rows nothing gets
    // selected, and the buttons and status would still describe the old rows.
    setMode (Mode::Browse);
}

// Brings every control in line with the mode, the selection and the row count. It always replaces
// the status text, so a caller's own message has to come after it.
void UserWaveformBrowser::setMode (Mode newMode)
{
    mode = newMode;
    const bool browsing = mode == Mode::Browse;
    const bool selected = selectedFile() != juce::File();

    for (auto* button : { &previewButton, &loadButton, &renameButton, &moveButton, &trashButton })
    {
        button->setVisible (browsing);
        button->setEnabled (selected);
    }
    // Has to follow the loop, which has just enabled this button for any selection. Moving also
    // needs a second folder.
    moveButton.setEnabled (selected && folders.size() > 1);

    folderChoice.setEnabled (browsing);
    searchBox.setEnabled (browsing);
    newFolderButton.setEnabled (browsing);
    // With the list disabled, clicks cannot move the selection away from the file that the pending
    // edit is about.
    list.setEnabled (browsing);
    // The bank root itself can be neither renamed nor trashed.
    folderActionsButton.setEnabled (browsing && currentFolder != bankRoot);

    nameEditor.setVisible (mode == Mode::RenameWaveform || mode == Mode::NewFolder || mode == Mode::RenameFolder);
    confirmButton.setVisible (! browsing);
    cancelButton.setVisible (! browsing);

    const bool trashing = mode == Mode::TrashWaveform || mode == Mode::TrashFolder;
    confirmButton.setButtonText (trashing ? "Move to Trash" : mode == Mode::NewFolder ? "Create folder" : "Save name");
    Theme::buttonAccent (confirmButton, trashing ? Theme::alert : Theme::mint, false);

    const int count = (int) rows.size();
    if (searchText.isNotEmpty())
        setStatus (count == 0 ? juce::String ("No matches in the User waveform bank.")
                              : juce::String (count) + (count == 1 ? " match" : " matches") + " across all folders.");
    else if (count == 0)
        setStatus ("This folder is empty. Use Save WAV to add a sound.");
    else
        setStatus (defaultStatus);

    // The status was replaced above and no longer starts with "Auditioning ", so this call updates
    // the preview button without touching the message.
    syncPreview();
}

// Matches the button to what the processor is playing. The button's toggle state remembers the
// last known state, so toggled on but not sounding means the preview has ended since the last
// call.
void UserWaveformBrowser::syncPreview()
{
    const bool sounding = processor.previewPlaying.load();
    if (previewButton.getToggleState() && ! sounding)
    {
        processor.stopWaveformPreview();
        // Replaces the audition message alone, so an error or "Preview stopped." stays readable.
        if (statusLabel.getText().startsWith ("Auditioning "))
            setStatus ("Preview finished.");
    }
    previewButton.setButtonText (sounding ? "Stop preview" : "Preview");
    previewButton.setToggleState (sounding, juce::dontSendNotification);
}

void UserWaveformBrowser::togglePreview()
{
    const auto file = selectedFile();
    if (mode != Mode::Browse || file == juce::File())
        return;
    if (processor.previewPlaying.load())
    {
        processor.stopWaveformPreview();
        setStatus ("Preview stopped.");
    }
    else
    {
        // The returned text is an error; empty means that the preview was started.
        const auto error = processor.startWaveformPreview (file);
        setStatus (error.isNotEmpty() ? error : "Auditioning " + file.getFileNameWithoutExtension());
    }
    // The button follows previewPlaying rather than the request, so a failed start leaves it on
    // "Preview".
    syncPreview();
}

// Shared by the Load button, a double click and Return in the list. The handler returns an error
// text: if there is one the browser stays open and shows it, otherwise it closes.
void UserWaveformBrowser::loadSelection()
{
    const auto file = selectedFile();
    if (mode != Mode::Browse || file == juce::File() || onLoadWaveform == nullptr)
        return;
    processor.stopWaveformPreview();
    syncPreview();
    const auto error = onLoadWaveform (file);
    if (error.isNotEmpty())
        setStatus (error);
    else
        closeAction();
}

//==============================================================================
void UserWaveformBrowser::beginEdit (Mode newMode)
{
    const auto file = selectedFile();
    // The button states already rule these cases out, but the folder menu answers later, so the
    // conditions are tested again here.
    if (isFolderMode (newMode) && currentFolder == bankRoot)
        return;
    if ((newMode == Mode::RenameWaveform || newMode == Mode::TrashWaveform) && file == juce::File())
        return;

    processor.stopWaveformPreview();
    // Comes before the messages, which it would overwrite, and before the focus calls below, since
    // a hidden control cannot take the focus.
    setMode (newMode);

    if (newMode == Mode::RenameWaveform || newMode == Mode::RenameFolder || newMode == Mode::NewFolder)
    {
        if (newMode == Mode::RenameWaveform)
            setStatus ("Enter a new name for this waveform.");
        else if (newMode == Mode::RenameFolder)
            setStatus ("Enter a new name for this folder.");
        else
            setStatus ("Create a folder inside " + folderLabel (currentFolder) + ".");
        // A folder's name is asked for when creating one as well as when renaming one.
        nameEditor.setTitle (newMode == Mode::RenameWaveform ? "Waveform name" : "Folder name");
        nameEditor.setText (newMode == Mode::RenameWaveform ? file.getFileNameWithoutExtension()
                            : newMode == Mode::RenameFolder ? currentFolder.getFileName()
                                                            : juce::String(),
                            false);
        nameEditor.grabKeyboardFocus();
        nameEditor.selectAll();
    }
    else
    {
        setStatus (newMode == Mode::TrashWaveform
                       ? "Move " + quoted (file.getFileNameWithoutExtension()) + " to Trash?"
                       : "Move " + quoted (folderLabel (currentFolder)) + " and everything inside to Trash?");
        // Cancel gets the focus, so pressing Return straight away backs out instead of moving
        // anything to Trash.
        cancelButton.grabKeyboardFocus();
    }
}

// Removes characters that are not allowed in file names, including the slash: "a/b" becomes "ab",
// so a typed name cannot lead into another folder. The result may be empty or start with a dot,
// which the callers refuse.
juce::String UserWaveformBrowser::typedName() const
{
    return juce::File::createLegalFileName (nameEditor.getText().trim());
}

// Carries out the pending edit for Return in the name field and for the confirm button. On a
// refused name or a failed operation it returns without leaving the mode, so the user can correct
// the name or cancel.
void UserWaveformBrowser::applyEdit()
{
    if (isFolderMode (mode))
    {
        applyFolderEdit();
        return;
    }
    if (mode == Mode::NewFolder)
    {
        createFolder();
        return;
    }
    const auto file = selectedFile();
    if (file == juce::File() || mode == Mode::Browse)
        return;
    // Read before any reload, which clears the selection. It then serves as the preferred row, so
    // the selection stays near its old place.
    const int row = list.getSelectedRow();

    // The list may be older than the disk, so the file is checked again right before it is
    // changed. existsAsFile() follows links, hence the separate link test.
    if (! file.existsAsFile() || file.isSymbolicLink() || ! isUsableFolder (bankRoot, file.getParentDirectory()))
    {
        reload ({}, row);
        setStatus ("This waveform is no longer in the bank.");
        return;
    }

    const auto name = file.getFileNameWithoutExtension();
    if (mode == Mode::TrashWaveform)
    {
        if (! OrvelFiles::moveToTrash (file))
        {
            setStatus ("Could not move this waveform to Trash.");
            return;
        }
        reload ({}, row);
        setStatus ("Moved " + quoted (name) + " to Trash.");
        focusList();
        return;
    }

    auto newName = typedName();
    // An extension typed by the user is dropped and added again below, so "kick.wav" does not
    // become "kick.wav.wav". Trimming the end turns "kick .wav" into "kick".
    if (newName.endsWithIgnoreCase (".wav"))
        newName = newName.dropLastCharacters (4).trimEnd();
    // A name with a leading dot would be hidden, and collect() skips hidden entries, so the
    // waveform would vanish from the list.
    if (newName.isEmpty() || newName.startsWithChar ('.'))
    {
        setStatus ("Enter a waveform name.");
        return;
    }
    const auto target = file.getSiblingFile (newName + ".wav");
    // An unchanged name counts as success without a rename, because the exclusive rename would
    // find its own file in the way. The target ends in lower-case ".wav", so confirming "Kick.WAV"
    // unchanged does rename it to "Kick.wav".
    if (target != file && ! renameWithoutReplacing (file, target))
    {
        setStatus (isTaken (target) ? "A waveform with that name already exists." : "Could not rename this waveform.");
        return;
    }
    reload (target, row);
    setStatus ("Renamed to " + quoted (newName) + ".");
    focusList();
}

// Creates a folder inside the current one and makes it current, so the next waveforms listed are
// those of the new, empty folder.
void UserWaveformBrowser::createFolder()
{
    const auto name = typedName();
    if (name.isEmpty() || name.startsWithChar ('.'))
    {
        setStatus ("Enter a folder name.");
        return;
    }
    const auto target = currentFolder.getChildFile (name);
    if (isTaken (target))
    {
        setStatus ("That name is already in use in this folder.");
        return;
    }
    // The first folder of a new bank creates the bank itself.
    if (! isUsableFolder (bankRoot, currentFolder) || ! currentFolder.createDirectory())
    {
        setStatus ("Could not create the folder.");
        return;
    }
    // mkdir fails if the name exists, which also covers a name that appeared after the check
    // above. JUCE's createDirectory() would report success for a folder that is already there.
    if (::mkdir (target.getFullPathName().toRawUTF8(), 0777) != 0)
    {
        setStatus (errno == EEXIST ? "That name is already in use in this folder." : "Could not create the folder.");
        return;
    }
    currentFolder = target;
    clearSearch();
    reload ({}, 0);
    setStatus ("Created folder " + folderLabel (target) + ".");
    focusList();
}

void UserWaveformBrowser::applyFolderEdit()
{
    // The folder is checked again at the moment of the change, as it may have been removed or
    // replaced by a link since the bank was read.
    if (currentFolder == bankRoot || ! isUsableFolder (bankRoot, currentFolder))
    {
        reload ({}, 0);
        setStatus ("This folder is no longer in the bank.");
        return;
    }

    juce::String message;
    if (mode == Mode::TrashFolder)
    {
        const auto folder = currentFolder;
        if (! OrvelFiles::moveToTrash (folder))
        {
            setStatus ("Could not move this folder to Trash.");
            return;
        }
        // The trashed folder can no longer be current, so the view moves up to its parent.
        currentFolder = folder.getParentDirectory();
        message = "Moved " + quoted (folder.getFileName()) + " to Trash.";
    }
    else
    {
        const auto name = typedName();
        if (name.isEmpty() || name.startsWithChar ('.'))
        {
            setStatus ("Enter a folder name.");
            return;
        }
        const auto target = currentFolder.getSiblingFile (name);
        if (target != currentFolder && ! renameWithoutReplacing (currentFolder, target))
        {
            setStatus (isTaken (target) ? "That name is already in use in this folder." : "Could not rename this folder.");
            return;
        }
        // Set before reload(), which looks for the current folder in the new list and would go
        // back to the root if it still had the old name.
        currentFolder = target;
        message = "Renamed folder to " + quoted (name) + ".";
    }
    // Without this an active search would keep showing matches from the whole bank instead of the
    // folder that is now current.
    clearSearch();
    reload ({}, 0);
    setStatus (message);
    focusList();
}

// Moves a waveform under its own name, then shows the destination with the file selected. Both
// folders are checked here because the choice comes from a menu whose folder list may have aged
// while it was open.
void UserWaveformBrowser::moveWaveform (const juce::File& file, const juce::File& destination)
{
    if (! isUsableFolder (bankRoot, file.getParentDirectory()) || ! isUsableFolder (bankRoot, destination))
    {
        reload ({}, 0);
        setStatus ("The source or destination folder is unavailable.");
        return;
    }
    const auto target = destination.getChildFile (file.getFileName());
    if (! renameWithoutReplacing (file, target))
    {
        setStatus (isTaken (target) ? "A waveform with that name already exists in this folder." : "Could not move this waveform.");
        return;
    }
    currentFolder = destination;
    clearSearch();
    reload (target, 0);
    setStatus ("Moved to " + folderLabel (destination) + ".");
    focusList();
}

void UserWaveformBrowser::showMoveMenu()
{
    const auto file = selectedFile();
    if (file == juce::File())
        return;
    juce::PopupMenu menu;
    for (size_t i = 0; i < folders.size(); ++i)
    {
        const bool own = folders[i] == file.getParentDirectory();
        // The folder the file is already in is ticked and cannot be chosen.
        menu.addItem ((int) i + 1, folderLabel (folders[i]), ! own, own);
    }
    // The callback runs later, so it holds its own copies of the file and the folder list. A
    // reload in the meantime cannot shift what an id refers to, and the SafePointer turns null if
    // the browser is deleted.
    openMenu = OrvelMenuPanel::show (menu, juce::PopupMenu::Options().withTargetComponent (&moveButton),
                          [safe = juce::Component::SafePointer<UserWaveformBrowser> (this), file, choices = folders] (int id)
                          {
                              if (safe == nullptr || ! safe->isShowing() || id < 1 || id > (int) choices.size())
                                  return;
                              safe->moveWaveform (file, choices[(size_t) id - 1]);
                          },
                          {});
}

void UserWaveformBrowser::showFolderActions()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Rename folder");
    menu.addItem (2, "Move folder to Trash");
    openMenu = OrvelMenuPanel::show (menu, juce::PopupMenu::Options().withTargetComponent (&folderActionsButton),
                          [safe = juce::Component::SafePointer<UserWaveformBrowser> (this), opened = currentFolder] (int id)
                          {
                              // The menu was opened for one folder. If the current folder or the
                              // mode has changed since, the choice is dropped rather than applied
                              // to a different folder.
                              if (safe == nullptr || ! safe->isShowing() || safe->mode != Mode::Browse
                                  || safe->currentFolder != opened)
                                  return;
                              if (id == 1)
                                  safe->beginEdit (Mode::RenameFolder);
                              else if (id == 2)
                                  safe->beginEdit (Mode::TrashFolder);
                          },
                          {});
}

//==============================================================================
bool UserWaveformBrowser::isUsableFolder (const juce::File& root, const juce::File& folder)
{
    if (root.isSymbolicLink() || (root.exists() && ! root.isDirectory()))
        return false;
    if (folder == root)
        return true;
    if (! folder.isAChildOf (root))
        return false;
    // Walks up from the folder to the root: for root/a/b it checks b, then a. The isAChildOf test
    // above guarantees that the walk meets the root and ends.
    for (auto level = folder; level != root; level = level.getParentDirectory())
        if (level.isSymbolicLink() || ! level.isDirectory())
            return false;
    return true;
}

// Renames a file or folder and fails if the target name exists. The kernel checks and renames in
// one step, so a target created at the last moment is not overwritten. Callers use isTaken
// afterwards just to choose the message.
bool UserWaveformBrowser::renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName(), target = to.getFullPathName();
    if (::renameat2 (AT_FDCWD, source.toRawUTF8(), AT_FDCWD, target.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;
    // Only a file system that does not know the exclusive rename gets the stand-in; a folder has
    // none, and a plain rename would replace.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return renameByLink (from, to);
}

// Renames a file in two steps, by giving it a second name and then removing the first. It fails
// without changes if the target name exists or lies on another file system.
bool UserWaveformBrowser::renameByLink (const juce::File& from, const juce::File& to)
{
    struct stat info {};
    const auto source = from.getFullPathName(), target = to.getFullPathName();
    // lstat looks at the entry itself and not at what a link points to. Directories are turned
    // away because they cannot be hard linked.
    if (::lstat (source.toRawUTF8(), &info) != 0 || S_ISDIR (info.st_mode))
        return false;
    // link() never replaces an existing name, which keeps the promise of the exclusive rename.
    if (::link (source.toRawUTF8(), target.toRawUTF8()) != 0)
        return false;
    if (::unlink (source.toRawUTF8()) != 0)
    {
        // Both names lead to the same file: give up the new one so nothing changed.
        ::unlink (target.toRawUTF8());
        return false;
    }
    return true;
}

//==============================================================================
juce::File UserWaveformBrowser::selectedFile() const
{
    // Without a selection the row is -1 and the result is an empty file, which the callers test
    // for as "nothing selected".
    const int row = list.getSelectedRow();
    return row >= 0 && row < (int) rows.size() ? rows[(size_t) row] : juce::File();
}

juce::String UserWaveformBrowser::folderLabel (const juce::File& folder) const
{
    return folder == bankRoot ? juce::String ("Bank root") : folder.getRelativePathFrom (bankRoot);
}

void UserWaveformBrowser::closeAction()
{
    if (onClose != nullptr)
        onClose();
}

void UserWaveformBrowser::cancelAction()
{
    // Goes first because it enables the list again; a disabled list would not take the focus.
    setMode (Mode::Browse);
    focusList();
}

// Empties the box without triggering onTextChange. searchText and the rows keep their old state
// until the next refresh() or reload(), so each caller follows up with one of them.
void UserWaveformBrowser::clearSearch()
{
    searchBox.setText ({}, false);
}

void UserWaveformBrowser::focusList()
{
    // JUCE expects a component to be on screen when it grabs the focus, so the request is skipped
    // while the browser is hidden.
    if (list.isShowing())
        list.grabKeyboardFocus();
}
