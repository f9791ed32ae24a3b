// Gallery views of the pop-over panels over the editor at both sizes: the voice-filter panel on
// every channel, off and as a 24 dB low pass, and the audio-performance panel as a plug-in host
// shows it, with a device to set, with a device of one rate and with no device.
#include "Gallery.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelAudioPerformancePanel.h"
#include "editor/OrvelHostControls.h"
#include "editor/OrvelVoiceFilterPanel.h"

#include <optional>

namespace
{
// The editor with one panel over it; the panel goes before the editor it covers.
class PanelScene : public juce::Component
{
public:
    explicit PanelScene (GalleryContext& context) : editor (context.processor().createEditor())
    {
        setBounds (context.bounds);
        addAndMakeVisible (*editor);
        editor->setBounds (getLocalBounds());
    }

    ~PanelScene() override { panel.reset(); }

    void resized() override { editor->setBounds (getLocalBounds()); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::Component> panel;
};

// Sets a channel's filter for the view and puts the shared processor's values back afterwards.
class VoiceFilterScene : public PanelScene
{
public:
    VoiceFilterScene (GalleryContext& context, int channel, int mode) : PanelScene (context), processor (context.processor())
    {
        const auto* ids = OrvelProcessor::voiceFilterIds[channel];
        const float values[] { (float) mode, 900.0f + 350.0f * (float) channel, 0.35f + 0.05f * (float) channel, 3.0f, 1.0f };
        for (int i = 0; i < 5; ++i)
        {
            auto* parameter = processor.parameters.getParameter (ids[i]);
            saved.emplace_back (parameter, parameter->getValue());
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (values[i]));
        }
        panel = std::make_unique<OrvelVoiceFilterPanel> (*editor, processor, channel);
    }

    ~VoiceFilterScene() override
    {
        panel.reset();
        for (auto& [parameter, value] : saved)
            parameter->setValueNotifyingHost (value);
    }

    OrvelProcessor& processor;
    std::vector<std::pair<juce::RangedAudioParameter*, float>> saved;
};

// The editor's host hooks answer with a fixed report, as the application's device would.
std::unique_ptr<juce::Component> performanceScene (GalleryContext& context, std::optional<OrvelHostControls::AudioPerformanceInfo> report)
{
    auto scene = std::make_unique<PanelScene> (context);
    auto& hooks = *dynamic_cast<OrvelHostControls*> (scene->editor.get());
    if (report.has_value())
    {
        hooks.audioPerformance = [info = *report] { return info; };
        hooks.applyAudioSettings = [] (int, double) { return juce::String(); };
    }
    scene->panel = std::make_unique<OrvelAudioPerformancePanel> (*scene->editor, context.processor(), hooks);
    if (report.has_value() && ! report->bufferSizes.empty())
        dynamic_cast<OrvelAudioPerformancePanel&> (*scene->panel).stepBuffer (1);  // a pending choice to apply
    return scene;
}
}

// Each channel's colour, off and as a 24 dB low pass.
static const int voiceFilterViews = []
{
    for (int channel = 0; channel < 8; ++channel)
        for (auto [mode, suffix] : { std::pair (0, "off"), std::pair (2, "low-pass-24") })
        {
            const auto name = "voice-filter-panel-" + juce::String (channel) + "-" + suffix;
            registerGalleryView (name.toRawUTF8(), GallerySize::editor(), [channel, mode = mode] (GalleryContext& context)
            {
                return std::unique_ptr<juce::Component> (std::make_unique<VoiceFilterScene> (context, channel, mode));
            });
        }
    return 0;
}();

GALLERY_VIEW ("audio-performance-panel-read-only", GallerySize::editor())
{
    return performanceScene (context, std::nullopt);
}

GALLERY_VIEW ("audio-performance-panel-editable", GallerySize::editor())
{
    return performanceScene (context, OrvelHostControls::AudioPerformanceInfo { { 64, 128, 256, 512, 1024 }, { 44100.0, 48000.0, 96000.0 },
                                                                                256, 48000.0, 6.2, "USB Audio Interface" });
}

GALLERY_VIEW ("audio-performance-panel-fixed-rate", GallerySize::editor())
{
    return performanceScene (context, OrvelHostControls::AudioPerformanceInfo { { 128, 256, 512 }, { 48000.0 }, 512, 48000.0, 11.3,
                                                                                "Built-in Output" });
}

GALLERY_VIEW ("audio-performance-panel-no-device", GallerySize::editor())
{
    return performanceScene (context, OrvelHostControls::AudioPerformanceInfo {});
}
