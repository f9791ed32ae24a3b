// The LIBRARY page: the source search and its chooser, the preset filter and paging, and the
// page's rectangles at the smallest surface (1140 x 524: page area 1108 x 444, lw 631, rx 663,
// rw 461), driven through a real window where a button or a field is the way in.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/OrvelProcessor.h"
#include "editor/WindowDriver.h"
#include "surface/OrvelSurface.h"

namespace
{
juce::StringArray texts (std::initializer_list<juce::String> list)
{
    juce::StringArray array;
    for (auto& text : list)
        array.add (text);
    return array;
}

using Rect = juce::Rectangle<int>;

const juce::String star (juce::CharPointer_UTF8 ("\xe2\x98\x85 "));
const juce::String dash (juce::CharPointer_UTF8 ("\xe2\x80\x93"));

struct LibraryScene
{
    LibraryScene()
    {
        surface->useCompactChrome();
        surface->page = OrvelSurface::library;
        surface->setSize (1140, 524);
        window.top.addAndMakeVisible (*surface);
    }

    ~LibraryScene() { window.top.removeChildComponent (surface.get()); }

    // The source tiles shown, by source index.
    std::vector<int> shownSources() const
    {
        std::vector<int> shown;
        for (size_t s = 0; s < surface->sourceTiles.size(); ++s)
            if (surface->sourceTiles[s]->isVisible())
                shown.push_back ((int) s);
        return shown;
    }

    std::vector<int> shownPresets() const
    {
        std::vector<int> shown;
        for (size_t p = 0; p < surface->presetTiles.size(); ++p)
            if (surface->presetTiles[p]->isVisible())
                shown.push_back ((int) p);
        return shown;
    }

    juce::StringArray chooserItems() const
    {
        juce::StringArray items;
        for (int i = 0; i < surface->sourceBankChoice.getNumItems(); ++i)
            items.add (surface->sourceBankChoice.getItemText (i));
        return items;
    }

    testing_support::ScopedTemporaryHome home;
    window_driver::Window window { 1140, 524 };
    OrvelProcessor processor;
    std::unique_ptr<OrvelSurface> surface = std::make_unique<OrvelSurface> (processor);
};

// Types into the source search as a keyboard would; the field reports the change through the
// message loop, so this waits until the surface has taken the text into its results.
void settle (LibraryScene& scene, const juce::String& text)
{
    testing_support::pumpMessagesUntil ([&]
    {
        return scene.surface->sourceSearch.getText() == text
            && (text.trim().isEmpty() ? scene.surface->sourceResults.size() == 96
                                      : scene.surface->sourceBankChoice.getTextWhenNothingSelected() == "No matches"
                                            && scene.surface->sourceResults.size() < 96);
    }, 3000);
    testing_support::pumpMessages (30);
}

void typeSearch (LibraryScene& scene, const juce::String& text)
{
    auto& window = scene.window;
    window.click (scene.surface->sourceSearch);
    window.press (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
    window.press (juce::KeyPress::deleteKey);
    window.type (text);
    settle (scene, text);
}
}

TEST (SurfaceLibrary, SourceSearchPagesResultsAndReturnsToTheChosenBank)
{
    LibraryScene scene;
    REQUIRE_WINDOW (scene);
    auto& s = *scene.surface;
    auto& chooser = s.sourceBankChoice;

    // A new surface lists the eight banks with "Originals" chosen: sources 0..11.
    EXPECT_EQ (scene.chooserItems(), texts ({ "Originals", "Instruments", "Textures + tones", "Keys + drones",
                                                          "Strikes + percussion", "Field + machines", "Longform scenes",
                                                          "Resonant cinema" }));
    EXPECT_EQ (scene.shownSources(), std::vector<int> ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));

    // Bank 3 remembered, then a search: "har" in any case, with blanks around it, matches
    // fourteen names or captions ("Felt Horizon" by its caption "Warm / harmonic" only).
    chooser.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (scene.shownSources(), std::vector<int> ({ 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35 }));
    typeSearch (scene, "  hAR ");
    EXPECT_EQ (s.sourceResults, std::vector<int> ({ 0, 6, 17, 37, 41, 50, 72, 84, 87, 88, 89, 93, 94, 95 }));
    EXPECT_EQ (scene.chooserItems(), texts ({ "1" + dash + "12 of 14", "13" + dash + "14 of 14" }));
    EXPECT_EQ (chooser.getSelectedId(), 1);
    EXPECT_TRUE (chooser.isEnabled());
    EXPECT_EQ (scene.shownSources(), std::vector<int> ({ 0, 6, 17, 37, 41, 50, 72, 84, 87, 88, 89, 93 }));
    chooser.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (scene.shownSources(), std::vector<int> ({ 94, 95 }));
    EXPECT_EQ (s.selectedSourceBank, 3) << "a results page is not a bank to come back to";

    // No match: an empty, disabled chooser reading "No matches" and no tiles.
    typeSearch (scene, "zzq");
    EXPECT_TRUE (s.sourceResults.empty());
    EXPECT_EQ (chooser.getNumItems(), 0);
    EXPECT_FALSE (chooser.isEnabled());
    EXPECT_EQ (chooser.getSelectedId(), 0);
    EXPECT_EQ (chooser.getTextWhenNothingSelected(), "No matches");
    EXPECT_TRUE (scene.shownSources().empty());

    // Blanks are an empty search: every source, the banks again and bank 3 chosen.
    typeSearch (scene, "   ");
    EXPECT_EQ (chooser.getNumItems(), 8);
    EXPECT_EQ (chooser.getSelectedId(), 3);
    EXPECT_TRUE (chooser.isEnabled());
    EXPECT_EQ (scene.shownSources().front(), 24);

    // The field keeps the keyboard while the page is laid out after each letter; Escape clears a
    // search, straight back to the remembered bank.
    typeSearch (scene, "longform");
    EXPECT_TRUE (s.sourceSearch.hasKeyboardFocus (false));
    EXPECT_EQ (scene.chooserItems(), texts ({ "1" + dash + "12 of 12" }));
    EXPECT_EQ (scene.shownSources(), std::vector<int> ({ 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83 }));
    scene.window.press (juce::KeyPress::escapeKey);
    testing_support::pumpMessagesUntil ([&] { return s.sourceSearch.isEmpty(); }, 3000);
    EXPECT_EQ (s.sourceSearch.getText(), "");
    EXPECT_EQ (chooser.getSelectedId(), 3);
    EXPECT_EQ (scene.shownSources().front(), 24);
}

TEST (SurfaceLibrary, PresetsByBankFavouritesAndPages)
{
    LibraryScene scene;
    REQUIRE_WINDOW (scene);
    auto& s = *scene.surface;
    auto& window = scene.window;
    auto byBank = [&] (int id) { s.presetBankChoice.setSelectedId (id, juce::sendNotificationSync); };

    // "All factory": 105 presets, 18 pages of six.
    s.layout();
    EXPECT_EQ (scene.shownPresets(), std::vector<int> ({ 0, 1, 2, 3, 4, 5 }));
    EXPECT_FALSE (s.previousPageButton.isEnabled());
    EXPECT_TRUE (s.nextPageButton.isEnabled());
    window.click (s.previousPageButton);   // disabled: stays on page 0
    EXPECT_EQ (s.presetPage, 0);
    for (int i = 0; i < 20; ++i)           // NEXT past the end: the layout holds the last page
        if (s.nextPageButton.isEnabled())
            window.click (s.nextPageButton);
    EXPECT_EQ (s.presetPage, 17);
    EXPECT_EQ (scene.shownPresets(), std::vector<int> ({ 102, 103, 104 }));
    EXPECT_TRUE (s.previousPageButton.isEnabled());
    EXPECT_FALSE (s.nextPageButton.isEnabled());
    s.presetPage = 40;
    window.click (s.previousPageButton);   // 39, clamped back to 17
    EXPECT_EQ (s.presetPage, 17);

    // Page 9 and then bank 1 (presets 0..11, two pages): a bank change starts at page 0; a page
    // out of range is clamped to the last.
    s.presetPage = 9;
    byBank (1);
    EXPECT_EQ (s.presetPage, 0);
    s.presetPage = 9;
    s.layout();
    EXPECT_EQ (s.presetPage, 1);
    EXPECT_EQ (scene.shownPresets(), std::vector<int> ({ 6, 7, 8, 9, 10, 11 }));
    EXPECT_TRUE (s.previousPageButton.isEnabled());
    EXPECT_FALSE (s.nextPageButton.isEnabled());

    // Favourites {3, 60}: starred wherever they show; FAVORITES alone shows them on one page.
    s.favourites = { 3, 60 };
    byBank (100);
    EXPECT_EQ (s.presetTiles[3]->getButtonText(), star + OrvelSurface::presetName (3));
    EXPECT_EQ (s.presetTiles[4]->getButtonText(), OrvelSurface::presetName (4));
    window.click (s.favouritesButton);
    EXPECT_TRUE (s.favouritesOnly);
    EXPECT_TRUE (s.favouritesButton.getToggleState());
    EXPECT_EQ (scene.shownPresets(), std::vector<int> ({ 3, 60 }));
    EXPECT_EQ (s.presetTiles[60]->getButtonText(), star + OrvelSurface::presetName (60));
    EXPECT_FALSE (s.previousPageButton.isEnabled() || s.nextPageButton.isEnabled());
    window.click (s.favouritesButton);
    EXPECT_FALSE (s.favouritesOnly || s.favouritesButton.getToggleState());
    EXPECT_EQ (scene.shownPresets().size(), 6u);

    // The preset search, trimmed and without regard to case, by name or caption.
    window.click (s.presetSearch);
    window.type ("  " + OrvelSurface::presetName (60).toUpperCase() + " ");
    testing_support::pumpMessagesUntil ([&] { return scene.shownPresets() == std::vector<int> ({ 60 }); }, 3000);
    EXPECT_EQ (scene.shownPresets(), std::vector<int> ({ 60 }));
    s.presetSearch.setText ({}, false);

    // "User" shows BROWSE USER PRESETS and none of the factory list.
    byBank (13);
    EXPECT_TRUE (s.browseUserPresetsButton.isVisible());
    EXPECT_TRUE (scene.shownPresets().empty());
    for (juce::Component* hidden : { (juce::Component*) &s.presetSearch, (juce::Component*) &s.favouritesButton,
                                     (juce::Component*) &s.keepButton, (juce::Component*) &s.revertButton,
                                     (juce::Component*) &s.previousPageButton, (juce::Component*) &s.nextPageButton })
        EXPECT_FALSE (hidden->isVisible()) << hidden->getName();
}

TEST (SurfaceLibrary, RectanglesAtTheSmallestSurface)
{
    testing_support::ScopedTemporaryHome home;
    OrvelProcessor processor;
    OrvelSurface s (processor);
    s.useCompactChrome();
    s.page = OrvelSurface::library;
    s.setSize (1140, 524);
    s.layout();

    // Source tiles: cw 607 / 3 = 202, ch 322 / 4 = 80. Preset tiles: cw 437 / 2 = 218,
    // ch 201 / 3 = 67. f = 433: FAVORITES 128, KEEP 78 - 6, REVERT min(227, 88) - 6.
    const std::pair<juce::Component*, Rect> expected[] {
        { &s.saveProjectButton, { 20, 74, 220, 32 } },    { &s.openProjectButton, { 252, 74, 155, 32 } },
        { &s.exportRegionButton, { 419, 74, 160, 32 } },  { &s.helpButton, { 591, 74, 170, 32 } },
        { &s.importAudioButton, { 773, 74, 125, 32 } },   { &s.saveUserPresetButton, { 910, 74, 176, 32 } },
        { &s.sourceBankChoice, { 30, 155, 180, 29 } },    { &s.sourceSearch, { 220, 155, 412, 29 } },
        { s.sourceTiles[0].get(), { 28, 194, 194, 72 } }, { s.sourceTiles[4].get(), { 230, 274, 194, 72 } },
        { s.sourceTiles[11].get(), { 432, 434, 194, 72 } },
        { &s.presetBankChoice, { 677, 155, 433, 29 } },   { &s.presetSearch, { 677, 195, 433, 28 } },
        { &s.favouritesButton, { 677, 232, 128, 28 } },   { &s.keepButton, { 808, 232, 72, 28 } },
        { &s.revertButton, { 886, 232, 82, 28 } },
        { &s.previousPageButton, { 677, 484, 105, 32 } }, { &s.nextPageButton, { 1005, 484, 105, 32 } },
        { s.presetTiles[0].get(), { 675, 273, 211, 61 } }, { s.presetTiles[1].get(), { 893, 273, 211, 61 } },
        { s.presetTiles[5].get(), { 893, 407, 211, 61 } },
    };
    for (auto& [component, bounds] : expected)
    {
        EXPECT_EQ (component->getBounds(), bounds) << component->getName() << " " << component->getTitle();
        EXPECT_TRUE (component->isVisible()) << component->getName();
    }
    EXPECT_FALSE (s.keepButton.isEnabled() || s.revertButton.isEnabled()) << "no audition pending";
    EXPECT_FALSE (s.browseUserPresetsButton.isVisible());

    s.presetBankChoice.setSelectedId (13, juce::sendNotificationSync);
    EXPECT_EQ (s.browseUserPresetsButton.getBounds(), Rect (677, 201, 433, 36));
}
