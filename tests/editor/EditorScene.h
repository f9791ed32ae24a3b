// A real editor for a real processor on the desktop, 1260 x 800: what the pop-over panels cover.
#pragma once

#include <JuceHeader.h>

#include <memory>

#include "core/OrvelProcessor.h"
#include "WindowDriver.h"

namespace editor_scene
{
struct Scene
{
    Scene() { window.top.addAndMakeVisible (*editor); }

    // A press (or release, with no buttons) at `local` of `component`, through the window: a
    // button held between two calls stays held.
    void mouse (juce::Component& component, juce::Point<int> local, juce::ModifierKeys buttons)
    {
        auto* peer = window.top.getPeer();
        ASSERT_NE (peer, nullptr);
        using Source = juce::MouseInputSource;
        peer->handleMouseEvent (Source::InputSourceType::mouse, peer->globalToLocal (component.localPointToGlobal (local).toFloat()),
                                buttons, Source::defaultPressure, Source::defaultOrientation, time += 1000);
    }

    window_driver::Window window { 1260, 800 };
    OrvelProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
    juce::int64 time = juce::Time::currentTimeMillis();
};

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
}
