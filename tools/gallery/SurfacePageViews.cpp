// Gallery views of every surface page with each of its views, at the surface sizes the editor
// gives at 1260 x 800 (1260 x 636) and at 760 x 600 (1140 x 524; ASTERISM the viewport's
// 760 x 424), and the compact header row alone at 1140 and 800 wide.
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
    { "mixer", OrvelSurface::mixer, {} },
    { "mod-lfo-1-3", OrvelSurface::mod, [] (OrvelSurface& s) { s.modView = 0; } },
    { "mod-lfo-4-6", OrvelSurface::mod, [] (OrvelSurface& s) { s.modView = 1; } },
    { "mod-matrix", OrvelSurface::mod, [] (OrvelSurface& s) { s.modView = 2; } },
    { "phrase", OrvelSurface::phrase, {} },
    { "drums-sound", OrvelSurface::drums, [] (OrvelSurface& s) { s.drumsView = 0; } },
    { "drums-steps", OrvelSurface::drums, [] (OrvelSurface& s) { s.drumsView = 1; } },
    { "evolve-clocks", OrvelSurface::evolve, [] (OrvelSurface& s) { s.evolveView = 0; } },
    { "evolve-transitions", OrvelSurface::evolve, [] (OrvelSurface& s) { s.evolveView = 1; } },
    { "evolve-layer-follow", OrvelSurface::evolve, [] (OrvelSurface& s) { s.evolveView = 2; } },
};

// The header row alone: a page id past the last one places nothing below it.
std::unique_ptr<juce::Component> headerView (int width, bool customPhrase)
{
    auto view = std::make_unique<SurfaceView>();
    view->view.useCompactChrome();
    view->view.page = 11;
    if (customPhrase)
        if (auto* parameter = view->processor.parameterTable.parameter ("customPhrase"))
            parameter->setValueNotifyingHost (1.0f);
    view->setSize (width, 68);
    return view;
}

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
                                     view->view.useCompactChrome();
                                     view->view.page = page;
                                     if (setUp)
                                         setUp (view->view);
                                     view->setSize (width, height);
                                     return view;
                                 });
        }
    for (int width : { 1140, 800 })
        for (bool customPhrase : { false, true })
            registerGalleryView ((juce::String ("surface-header-") + juce::String (width) + (customPhrase ? "-custom-phrase" : "")).toRawUTF8(),
                                 GallerySize::natural (width, 68),
                                 [width, customPhrase] (GalleryContext&) { return headerView (width, customPhrase); });
    return 0;
}();
}
