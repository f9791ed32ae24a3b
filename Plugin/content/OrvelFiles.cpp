// File utilities for the interface's file actions.
#include "content/OrvelFiles.h"

#include <cstdio>

juce::String OrvelFiles::importSelection (const juce::FileChooser& chooser,
                                          const std::function<juce::String (const juce::File&)>& import)
{
    const auto file = chooser.getResult();
    if (file == juce::File())
        return {};
    return import (file);
}

bool OrvelFiles::replaceByRename (const juce::File& source, const juce::File& target)
{
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}
