// Drives components in a real desktop window: clicks and key presses go through the window's
// peer, so hit testing, modal blocking and keyboard focus are the framework's own. Needs a
// display with a window manager (the test command's Xvfb with matchbox).
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <optional>

#include "TestSupport.h"
#include "app/AppTestSupport.h"
#include "editor/Theme.h"

namespace window_driver
{
// The smallest processor an editor can be made for: the menu panel covers the nearest editor.
struct StubProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "Stub"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

struct StubEditor : juce::AudioProcessorEditor
{
    explicit StubEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
    void paint (juce::Graphics& g) override { g.fillAll (Theme::bg); }
};

// A top-level window on the desktop; children of `top` are placed in window coordinates. It
// waits for its turn on the display while other tests' windows are up.
class Window
{
public:
    Window (int width, int height)
    {
        top.setSize (width, height);
        top.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        top.setVisible (true);
    }

    ~Window() { top.removeFromDesktop(); }

    // Brings the window to the front and waits until it holds the keyboard; key steps call this
    // first.
    bool focus()
    {
        return testing_support::pumpMessagesUntil ([this]
        {
            auto* peer = top.getPeer();
            if (peer == nullptr)
                return false;
            if (! peer->isFocused())
                top.toFront (true);
            return peer->isFocused();
        });
    }

    // A left click at `local` (default: the centre) of `component`, through the window.
    void click (juce::Component& component, std::optional<juce::Point<int>> local = {})
    {
        auto* peer = top.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = peer->globalToLocal (component.localPointToGlobal (local.value_or (component.getLocalBounds().getCentre())).toFloat());
        using Source = juce::MouseInputSource;
        auto time = juce::Time::currentTimeMillis();
        // Far apart in time, so that clicks in a row are single clicks.
        time += 10000 * ++clicks;
        peer->handleMouseEvent (Source::InputSourceType::mouse, at, {}, Source::defaultPressure, Source::defaultOrientation, time);
        peer->handleMouseEvent (Source::InputSourceType::mouse, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                Source::defaultPressure, Source::defaultOrientation, time + 1);
        peer->handleMouseEvent (Source::InputSourceType::mouse, at, {}, Source::defaultPressure, Source::defaultOrientation, time + 2);
    }

    // A key press delivered to whatever holds the keyboard focus, as the window would deliver it.
    bool press (const juce::KeyPress& key)
    {
        auto* peer = top.getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    bool press (int keyCode) { return press (juce::KeyPress (keyCode)); }

    void type (const juce::String& text)
    {
        for (auto c : text)
            press (juce::KeyPress ((int) c, {}, c));
    }

private:
    app_testing::ScopedWindowTurn turn;

public:
    juce::Component top;

private:
    int clicks = 0;
};

inline bool hasDisplay() { return app_testing::hasDisplay(); }
}
