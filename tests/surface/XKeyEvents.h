// Key presses and releases sent to a window through the X server, as a keyboard sends them, so
// the framework's own event handling sees them, held-key states included (a button's shortcut
// reads those). Needs the display the window is on.
#pragma once

namespace x_key_events
{
// X key symbols of the keys the tests press.
constexpr unsigned long keyB = 0x62, leftArrow = 0xff51, rightArrow = 0xff53;

// Sends the key's press (or release) to the window whose native handle is given; false when
// there is no display or the key has no key code.
bool send (void* nativeWindow, unsigned long keySymbol, bool press);
}
