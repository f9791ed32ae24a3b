// Gallery views of the sound designer open over the editor at both sizes: the five pages of a
// designer section (GRAINS with a voice starter loaded), DRUMS on its note range and INPUT on
// its filter.
#include "Gallery.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelSoundDesignerPanel.h"
#include "editor/Theme.h"

namespace
{
using Panel = OrvelSoundDesignerPanel;

// Each picture is a sound designer panel over a plain background, backed by a processor that
// belongs to that picture alone. Static initialisation walks the table and registers one factory
// per row, so nothing is built until the gallery calls a factory. A scene then prepares its
// processor, opens the panel on the wanted section and presses a page button.
class DesignerScene : public juce::Component
{
public:
    DesignerScene (GalleryContext& context, int section, int page)
    {
        setBounds (context.bounds);
        processor.applyDesignerVoice (0, 9, 0);
        // setValueNotifyingHost takes a normalised value, so plain note numbers such as 36 and 67
        // go through convertTo0to1 first. An id without a parameter is skipped.
        for (auto [id, value] : { std::pair { "rangeGrainOn", 1.0f }, { "rangeGrainLow", 36.0f }, { "rangeGrainHigh", 67.0f } })
            if (auto* parameter = processor.parameterTable.parameter (id))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        panel = std::make_unique<Panel> (*this, processor, section);
        // Calls the button's handler directly, so the page changes at once, without a mouse event.
        panel->pageButtons[page].onClick();
    }
    // The panel holds on to this scene and its processor, so it goes while both still exist.
    ~DesignerScene() override { panel.reset(); }
    void paint (juce::Graphics& g) override { g.fillAll (Theme::bg); }

    OrvelProcessor processor;
    std::unique_ptr<Panel> panel;
};

struct View { const char* name; int section, page; };
const View designerViews[] {
    { "sound-designer-grains-oscillators", 0, Panel::oscillators },
    { "sound-designer-grains-shaping", 0, Panel::shaping },
    { "sound-designer-grains-motion", 0, Panel::motion },
    { "sound-designer-grains-filter", 0, Panel::filter },
    { "sound-designer-grains-note-range", 0, Panel::noteRange },
    { "sound-designer-drums", 6, Panel::noteRange },
    { "sound-designer-input", 7, Panel::filter },
};

const int registered = []
{
    for (auto& view : designerViews)
    {
        const int section = view.section, page = view.page;
        registerGalleryView (view.name, GallerySize::editor(), [section, page] (GalleryContext& context) -> std::unique_ptr<juce::Component>
                             { return std::make_unique<DesignerScene> (context, section, page); });
    }
    return 0;
}();
}
