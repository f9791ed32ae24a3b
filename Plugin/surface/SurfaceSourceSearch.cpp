// The LIBRARY page's source search: the matching factory sources and the chooser beside the
// field, which lists the eight source banks while the field is empty and pages of twelve results
// while it is not.
#include "surface/OrvelSurface.h"

#include "content/SoundLibrary.h"

namespace
{
// The chooser gives these names ids 1 to 8 in this order, and selectedSourceBank is such an id, so
// reordering the list changes which bank a stored selection shows.
const char* const sourceBankNames[8] { "Originals", "Instruments", "Textures + tones", "Keys + drones",
                                       "Strikes + percussion", "Field + machines", "Longform scenes",
                                       "Resonant cinema" };
}

void OrvelSurface::refreshSourceSearch()
{
    const auto query = sourceSearch.getText().trim();

    sourceResults.clear();
    // An empty query accepts each source. Otherwise a source matches when its name or its caption
    // contains the query, whatever the case, and the results stay in index order.
    for (int s = 0; s < SoundLibrary::numSources; ++s)
        if (query.isEmpty() || juce::String::fromUTF8 (SoundLibrary::sourceName (s)).containsIgnoreCase (query)
            || juce::String::fromUTF8 (SoundLibrary::sourceCaption (s)).containsIgnoreCase (query))
            sourceResults.push_back (s);

    sourceBankChoice.clear (juce::dontSendNotification);
    sourceBankChoice.setTextWhenNothingSelected ("No matches");

    if (query.isNotEmpty())
    {
        const int n = (int) sourceResults.size();
        const juce::String dash (juce::CharPointer_UTF8 ("\xe2\x80\x93"));
        // Item ids are page numbers from 1, since a ComboBox reserves 0 for no selection. With 30
        // results the third page reads 25 to 30 of 30; with exactly 24 the loop stops after two,
        // so no empty page appears.
        for (int k = 1; SoundLibrary::sourcesPerBank * (k - 1) < n; ++k)
            sourceBankChoice.addItem (juce::String (SoundLibrary::sourcesPerBank * (k - 1) + 1) + dash
                                          + juce::String (juce::jmin (SoundLibrary::sourcesPerBank * k, n)) + " of "
                                          + juce::String (n),
                                      k);
        // With no results nothing is selected, which lets the "No matches" text show.
        if (n > 0)
            sourceBankChoice.setSelectedId (1, juce::dontSendNotification);
    }
    else
    {
        int id = 1;
        for (auto* name : sourceBankNames)
            sourceBankChoice.addItem (name, id++);
        sourceBankChoice.setSelectedId (selectedSourceBank, juce::dontSendNotification);
    }

    sourceBankChoice.setEnabled (! sourceResults.empty());
}
