// The LIBRARY tiles' menus, clicked in a real window: loading over a pending audition, a chain of
// auditions reverted to the sound before the first, the favourite item and the source items.
#include "SurfaceWindow.h"

namespace
{
using Scene = surface_window::Scene;

float tempo (OrvelProcessor& p) { return testing_support::plainValue (p, "tempo"); }

// Takes the tempo in plain units and converts it to the 0..1 range that setValueNotifyingHost
// expects. The begin and end calls mark the change as one complete gesture, like a user moving the
// dial once.
void setTempo (OrvelProcessor& p, float bpm)
{
    auto* parameter = p.parameterTable.parameter ("tempo");
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (bpm));
    parameter->endChangeGesture();
}
}

// Loading a preset while an audition is pending must leave two undo steps, first the auditioned
// sound and then the load, so that undoing the load can return to what was being auditioned.
TEST (SurfaceLibraryTiles, LoadOverAnAuditionKeepsItAsItsOwnStep)
{
    Scene scene (OrvelSurface::library);
    REQUIRE_WINDOW (scene);
    auto& p = scene.processor;
    p.beginPreview();
    setTempo (p, 131.0f);
    // Counted after the tempo change, so the two extra steps can only come from choosing Load.
    const auto steps = p.undoStack.size();
    scene.window.click (*scene.surface.presetTiles[3]);
    ASSERT_TRUE (scene.choose ("Load"));
    ASSERT_EQ (p.undoStack.size(), steps + 2);
    EXPECT_EQ (p.undoStack[steps].label, "Preview");
    EXPECT_EQ (p.undoStack[steps + 1].label, "Load preset");
    EXPECT_EQ (p.previewBase, nullptr);
}

TEST (SurfaceLibraryTiles, AChainOfAuditionsRevertsToTheSoundBeforeTheFirst)
{
    Scene scene (OrvelSurface::library);
    REQUIRE_WINDOW (scene);
    auto& s = scene.surface;
    auto& p = scene.processor;
    // Gives the starting sound a tempo to recognise it by and a cleared modified flag. REVERT must
    // bring back both, and leave the undo stack as long as it is here.
    setTempo (p, 97.0f);
    p.modified = false;
    const auto steps = p.undoStack.size();

    for (int preset : { 3, 60 })
    {
        // Six tiles to a page: preset 3 is on page 3 / 6 = 0 and preset 60 on page 60 / 6 = 10.
        // The layout must run before the click, since only the current page's tiles are shown.
        s.presetPage = preset / 6;
        s.layout();
        scene.window.click (*s.presetTiles[(size_t) preset]);
        ASSERT_TRUE (scene.choose ("Preview at audition level")) << preset;
        EXPECT_NE (p.previewBase, nullptr);
        EXPECT_TRUE (p.previewing.load());
        EXPECT_EQ (testing_support::plainValue (p, "playing"), 1.0f);
        EXPECT_EQ (s.statusMessage, "Previewing / KEEP accepts this sound / REVERT restores your previous sound");
    }
    EXPECT_TRUE (s.keepButton.isEnabled() && s.revertButton.isEnabled());
    scene.window.click (s.revertButton);
    EXPECT_EQ (p.previewBase, nullptr);
    EXPECT_FALSE (p.previewing.load());
    // The second audition began while the first was pending. Getting 97 back shows that the sound
    // kept for REVERT is the one from before preset 3, not preset 3 itself.
    EXPECT_NEAR (tempo (p), 97.0f, 0.01f);
    EXPECT_FALSE (p.modified);
    EXPECT_EQ (p.undoStack.size(), steps);
    EXPECT_FALSE (s.keepButton.isEnabled() || s.revertButton.isEnabled());
}

TEST (SurfaceLibraryTiles, FavouriteItemTogglesTheStarAndTheFile)
{
    Scene scene (OrvelSurface::library);
    REQUIRE_WINDOW (scene);
    auto& s = scene.surface;
    const juce::String star (juce::CharPointer_UTF8 ("\xe2\x98\x85 "));
    scene.window.click (*s.presetTiles[4]);
    ASSERT_TRUE (scene.choose ("Add favorite"));
    EXPECT_EQ (s.favourites, std::set<int> ({ 4 }));
    // Read back from disk, so the test covers the saved list as well as the set in memory.
    EXPECT_EQ (OrvelSurface::readFavourites (OrvelSurface::favouritesFile()), std::set<int> ({ 4 }));
    EXPECT_EQ (s.presetTiles[4]->getButtonText(), star + OrvelSurface::presetName (4));

    scene.window.click (*s.presetTiles[4]);
    ASSERT_TRUE (scene.choose ("Remove favorite"));
    EXPECT_TRUE (s.favourites.empty());
    EXPECT_TRUE (OrvelSurface::readFavourites (OrvelSurface::favouritesFile()).empty());
    EXPECT_EQ (s.presetTiles[4]->getButtonText(), OrvelSurface::presetName (4));
}

TEST (SurfaceLibraryTiles, SourceItems)
{
    Scene scene (OrvelSurface::library);
    REQUIRE_WINDOW (scene);
    auto& s = scene.surface;
    auto& p = scene.processor;

    // Without a running device the preview says so.
    scene.window.click (*s.sourceTiles[5]);
    ASSERT_TRUE (scene.choose ("Preview source"));
    EXPECT_EQ (s.statusMessage, "Audio output is unavailable.");

    // "Load into Sound" stops a running preview before loading the source.
    p.previewPlaying = true;
    scene.window.click (*s.sourceTiles[5]);
    ASSERT_TRUE (scene.choose ("Load into Sound"));
    EXPECT_FALSE (p.previewPlaying.load());
    EXPECT_EQ (p.factorySource.load(), 5);

    // The flag is set by hand because no device is running to start a real preview. Tile 7 is
    // clicked while source 5 is loaded, so the last check shows that stopping a preview does not
    // load the clicked source.
    p.previewPlaying = true;
    scene.window.click (*s.sourceTiles[7]);
    ASSERT_TRUE (scene.choose ("Stop preview"));
    EXPECT_FALSE (p.previewPlaying.load());
    EXPECT_EQ (p.factorySource.load(), 5);
}
