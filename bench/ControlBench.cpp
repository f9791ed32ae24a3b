// Interface cost: the parameter-bound dial, a mixer strip, the master strip and its refresh.
#include "Bench.h"
#include "GuiCost.h"

#include "core/OrvelProcessor.h"
#include "editor/ChannelStrip.h"
#include "editor/Dial.h"
#include "editor/OrvelMasterStrip.h"
#include "editor/Theme.h"

namespace
{
// Takes the value in the parameter's own units and converts it to the 0..1 range that
// setValueNotifyingHost expects. The id must name an existing parameter, because the pointer is
// used unchecked.
void setPlain (OrvelProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
}

// A dial repainted with its page while its value stays: what a page repaint costs per dial.
BENCH_GUI_CASE ("gui paint Dial 100x130")
{
    LookScope scope;
    OrvelProcessor processor;
    juce::Component page;
    page.setSize (100, 130);
    // Declared after the processor and the page, so it is destroyed before both.
    Dial dial (processor, "size", "GRAIN", "", Theme::mint);
    dial.setBounds (page.getLocalBounds());
    page.addAndMakeVisible (dial);
    benchPaint (caseName, page);
}

// A page of sixteen dials whose values all change between paints, as a preset load does.
BENCH_GUI_CASE ("gui paint 16 Dials changing 100x130")
{
    LookScope scope;
    OrvelProcessor processor;
    juce::Component page;
    page.setSize (800, 260);
    std::vector<std::unique_ptr<Dial>> dials;
    for (int i = 0; i < 16; ++i)
    {
        // The sixteen dials share eight pan ids, so dials 0 and 8 are bound to the same parameter.
        dials.push_back (std::make_unique<Dial> (processor, OrvelProcessor::mixerPanIds[i % 8], "PAN", "", Theme::soundColours[(size_t) i % 3]));
        // Eight dials to a row: i = 9 lands at x = 100, y = 130.
        dials.back()->setBounds ((i % 8) * 100, (i / 8) * 130, 100, 130);
        page.addAndMakeVisible (*dials.back());
    }
    // Created once outside the timed body, so its allocation is not part of the cost.
    juce::Image image (juce::Image::ARGB, 800, 260, true);
    int turn = 0;
    benchTimer (caseName, [&]
    {
        ++turn;
        // Steps through seven values from -0.4 to about 0.46, so every dial differs from the paint
        // before. Without a notification the slider's listeners stay out of the measurement.
        for (auto& dial : dials)
            dial->slider.setValue ((turn % 7) / 7.0 - 0.4, juce::dontSendNotification);
        juce::Graphics g (image);
        page.paintEntireComponent (g, true);
    });
}

BENCH_GUI_CASE ("gui paint channel strip 131x364")
{
    LookScope scope;
    OrvelProcessor processor;
    ChannelStrip strip (processor, 0, "GRAINS", "grainVolume", "grainPan", "grainSend", "grainMute", "grainSolo", Theme::channelColours[0]);
    strip.setSize (131, 364);
    // Levels are set by hand because no audio runs here.
    strip.rms = 0.2f;
    strip.peak = 0.6f;
    benchPaint (caseName, strip);
}

BENCH_GUI_CASE ("gui paint master strip 1260x64")
{
    LookScope scope;
    OrvelProcessor processor;
    processor.outputPeakLeft = 0.4f;
    processor.outputPeakRight = 0.99f;
    processor.cpuLoad = 12.3f;
    OrvelMasterStrip strip (processor);
    strip.setSize (1260, 64);
    benchPaint (caseName, strip);
}

// The editor's 15 Hz refresh while a scene morph moves DRIFT, BLOOM and SPACE.
BENCH_GUI_CASE ("gui timer master strip scene refresh")
{
    LookScope scope;
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    for (auto* id : { "drift", "bloom", "space" })
        setPlain (processor, id, 0.1f);
    // Order matters: scene 0 is captured with the three parameters at 0.1, scene 1 after they move
    // to 0.9.
    processor.captureScene (0);
    for (auto* id : { "drift", "bloom", "space" })
        setPlain (processor, id, 0.9f);
    processor.captureScene (1);
    setPlain (processor, "sceneOn", 1.0f);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    OrvelMasterStrip strip (processor);
    strip.setSize (1260, 64);
    int turn = 0;
    benchTimer (caseName, [&]
    {
        // Ramps from 0 to 0.98 in 50 calls, then wraps; turn 25 gives 0.5, which shows as 0.1 +
        // 0.8 * 0.5 = 0.5.
        const float morph = (float) (++turn % 50) / 50.0f;
        // Written directly, so the timed body needs no processBlock call.
        for (auto& shown : processor.morphDisplay)
            shown = 0.1f + 0.8f * morph;
        strip.refreshSceneControls();
    }, idleTickTarget);
}
