// Gallery views of every surface page with each of its views, at the surface sizes the editor
// gives at 1260 x 800 (1260 x 636) and at 760 x 600 (1140 x 524; ASTERISM the viewport's
// 760 x 424), and the compact header row alone at 1140 and 800 wide.
#include "Gallery.h"
#include "SurfaceViewStates.h"

#include "surface/OrvelSurface.h"

namespace
{
using SurfaceView = ViewWithProcessor<OrvelSurface>;

// Registers a picture for each page state at both editor sizes, plus the header row by itself. A
// table row names a page and an optional function that changes only what differs from a fresh
// surface. The factory builds the surface with its own processor, selects the page, runs that
// function and sets the size last, so the state is there when the surface gets its bounds.
// Parameters are set through normalised values, while live read-outs are written straight into the
// processor's fields.
void setParameter (OrvelSurface& s, const char* id, float value)
{
    if (auto* parameter = s.processor.parameterTable.parameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

struct PageState
{
    const char* name;
    int page;
    // May be empty, as for tape and mixer. The page is then drawn as a fresh surface shows it.
    std::function<void (OrvelSurface&)> setUp;
};

const PageState pageStates[] {
    { "sound-grains", OrvelSurface::sound, [] (OrvelSurface& s) { s.soundView = 0; } },
    { "sound-movement", OrvelSurface::sound, [] (OrvelSurface& s) { s.soundView = 1; } },
    { "sound-shaping", OrvelSurface::sound, [] (OrvelSurface& s) { s.soundView = 2; } },
    { "sound-input-level", OrvelSurface::sound, [] (OrvelSurface& s) { s.processor.inputPeak = 0.35f; } },
    { "sound-browser-open", OrvelSurface::sound, [] (OrvelSurface& s) { s.waveformBrowserOpen = true; } },
    { "asterism-voice", OrvelSurface::asterism, [] (OrvelSurface& s) { s.asterismView = 0; } },
    { "asterism-swarm", OrvelSurface::asterism, [] (OrvelSurface& s) { s.asterismView = 1; } },
    { "asterism-adsr", OrvelSurface::asterism, [] (OrvelSurface& s) { s.asterismView = 2; } },
    { "asterism-pulse", OrvelSurface::asterism, [] (OrvelSurface& s) { s.asterismView = 3; } },
    { "asterism-pulse-euclidean", OrvelSurface::asterism, [] (OrvelSurface& s)
        {
            s.asterismView = 3;
            // Plain values for a pattern of 5 hits over 13 steps, turned by 2. setParameter
            // normalises each one.
            for (auto [id, value] : { std::pair { "rhythm", 5.0f }, { "euclidSteps", 13.0f }, { "euclidHits", 5.0f }, { "euclidRotate", 2.0f } })
                setParameter (s, id, value);
        } },
    { "asterism-pulse-32-steps", OrvelSurface::asterism, [] (OrvelSurface& s)
        {
            s.asterismView = 3;
            // The long pattern, 11 hits over 32 steps. Rotation is not set, so it keeps the
            // processor's default.
            for (auto [id, value] : { std::pair { "rhythm", 5.0f }, { "euclidSteps", 32.0f }, { "euclidHits", 11.0f } })
                setParameter (s, id, value);
        } },
    { "space-ambience", OrvelSurface::space, {} },
    { "space-tone", OrvelSurface::space, [] (OrvelSurface& s) { s.spaceToneView = true; } },
    { "space-return-fx", OrvelSurface::space, [] (OrvelSurface& s) { s.spaceReturnView = true; } },
    { "space-layer-sends", OrvelSurface::space, [] (OrvelSurface& s) { s.spaceSendsView = true; } },
    { "space-layer-sends-fx-return", OrvelSurface::space, [] (OrvelSurface& s)
        {
            s.spaceSendsView = true;
            // dontSendNotification changes the selection without running the combo box's handlers,
            // so the view flag set above is the only other change.
            s.layerChoice.setSelectedId (8, juce::dontSendNotification);
        } },
    { "tape", OrvelSurface::tape, {} },
    { "layers-edit-a", OrvelSurface::layers, [] (OrvelSurface& s) { s.atmosphereEditLayer = 0; } },
    { "layers-edit-b", OrvelSurface::layers, [] (OrvelSurface& s) { s.atmosphereEditLayer = 1; } },
    { "mixer", OrvelSurface::mixer, {} },
    { "mod-lfo-1-3", OrvelSurface::mod, [] (OrvelSurface& s) { s.modView = 0; } },
    { "mod-lfo-4-6", OrvelSurface::mod, [] (OrvelSurface& s) { s.modView = 1; } },
    { "mod-matrix", OrvelSurface::mod, [] (OrvelSurface& s) { s.modView = 2; } },
    { "mod-lfo-live", OrvelSurface::mod, [] (OrvelSurface& s)
        {
            setParameter (s, OrvelProcessor::lfoIds[0][2], 1.0f);
            setParameter (s, OrvelProcessor::lfoIds[1][2], 4.0f);
            const float values[] { -0.7f, 0.15f, 0.9f };
            // These are output values with no parameter behind them in this table, so they are
            // written directly. The three entries cover both signs.
            for (size_t i = 0; i < 3; ++i)
                s.processor.lfoValues[i] = values[i];
        } },
    { "mod-matrix-live", OrvelSurface::mod, [] (OrvelSurface& s)
        {
            s.modView = 2;
            // Runs from one end to the other with an exact zero in between, so full, partial and
            // empty amounts in both directions appear in one picture.
            const float values[] { -1.0f, -0.4f, 0.0f, 0.35f, 0.8f, 1.0f };
            for (size_t i = 0; i < 6; ++i)
                s.processor.routeValues[i] = values[i];
        } },
    { "phrase", OrvelSurface::phrase, {} },
    { "phrase-custom-playing", OrvelSurface::phrase, [] (OrvelSurface& s)
        {
            setParameter (s, "customPhrase", 1.0f);
            setParameter (s, "phraseLength", 6.0f);
            setParameter (s, "playing", 1.0f);
            // One entry per step. The count must match the phraseLength of 6 above and the loop
            // bound below.
            const float bars[] { 1, 0, 3, 1, 7, 0 };
            for (int step = 0; step < 6; ++step)
                setParameter (s, OrvelProcessor::indexedId ("phrase", step, 1), bars[step]);
            // Both positions stay inside the six steps, with the queued one ahead of the current
            // one.
            s.processor.chordStep = 2;
            s.processor.queuedPhraseStep = 4;
            // Calls the timer's work once by hand, after all the writes above, so the surface
            // takes in the new state without waiting for a real tick.
            s.timerCallback();
        } },
    { "drums-sound", OrvelSurface::drums, [] (OrvelSurface& s) { s.drumsView = 0; } },
    { "drums-steps", OrvelSurface::drums, [] (OrvelSurface& s) { s.drumsView = 1; } },
    { "evolve-clocks", OrvelSurface::evolve, [] (OrvelSurface& s) { s.evolveView = 0; } },
    { "evolve-transitions", OrvelSurface::evolve, [] (OrvelSurface& s) { s.evolveView = 1; } },
    { "evolve-layer-follow", OrvelSurface::evolve, [] (OrvelSurface& s) { s.evolveView = 2; } },
};

// The header row alone: a page id past the last one places nothing below it.
std::unique_ptr<juce::Component> headerView (int width, bool customPhrase)
{
    // Takes the same steps as the page factories, but at a fixed height of 68 and with a page id
    // outside the table's pages.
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
    // Separate because this page gets a smaller area in the small editor, 760 x 424 instead of
    // 1140 x 524. In the large editor both pairs are equal.
    int asterismWidth, asterismHeight;
};
const EditorSize editorSizes[] { { "1260x800", 1260, 636, 1260, 636 }, { "760x600", 1140, 524, 760, 424 } };

const int registered = []
{
    for (auto& size : editorSizes)
        for (auto& state : pageStates)
        {
            // Picks the size pair by page: at 760x600, asterism-voice is drawn at 760 x 424 and
            // sound-grains at 1140 x 524.
            const bool asterism = state.page == OrvelSurface::asterism;
            const int width = asterism ? size.asterismWidth : size.width;
            const int height = asterism ? size.asterismHeight : size.height;
            // Page and function are copied into the closure, since the factory runs after the loop
            // variables are gone.
            const auto page = state.page;
            const auto setUp = state.setUp;
            // The name joins state and editor size, for example surface-tape-760x600. The
            // temporary String lives until the call returns.
            registerGalleryView ((juce::String ("surface-") + state.name + "-" + size.editor).toRawUTF8(),
                                 GallerySize::natural (width, height),
                                 [page, setUp, width, height] (GalleryContext&) -> std::unique_ptr<juce::Component>
                                 {
                                     auto view = std::make_unique<SurfaceView>();
                                     view->view.useCompactChrome();
                                     view->view.page = page;
                                     if (setUp)
                                         setUp (view->view);
                                     // Comes last, so that resized hands the bounds to a surface
                                     // that already has its page, chrome and state.
                                     view->setSize (width, height);
                                     return view;
                                 });
        }
    // Two widths with the custom phrase off and on give four header pictures, for example
    // surface-header-800-custom-phrase.
    for (int width : { 1140, 800 })
        for (bool customPhrase : { false, true })
            registerGalleryView ((juce::String ("surface-header-") + juce::String (width) + (customPhrase ? "-custom-phrase" : "")).toRawUTF8(),
                                 GallerySize::natural (width, 68),
                                 [width, customPhrase] (GalleryContext&) { return headerView (width, customPhrase); });
    return 0;
}();
}
