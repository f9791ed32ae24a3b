// The OUTPUT call-out's content: six level controls in two columns.
#pragma once

#include <JuceHeader.h>

#include <array>
#include <memory>

#include "editor/Dial.h"

class OrvelProcessor;

class OrvelOutputPanel : public juce::Component
{
public:
    explicit OrvelOutputPanel (OrvelProcessor&);

    void resized() override;

    // GRAINS, ASTERISM, FX RETURN, MASTER, OUTPUT TRIM, DRY / WET: row by row, left then right.
    std::array<std::unique_ptr<Dial>, 6> dials;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelOutputPanel)
};
