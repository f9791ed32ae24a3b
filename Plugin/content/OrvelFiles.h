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
};
