// The LIBRARY page: the project and file buttons, the source tiles of the chosen bank or results
// page, and the preset tiles filtered by bank, favourites and search, six to a page; with the
// handlers of its choices, fields, paging and audition buttons.
#include "surface/OrvelSurface.h"
#include "surface/SurfaceGeometry.h"

#include "content/SoundLibrary.h"
#include "core/OrvelProcessor.h"

using surface_geometry::max0;
using surface_geometry::place;

namespace
{
// These are item ids of presetBankChoice, not indexes. allFactoryId turns the bank filter off, and
// userBankId swaps the preset tiles for a single browse button. Neither may equal the id of a
// factory bank, which run from 1 to numPresetBanks.
constexpr int userBankId = 13, allFactoryId = 100, presetsPerPage = 6;
}

// The handlers follow one pattern: change a field or the processor's state, then call layout(),
// which rebuilds the page from that state. They do not touch tiles or bounds themselves.
void OrvelSurface::buildLibraryHandlers()
{
    sourceSearch.onTextChange = [this]
    {
        // The search has to be refreshed first, because the layout reads sourceResults to choose
        // its tiles.
        refreshSourceSearch();
        layout();
    };
    // Escape clears the field; the cleared text counts as a change of its own, at once.
    sourceSearch.onEscapeKey = [this]
    {
        // The false argument suppresses the field's own change message, as the handler is called
        // directly on the next line and would otherwise run twice.
        sourceSearch.setText ({}, false);
        sourceSearch.onTextChange();
    };
    sourceBankChoice.onChange = [this]
    {
        // During a search the selection is a results page, not a bank to come back to.
        if (sourceSearch.getText().trim().isEmpty())
            selectedSourceBank = sourceBankChoice.getSelectedId();
        layout();
    };

    // A new bank, query or favourites filter changes the list, so a page number from the old list
    // has no meaning and the view goes back to the start.
    auto firstPage = [this]
    {
        presetPage = 0;
        layout();
    };
    presetBankChoice.onChange = firstPage;
    presetSearch.onTextChange = firstPage;
    favouritesButton.onClick = [this, firstPage]
    {
        // The button's lit state is not set here; layoutLibrary copies it from favouritesOnly.
        favouritesOnly = ! favouritesOnly;
        firstPage();
    };
    previousPageButton.onClick = [this]
    {
        presetPage = juce::jmax (0, presetPage - 1);
        layout();
    };
    // The layout keeps the page in range.
    nextPageButton.onClick = [this]
    {
        ++presetPage;
        layout();
    };
    keepButton.onClick = [this]
    {
        // The layout afterwards is what updates KEEP and REVERT, since they are enabled according
        // to processor.previewBase.
        processor.keepPreview();
        layout();
    };
    revertButton.onClick = [this]
    {
        processor.revertPreview();
        layout();
    };

    // Runs the search once at set-up, so that the source list does not wait for the first
    // keystroke.
    refreshSourceSearch();
}

// Returns the numbers of the factory presets that pass the bank, favourites and search filters, in
// ascending order. It is worked out anew on each call, so no cached list can fall behind the
// filters.
std::vector<int> OrvelSurface::listedPresets() const
{
    const int bank = presetBankChoice.getSelectedId();
    // Trimmed, so a query of spaces alone counts as no search.
    const auto query = presetSearch.getText().trim();
    std::vector<int> listed;
    for (int p = 0; p < SoundLibrary::numPresets; ++p)
    {
        // Bank b covers presetBankStarts[b - 1] up to, but not including, presetBankStarts[b], so
        // the table needs one entry more than there are banks. The range checks stand first to
        // guard the lookups; an id of 0, with nothing selected, lists no presets.
        if (bank != allFactoryId
            && (bank < 1 || bank > SoundLibrary::numPresetBanks || p < SoundLibrary::presetBankStarts[bank - 1]
                || p >= SoundLibrary::presetBankStarts[bank]))
            continue;
        if (favouritesOnly && favourites.count (p) == 0)
            continue;
        // A preset stays if either its name or its tile caption contains the query, ignoring case.
        if (query.isNotEmpty() && ! presetName (p).containsIgnoreCase (query)
            && ! presetTileCaption (p).containsIgnoreCase (query))
            continue;
        listed.push_back (p);
    }
    return listed;
}

void OrvelSurface::layoutLibrary (int lw, int rx, int rw, int ph)
{
    // Fixed positions, independent of the column widths. importAudioButton also appears on the
    // SOUND page, with other bounds.
    const std::pair<juce::Button*, juce::Rectangle<int>> row[] {
        { &saveProjectButton, { 20, 74, 220, 32 } },  { &openProjectButton, { 252, 74, 155, 32 } },
        { &exportRegionButton, { 419, 74, 160, 32 } }, { &helpButton, { 591, 74, 170, 32 } },
        { &importAudioButton, { 773, 74, 125, 32 } },  { &saveUserPresetButton, { 910, 74, 176, 32 } },
    };
    for (auto& [button, bounds] : row)
        showButton (*button, bounds);

    // Sources: twelve tiles of the chosen bank or results page, four rows of three.
    place (sourceBankChoice, { 30, 155, 180, 29 });
    place (sourceSearch, { 220, 155, lw - 219, 29 });
    const int chosen = sourceBankChoice.getSelectedId();
    // Item ids count from 1: with twelve tiles to a page, id 3 starts at result 24. An id of 0 or
    // 1 starts at the first result.
    const int start = chosen > 1 ? (chosen - 1) * SoundLibrary::sourcesPerBank : 0;
    const int scw = max0 (lw - 24) / 3, sch = max0 (ph - 122) / 4;
    // The second condition ends a short last page early. sourceResults holds source numbers, which
    // index sourceTiles, so a tile keeps its identity and click handler wherever a search puts it.
    for (int i = 0; i < SoundLibrary::sourcesPerBank && start + i < (int) sourceResults.size(); ++i)
        place (*sourceTiles[(size_t) sourceResults[(size_t) (start + i)]],
               { 28 + (i % 3) * scw, 194 + (i / 3) * sch, scw - 8, sch - 8 });

    // Presets.
    place (presetBankChoice, { rx + 14, 155, rw - 28, 29 });
    const int f = max0 (rw - 28);
    // The user bank has no tiles here. Returning now leaves the search, audition and paging
    // buttons hidden and presetPage unchanged.
    if (presetBankChoice.getSelectedId() == userBankId)
    {
        showButton (browseUserPresetsButton, { rx + 14, 201, f, 36 });
        return;
    }

    place (presetSearch, { rx + 14, 195, rw - 28, 28 });
    // The three buttons take their widths in turn from f, so the last ones shrink first. For rw =
    // 487, f = 459: fw = 128, k = 78, and REVERT is 88 - 6 = 82 wide.
    const int fw = juce::jmin (f, 128), k = juce::jmin (f - fw, 78);
    showButton (favouritesButton, { rx + 14, 232, fw, 28 });
    showButton (keepButton, { rx + fw + 17, 232, juce::jmax (k, 6) - 6, 28 });
    showButton (revertButton, { rx + fw + 17 + k, 232, juce::jmin (juce::jmax (f - fw - k, 6), 88) - 6, 28 });
    favouritesButton.setToggleState (favouritesOnly, juce::dontSendNotification);
    // previewBase is set while an audition is pending; without one there is nothing to keep or
    // revert.
    const bool auditioning = processor.previewBase != nullptr;
    keepButton.setEnabled (auditioning);
    revertButton.setEnabled (auditioning);

    const auto listed = listedPresets();
    // Rounds up, so 13 presets make 3 pages. An empty list still counts as one page, which keeps
    // the upper limit below from becoming -1.
    const int pages = juce::jmax (1, ((int) listed.size() + presetsPerPage - 1) / presetsPerPage);
    // The clamped value is written back, so a step past the last page, or a list that has shrunk,
    // settles on a real page.
    presetPage = juce::jlimit (0, pages - 1, presetPage);
    previousPageButton.setEnabled (presetPage > 0);
    nextPageButton.setEnabled (presetPage + 1 < pages);
    const int l = juce::jmin (max0 (ph), 32), pv = juce::jmin (f, 105), nx = juce::jmin (f - pv, 105);
    // Aligned to the bottom: y + l = 72 + ph. With ph = 620 the tiles end at 273 + 3 * 125 = 648
    // and the paging buttons start at 660.
    const int y = 72 + max0 (ph) - l;
    showButton (previousPageButton, { rx + 14, y, pv, l });
    showButton (nextPageButton, { rx + 14 + f - nx, y, nx, l });

    const int pcw = max0 (rw - 24) / 2, pch = max0 (ph - 243) / 3;
    for (int j = 0; j < presetsPerPage && presetPage * presetsPerPage + j < (int) listed.size(); ++j)
    {
        const int p = listed[(size_t) (presetPage * presetsPerPage + j)];
        auto& tile = *presetTiles[(size_t) p];
        // The text is set again on each layout, so the favourite mark follows the set once the
        // page is laid out after a change.
        tile.setButtonText (favourites.count (p) != 0 ? LibraryTile::favouriteMark + presetName (p)
                                                      : presetName (p));
        place (tile, { rx + 12 + ((j % 2) != 0 ? pcw : 0), 273 + (j / 2) * pch, pcw - 7, pch - 6 });
    }
}
