// Gallery views of the surface's sound pages (SOUND, ASTERISM, SPACE, TAPE, LAYERS) with each
// of their views, at the surface sizes the editor gives at 1260 x 800 (1260 x 636) and at
// 760 x 600 (1140 x 524; ASTERISM the viewport's 760 x 424).
#include "Gallery.h"
#include "SurfaceViewStates.h"

#include "surface/OrvelSurface.h"

namespace
{
using SurfaceView = ViewWithProcessor<OrvelSurface>;

struct PageState
{
    const char* name;
    int page;
    std::function<void (OrvelSurface&)> setUp;
};

const PageState pageStates[] {
    { "sound-grains", OrvelSurface::sound, [] (OrvelSurface& s) { s.soundView = 0; } },
    { "sound-movement", OrvelSurface::sound, [] (OrvelSurface& s) { s.soundView = 1; } },
    { "sound-shaping", OrvelSurface::sound, [] (OrvelSurface& s) { s.soundView = 2; } },
    { "sound-browser-open", OrvelSurface::sound, [] (OrvelSurface& s) { s.waveformBrowserOpen = true; } },
    { "asterism-voice", OrvelSurface::asterism, [] (OrvelSurface& s) { s.asterismView = 0; } },
    { "asterism-swarm", OrvelSurface::asterism, [] (OrvelSurface& s) { s.asterismView = 1; } },
    { "asterism-adsr", OrvelSurface::asterism, [] (OrvelSurface& s) { s.asterismView = 2; } },
    { "asterism-pulse", OrvelSurface::asterism, [] (OrvelSurface& s) { s.asterismView = 3; } },
    { "space-ambience", OrvelSurface::space, {} },
    { "space-tone", OrvelSurface::space, [] (OrvelSurface& s) { s.spaceToneView = true; } },
    { "space-return-fx", OrvelSurface::space, [] (OrvelSurface& s) { s.spaceReturnView = true; } },
    { "space-layer-sends", OrvelSurface::space, [] (OrvelSurface& s) { s.spaceSendsView = true; } },
    { "space-layer-sends-fx-return", OrvelSurface::space, [] (OrvelSurface& s)
        {
            s.spaceSendsView = true;
            s.layerChoice.setSelectedId (8, juce::dontSendNotification);
        } },
    { "tape", OrvelSurface::tape, {} },
    { "layers-edit-a", OrvelSurface::layers, [] (OrvelSurface& s) { s.atmosphereEditLayer = 0; } },
    { "layers-edit-b", OrvelSurface::layers, [] (OrvelSurface& s) { s.atmosphereEditLayer = 1; } },
};

struct EditorSize
{
    const char* editor;
    int width, height;            // every page but ASTERISM
    int asterismWidth, asterismHeight;
};
const EditorSize editorSizes[] { { "1260x800", 1260, 636, 1260, 636 }, { "760x600", 1140, 524, 760, 424 } };

const int registered = []
{
    for (auto& size : editorSizes)
        for (auto& state : pageStates)
        {
            const bool asterism = state.page == OrvelSurface::asterism;
            const int width = asterism ? size.asterismWidth : size.width;
            const int height = asterism ? size.asterismHeight : size.height;
            const auto page = state.page;
            const auto setUp = state.setUp;
            registerGalleryView ((juce::String ("surface-") + state.name + "-" + size.editor).toRawUTF8(),
                                 GallerySize::natural (width, height),
                                 [page, setUp, width, height] (GalleryContext&) -> std::unique_ptr<juce::Component>
                                 {
                                     auto view = std::make_unique<SurfaceView>();
                                     view->view.page = page;
                                     if (setUp)
                                         setUp (view->view);
                                     view->setSize (width, height);
                                     return view;
                                 });
        }
    return 0;
}();
}
