/*
 * Builds six level dials, binds each to a processor parameter by its id, and places them at fixed
 * positions in two columns of three rows.
 */
#include "editor/OrvelOutputPanel.h"

#include "editor/Theme.h"

OrvelOutputPanel::OrvelOutputPanel (OrvelProcessor& processor)
{
    constexpr std::pair<const char*, const char*> controls[] { { "grainVolume", "GRAINS" }, { "orbVolume", "ASTERISM" },
                                                               { "returnVolume", "FX RETURN" }, { "gain", "MASTER" },
                                                               { "outputTrim", "OUTPUT TRIM" }, { "mix", "DRY / WET" } };
    for (size_t i = 0; i < dials.size(); ++i)
    {
        auto dial = std::make_unique<Dial> (processor, controls[i].first, controls[i].second, "Output and layer level", Theme::mixer);
        dial->makeHorizontal (78, 32);
        addAndMakeVisible (*dial);
        dials[i] = std::move (dial);
    }
    setSize (520, 252);
}

void OrvelOutputPanel::resized()
{
    // Even indexes go left, odd ones right, and i / 2 picks the row: dial 3 lands at x 260, y 90.
    for (size_t i = 0; i < dials.size(); ++i)
        dials[i]->setBounds (i % 2 == 0 ? 12 : 260, 10 + 80 * (int) (i / 2), 236, 68);
}
