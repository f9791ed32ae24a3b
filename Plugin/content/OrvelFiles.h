// File utilities for the interface's file actions.
#pragma once

#include <JuceHeader.h>

#include <functional>

class OrvelFiles
{
public:
    // What `import` says about the chooser's file, or an empty text when the user cancelled
    // (then `import` is not called).
    static juce::String importSelection (const juce::FileChooser& chooser,
                                         const std::function<juce::String (const juce::File&)>& import);

    // Puts `source` in the place of `target` with one atomic rename in the same folder. On
    // failure neither file is touched: unlike the framework's replace, it never deletes the
    // target to copy instead.
    static bool replaceByRename (const juce::File& source, const juce::File& target);

    // Writes the bytes to a hidden file beside the target, flushes them to the disk and only then
    // moves it over the target in one rename: the target is either the old file or the new one,
    // and a failed write leaves no file behind.
    static bool writeReplacing (const juce::File& target, const void* data, size_t size);

    // Moves a file or a folder with everything inside to the desktop's Trash, where it can be
    // listed and put back. False when there is no Trash for it; never deletes instead.
    static bool moveToTrash (const juce::File& item);

    // An absolute path naming a regular file: a named pipe or a device would block or never end.
    static bool isRegularFile (const juce::File& file);
};
