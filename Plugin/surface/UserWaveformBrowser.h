// The user waveform bank: lists the WAV files of one bank folder, or of every folder while a
// search is typed; previews and loads the selection; renames, moves and trashes waveforms and
// creates, renames and trashes folders. It never replaces a file: renames and moves refuse an
// existing target, and deletions go to the Trash. Symbolic links and hidden entries are never
// listed or used.
#pragma once

#include <JuceHeader.h>

#include <functional>
#include <vector>

#include "core/OrvelProcessor.h"
#include "editor/OrvelChoice.h"

class UserWaveformBrowser : public juce::Component,
                            public juce::ListBoxModel
{
public:
    enum class Mode
    {
        Browse = 0,
        RenameWaveform = 1,
        TrashWaveform = 2,
        NewFolder = 3,
        RenameFolder = 4,
        TrashFolder = 5
    };

    explicit UserWaveformBrowser (OrvelProcessor&);
    ~UserWaveformBrowser() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::String getNameForRow (int row) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;

    // Shows the bank rooted at `folder`, keeping the selected waveform.
    void open (const juce::File& folder);
    // After a waveform was saved into the bank: shows its folder with it selected.
    void waveformSaved (const juce::File& file);
    // Lists the bank from disk again, then refreshes the rows.
    void reload (const juce::File& fileToSelect, int preferredRow);
    // Stops the preview and rebuilds the rows from the lists and the search text.
    void refresh (const juce::File& fileToSelect, int preferredRow);
    void setMode (Mode);
    // Mirrors the preview player on the Preview button; the surface's timer calls it.
    void syncPreview();
    void togglePreview();
    void loadSelection();
    void beginEdit (Mode);
    void applyEdit();
    void createFolder();
    void applyFolderEdit();
    void moveWaveform (const juce::File& file, const juce::File& destination);
    void showMoveMenu();
    void showFolderActions();

    // The root itself or a folder inside it, every level below the root an existing directory
    // that is no symbolic link; the root no symbolic link and, when it exists, a directory.
    static bool isUsableFolder (const juce::File& root, const juce::File& folder);
    // Moves `from` to `to` only if nothing is at `to`: true on success. Never replaces.
    static bool renameWithoutReplacing (const juce::File& from, const juce::File& to);
    // The exclusive rename's stand-in where the file system refuses it: a hard link (which fails
    // when the target exists) then removal of the old name. Files only.
    static bool renameByLink (const juce::File& from, const juce::File& to);

    // The selected waveform, or an empty file.
    juce::File selectedFile() const;
    // "Bank root" for the root, else the folder's path relative to it.
    juce::String folderLabel (const juce::File& folder) const;
    void closeAction();
    void cancelAction();
    void clearSearch();

    std::function<juce::String (const juce::File&)> onLoadWaveform;
    std::function<void()> onClose;

    OrvelProcessor& processor;
    juce::File bankRoot, currentFolder;
    std::vector<juce::File> folders, waveforms, rows;
    juce::String searchText;
    Mode mode = Mode::Browse;

    juce::ListBox list { "Saved waveforms" };
    OrvelChoice folderChoice;
    juce::TextEditor searchBox { "Search user waveforms" };
    juce::TextEditor nameEditor { "Waveform name" };
    juce::Label statusLabel;
    juce::TextButton previewButton { "Preview" };
    juce::TextButton loadButton { "Load" };
    juce::TextButton renameButton { "Rename" };
    juce::TextButton moveButton { "Move to..." };
    juce::TextButton trashButton { "Move to Trash" };
    juce::TextButton closeButton { "Close" };
    juce::TextButton newFolderButton { "New folder" };
    juce::TextButton folderActionsButton { "Folder actions" };
    juce::TextButton confirmButton;
    juce::TextButton cancelButton { "Cancel" };

    // The menu Move to... or Folder actions opened last; empty once it has closed.
    juce::Component::SafePointer<OrvelMenuPanel> openMenu;

    static constexpr int rowHeight = 28;

private:
    void setStatus (const juce::String& text) { statusLabel.setText (text, juce::dontSendNotification); }
    void focusList();
    // The trimmed, legal name typed into the name editor.
    juce::String typedName() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserWaveformBrowser)
};
