// Drives a component in a real desktop window: the mouse through the window's peer (so hit
// testing, drags and double clicks are the framework's own) and keys through the X server (so
// held-key states are real). Needs a display with a window manager, as the test command gives.
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <set>

#include "TestSupport.h"
#include "app/AppTestSupport.h"
#include "surface/XKeyEvents.h"

namespace surface_testing
{
class PointerWindow
{
public:
    // Puts `content` into a window of its own size at (0, 0).
    explicit PointerWindow (juce::Component& content)
    {
        juce::Component::unfocusAllComponents();
        top.setSize (content.getWidth(), content.getHeight());
        top.addAndMakeVisible (content);
        top.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        top.setVisible (true);
        testing_support::pumpMessages (20);
    }

    ~PointerWindow()
    {
        for (auto key : std::set<unsigned long> (heldKeys))
            keyUp (key);
        // A button left down would make the next window's press a drag of this one.
        if (buttonHeld)
            if (auto* peer = top.getPeer())
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, lastPosition, {},
                                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 10);
        top.removeFromDesktop();
    }

    // Mouse: `at` in the content's own coordinates.
    void press (juce::Component& c, juce::Point<float> at) { send (c, at, true); }
    void dragTo (juce::Component& c, juce::Point<float> at) { send (c, at, true); }
    void release (juce::Component& c, juce::Point<float> at) { send (c, at, false); }

    // Keyboard modifiers (Shift, Alt, Ctrl) held during the next mouse events, and the button they
    // press: the framework reads the keys from its global state, the button from the event.
    void holdKeys (juce::ModifierKeys keys) { heldModifiers = keys.withoutMouseButtons(); }
    void useButton (juce::ModifierKeys::Flags button) { pressedButton = button; }

    // A single click: far in time from any other click.
    void click (juce::Component& c, juce::Point<float> at)
    {
        time += 10000;
        press (c, at);
        release (c, at);
    }

    void click (juce::Component& c) { click (c, c.getLocalBounds().getCentre().toFloat()); }

    // Two clicks 20 ms apart.
    void doubleClick (juce::Component& c, juce::Point<float> at)
    {
        time += 10000;
        press (c, at);
        release (c, at);
        press (c, at);
        release (c, at);
    }

    // Keys: pressed and held until released (or until the window closes). The framework reads
    // them from the X server on its message loop: wait for what they do.
    bool keyDown (unsigned long key)
    {
        heldKeys.insert (key);
        return sendKey (key, true);
    }

    bool keyUp (unsigned long key)
    {
        heldKeys.erase (key);
        return sendKey (key, false);
    }

    // Brings the window to the front and waits until it holds the keyboard.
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

private:
    // Windows of tests take turns on the display (each takes the keyboard focus from it).
    app_testing::ScopedWindowTurn turn;

public:
    juce::Component top;

private:
    void send (juce::Component& c, juce::Point<float> at, bool buttonDown)
    {
        auto* peer = top.getPeer();
        ASSERT_NE (peer, nullptr);
        using Source = juce::MouseInputSource;
        const auto position = peer->globalToLocal (c.localPointToGlobal (at));
        lastPosition = position;
        buttonHeld = buttonDown;
        const auto mods = buttonDown ? juce::ModifierKeys (pressedButton) : juce::ModifierKeys();
        time += 10;
        const auto before = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = heldModifiers;
        peer->handleMouseEvent (Source::InputSourceType::mouse, position, mods, Source::defaultPressure,
                                Source::defaultOrientation, time);
        juce::ModifierKeys::currentModifiers = before;
    }

    bool sendKey (unsigned long key, bool down)
    {
        auto* peer = top.getPeer();
        return peer != nullptr && x_key_events::send (peer->getNativeHandle(), key, down);
    }

    juce::int64 time = juce::Time::currentTimeMillis();
    juce::Point<float> lastPosition;
    bool buttonHeld = false;
    juce::ModifierKeys heldModifiers;
    juce::ModifierKeys::Flags pressedButton = juce::ModifierKeys::leftButtonModifier;
    std::set<unsigned long> heldKeys;
};

inline bool hasDisplay() { return app_testing::hasDisplay(); }
}

// Window tests need the test command's display.
#define REQUIRE_DISPLAY() \
    if (! surface_testing::hasDisplay()) \
        GTEST_SKIP() << "needs a display";
