// Gallery views of the whole editor at both editor sizes: each page of the surface in EDIT, the
// perform view, a status message, and a take being recorded.
#include "Gallery.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelEditor.h"

namespace
{
// An editor with a processor of its own, so the take or message one view sets reaches no other.
class OwnEditor : public juce::Component
{
public:
    OwnEditor() { addAndMakeVisible (*editor); }

    ~OwnEditor() override
    {
        processor.takeRecording = false;
        editor.reset();
    }

    void resized() override { editor->setBounds (getLocalBounds()); }

    OrvelProcessor processor;
    std::unique_ptr<OrvelEditor> editor { static_cast<OrvelEditor*> (processor.createEditor()) };
};

const int registered = []
{
    for (int i = 0; i < 11; ++i)
    {
        const int page = OrvelEditor::pageOrder[(size_t) i];
        registerGalleryView ((juce::String ("editor-") + juce::String (OrvelSurface::pageNames[i]).toLowerCase()).toRawUTF8(),
                             GallerySize::editor(), [page] (GalleryContext&) -> std::unique_ptr<juce::Component>
                             {
                                 auto view = std::make_unique<OwnEditor>();
                                 view->editor->showPage (page);
                                 return view;
                             });
    }
    return 0;
}();
}

GALLERY_VIEW ("editor", GallerySize::editor())
{
    return std::unique_ptr<juce::Component> (context.processor().createEditor());
}

GALLERY_VIEW ("editor-perform", GallerySize::editor())
{
    auto view = std::make_unique<OwnEditor>();
    view->editor->showPerform();
    return view;
}

GALLERY_VIEW ("editor-perform-playing", GallerySize::editor())
{
    // Scenes captured and morphing, a plan stage, a chord, an audition and signal on two rows.
    auto view = std::make_unique<OwnEditor>();
    auto& p = view->processor;
    for (auto [id, value] : { std::pair { "playing", 1.0f }, { "phrasePlan", 1.0f }, { "evolveOn", 1.0f },
                              { "evolveTextureRateA", 2.0f }, { "drumsOn", 1.0f }, { "grainMute", 0.0f } })
        if (auto* parameter = p.parameterTable.parameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    p.captureScene (0);
    p.captureScene (1);
    if (auto* on = p.parameterTable.parameter ("sceneOn"))
        on->setValueNotifyingHost (1.0f);
    p.planPart = 1;
    p.planProgress = 0.4f;
    p.chordStep = 2;
    p.chordDegree = 3;
    p.beatPosition = 13.5;
    p.channelPeaks[0] = 0.3f;
    p.channelPeaks[1] = 0.2f;
    p.beginPreview();
    view->editor->showPerform();
    view->editor->performView.refreshSceneControls();
    view->editor->updateState();
    return view;
}

GALLERY_VIEW ("editor-status-message", GallerySize::editor())
{
    auto view = std::make_unique<OwnEditor>();
    view->editor->surface.statusMessage = "Saved project \"Harbour Lights.orvelgrain\"";
    view->editor->surface.statusFlash = 180;
    view->editor->showPage (OrvelSurface::sound);
    return view;
}

GALLERY_VIEW ("editor-recording", GallerySize::editor())
{
    auto view = std::make_unique<OwnEditor>();
    auto& p = view->processor;
    if (auto* playing = p.parameterTable.parameter ("playing"))
        playing->setValueNotifyingHost (1.0f);
    p.recorder.sampleRate = 48000.0;
    p.recorder.framesWritten = 12 * 48000 + 100;
    p.takeTailRemaining = -1;
    p.takeRecording = true;
    view->editor->showPage (OrvelSurface::mixer);
    return view;
}
