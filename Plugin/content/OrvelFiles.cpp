// File utilities for the interface's file actions.
#include "content/OrvelFiles.h"

juce::String OrvelFiles::importSelection (const juce::FileChooser& chooser,
                                          const std::function<juce::String (const juce::File&)>& import)
{
    const auto file = chooser.getResult();
    if (file == juce::File())
        return {};
    return import (file);
}
