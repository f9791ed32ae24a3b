// Gallery views of the EVOLVE, DRUMS and LAYERS pages with their live read-outs in typical states
// (evolution running mid-bar, a drum step with hits, an atmosphere sounding a chord tone), at the
// surface sizes of both editor sizes.
#include "Gallery.h"
#include "SurfaceViewStates.h"

#include "surface/OrvelSurface.h"

namespace
{
using SurfaceView = ViewWithProcessor<OrvelSurface>;

// Draws pages with live read-outs frozen at a chosen moment, without running any audio. Settings
// go through parameters, while the values that playback would produce are written directly into
// the processor's fields. Each factory makes a surface with its own processor, selects the page,
// fills in the state and sets the size last. Every state is registered at both surface sizes.
void set (OrvelProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.parameterTable.parameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Evolution on and playing, half-way through the second bar of the journey 0 5 3 4 in D minor.
void evolving (OrvelSurface& surface)
{
    auto& p = surface.processor;
    // Plain values, normalised by set. The journey and the D root in the picture come from these,
    // so the fields written below have to agree with them.
    for (auto [id, value] : { std::pair { "evolveOn", 1.0f }, { "playing", 1.0f }, { "root", 2.0f }, { "progression", 1.0f },
                              { "evolvePadRate", 3.0f }, { "evolveAnswer", 1.0f }, { "evolveBassRate", 4.0f },
                              { "evolveTextureRateA", 2.0f }, { "followBass", 2.0f }, { "followAtmosB", 3.0f } })
        set (p, id, value);
    // In bars of four beats, 6.5 is two and a half beats into the second bar. That is index 1,
    // which chordStep repeats, and entry 1 of the journey 0 5 3 4 is the degree 5 set below.
    p.beatPosition = 6.5;
    p.chordStep = 1;
    p.chordDegree = 5;
    p.grainTargetNote = 69;
    p.padVoicing = 3;
    p.grainEnergy = 0.64f;
    p.padEnergy = 0.38f;
    p.transitionsWaiting = 2;
    // The roots differ between layers, so the picture shows some layers on the current degree 5
    // and others elsewhere. The array length and the loop bound must stay equal.
    const int roots[7] { 5, 5, 7, 0, 5, 2, 0 };
    for (int i = 0; i < 7; ++i)
        p.layerRoots[i] = roots[i];
}

struct ReadoutState
{
    const char* name;
    int page;
    // Called without a check for an empty function, so every row has to supply one.
    std::function<void (OrvelSurface&)> setUp;
};

const ReadoutState readoutStates[] {
    { "evolve-clocks-running", OrvelSurface::evolve, [] (OrvelSurface& s) { evolving (s); s.evolveView = 0; } },
    { "evolve-transitions-running", OrvelSurface::evolve, [] (OrvelSurface& s) { evolving (s); s.evolveView = 1; } },
    { "evolve-follow-running", OrvelSurface::evolve, [] (OrvelSurface& s) { evolving (s); s.evolveView = 2; } },
    { "drums-sound-step-7-hits", OrvelSurface::drums, [] (OrvelSurface& s)
        {
            s.drumsView = 0;
            // Steps count from zero, so 6 is the seventh step, as the picture's name says.
            s.processor.drumStep = 6;
            s.processor.drumHits = 5;
        } },
    { "drums-steps-step-mode", OrvelSurface::drums, [] (OrvelSurface& s)
        {
            s.drumsView = 1;
            set (s.processor, "drumSequencer", 1.0f);
        } },
    { "layers-b-chord-tone", OrvelSurface::layers, [] (OrvelSurface& s)
        {
            // The edited layer, the two parameters ending in B and note index 1 all address the
            // same layer. Changing only one of them would separate the read-out from the layer on
            // show.
            s.atmosphereEditLayer = 1;
            set (s.processor, "textureTypeB", 27.0f);
            set (s.processor, "evolveTextureRateB", 1.0f);
            s.processor.atmosphereNotes[1] = 64;
        } },
};

const struct { const char* editor; int width, height; } sizes[] { { "1260x800", 1260, 636 }, { "760x600", 1140, 524 } };

const int registered = []
{
    for (auto& size : sizes)
        for (auto& state : readoutStates)
        {
            // Copies for the closure, which is called after this loop has ended.
            const auto page = state.page;
            const auto setUp = state.setUp;
            const int width = size.width, height = size.height;
            registerGalleryView ((juce::String ("surface-") + state.name + "-" + size.editor).toRawUTF8(),
                                 GallerySize::natural (width, height),
                                 [page, setUp, width, height] (GalleryContext&) -> std::unique_ptr<juce::Component>
                                 {
                                     auto view = std::make_unique<SurfaceView>();
                                     view->view.useCompactChrome();
                                     view->view.page = page;
                                     setUp (view->view);
                                     view->setSize (width, height);
                                     return view;
                                 });
        }
    return 0;
}();
}
