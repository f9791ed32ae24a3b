// Gallery views of the LIBRARY page at the surface sizes the editor gives at 1260 x 800
// (1260 x 636) and at 760 x 600 (1140 x 524): banks, a source and a preset search, favourites
// only with starred titles, a later page and the User bank.
#include "Gallery.h"
#include "SurfaceViewStates.h"

#include "surface/OrvelSurface.h"

namespace
{
using SurfaceView = ViewWithProcessor<OrvelSurface>;

// Registers every library state at two surface sizes, seven states by two sizes making fourteen
// pictures. Each factory builds a surface with its own processor, switches it to the library page,
// applies the state, then sizes it and lays it out. States must therefore be complete before the
// size is set, and they never carry over between pictures.
struct LibraryState
{
    const char* name;
    std::function<void (OrvelSurface&)> setUp;
};

const LibraryState libraryStates[] {
    { "all-factory", {} },
    { "banks", [] (OrvelSurface& s)
        {
            // Synchronous notification runs the combo box's handlers before the picture is drawn.
            // An asynchronous one would wait for the message loop.
            s.sourceBankChoice.setSelectedId (5, juce::sendNotificationSync);
            s.presetBankChoice.setSelectedId (11, juce::sendNotificationSync);
        } },
    { "search", [] (OrvelSurface& s)
        {
            // The false argument keeps the text editor from sending a change message, so the
            // source search is refreshed by hand on the next line.
            s.sourceSearch.setText ("har", false);
            s.refreshSourceSearch();
            s.sourceBankChoice.setSelectedId (2, juce::sendNotificationSync);
            s.presetSearch.setText ("dark", false);
        } },
    { "no-matches", [] (OrvelSurface& s)
        {
            s.sourceSearch.setText ("zzq", false);
            s.refreshSourceSearch();
        } },
    { "favourites-only", [] (OrvelSurface& s)
        {
            s.favourites = { 3, 22, 60 };
            s.favouritesOnly = true;
        } },
    { "starred-page-2", [] (OrvelSurface& s)
        {
            s.favourites = { 7, 9 };
            // Pages count from zero, so 1 is the second page.
            s.presetPage = 1;
        } },
    { "user", [] (OrvelSurface& s) { s.presetBankChoice.setSelectedId (13, juce::sendNotificationSync); } },
};

const int registered = []
{
    for (auto [editor, width, height] : { std::tuple { "1260x800", 1260, 636 }, { "760x600", 1140, 524 } })
        for (auto& state : libraryStates)
        {
            // Copied so the factory owns its function. An empty one, as in all-factory, is skipped
            // when the view is built.
            const auto setUp = state.setUp;
            registerGalleryView ((juce::String ("surface-library-") + state.name + "-" + editor).toRawUTF8(),
                                 GallerySize::natural (width, height),
                                 [setUp, width = width, height = height] (GalleryContext&) -> std::unique_ptr<juce::Component>
                                 {
                                     auto view = std::make_unique<SurfaceView>();
                                     view->view.useCompactChrome();
                                     view->view.page = OrvelSurface::library;
                                     if (setUp)
                                         setUp (view->view);
                                     view->setSize (width, height);
                                     // setSize has already passed the bounds on through resized.
                                     // This call places the controls again for the final state and
                                     // size.
                                     view->view.layout();
                                     return view;
                                 });
        }
    return 0;
}();
}
