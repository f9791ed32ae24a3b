// Drives components in a real desktop window: clicks and key presses go through the window's
// peer, so hit testing, modal blocking and keyboard focus are the framework's own. Needs a
// display with a window manager (the test command's Xvfb with matchbox).
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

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

// The editable value box of a slider.
inline juce::Label& valueBox (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return *box;
    throw std::logic_error ("slider without a value box");
}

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
        ASSERT_NE (top.getPeer(), nullptr);
        const auto at = windowPoint (component, local);
        const auto time = nextTime();
        send (at, {}, time);
        send (at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), time + 1);
        send (at, {}, time + 2);
    }

    // A left click with modifier keys held (for example Alt), through the window.
    void clickWith (juce::Component& component, juce::ModifierKeys modifiers, std::optional<juce::Point<int>> local = {})
    {
        // Mouse events carry only buttons; the keys held come from the framework's global state.
        const auto before = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = modifiers.withoutMouseButtons();
        click (component, local);
        juce::ModifierKeys::currentModifiers = before;
    }

    // Two left clicks in quick succession at the same point.
    void doubleClick (juce::Component& component, std::optional<juce::Point<int>> local = {})
    {
        const auto at = windowPoint (component, local);
        const auto time = nextTime();
        for (juce::int64 t : { time, time + 60 })
        {
            send (at, {}, t);
            send (at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), t + 1);
            send (at, {}, t + 2);
        }
    }

    // Presses at `from`, moves to `to` in `steps` even steps with the button held, releases there.
    void drag (juce::Component& component, juce::Point<int> from, juce::Point<int> to, int steps = 8)
    {
        const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
        auto time = nextTime();
        send (windowPoint (component, from), {}, time);
        send (windowPoint (component, from), held, ++time);
        for (int i = 1; i <= steps; ++i)
            send (windowPoint (component, from + (to - from) * i / steps), held, time += 20);
        send (windowPoint (component, to), {}, time + 20);
    }

    // Moves the display's real pointer over `local` of `component`. Clicks above are synthetic and
    // leave it where it was; code that asks where the pointer is (a call-out deciding whether a
    // click hit the button that opened it) reads the real one.
    void movePointer (juce::Component& component, std::optional<juce::Point<int>> local = {})
    {
        const auto global = component.localPointToGlobal (local.value_or (component.getLocalBounds().getCentre()));
        juce::Desktop::setMousePosition (global);
        testing_support::pumpMessagesUntil ([global] { return juce::Desktop::getMousePosition() == global; }, 2000);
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

    // Clicks the slider's value box, replaces its text with `text` and confirms with Return.
    void typeInto (juce::Slider& slider, const juce::String& text)
    {
        auto& box = valueBox (slider);
        click (box);
        ASSERT_TRUE (box.isBeingEdited());
        press (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        type (text);
        press (juce::KeyPress::returnKey);
        // The editor hands Return on through the message loop.
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return ! box.isBeingEdited(); }));
    }

private:
    juce::Point<float> windowPoint (juce::Component& component, std::optional<juce::Point<int>> local)
    {
        auto* peer = top.getPeer();
        jassert (peer != nullptr);
        return peer->globalToLocal (component.localPointToGlobal (local.value_or (component.getLocalBounds().getCentre())).toFloat());
    }

    // Gestures far apart in time, so that two in a row never make a double click.
    juce::int64 nextTime() { return juce::Time::currentTimeMillis() + 10000 * ++clicks; }

    void send (juce::Point<float> at, juce::ModifierKeys modifiers, juce::int64 time)
    {
        using Source = juce::MouseInputSource;
        if (auto* peer = top.getPeer())
            peer->handleMouseEvent (Source::InputSourceType::mouse, at, modifiers, Source::defaultPressure,
                                    Source::defaultOrientation, time);
    }

    app_testing::ScopedWindowTurn turn;

public:
    juce::Component top;

private:
    int clicks = 0;
};

inline bool hasDisplay() { return app_testing::hasDisplay(); }
}

// The first lines of a test that drives a window: skipped without a display, failed when the
// window never gets the keyboard.
#define REQUIRE_FOCUSED_WINDOW(window) \
    if (! window_driver::hasDisplay()) \
        GTEST_SKIP() << "needs a display (run under xvfb-run)"; \
    ASSERT_TRUE ((window).focus()) << "the window never got the keyboard"

// The same for a test scene that holds its window as `window`.
#define REQUIRE_WINDOW(scene) REQUIRE_FOCUSED_WINDOW ((scene).window)
