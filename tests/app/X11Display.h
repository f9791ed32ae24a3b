// Talks to the X server directly, as a window manager or the user's pointer would: windows of
// other processes, or of a plug-in's own copy of the framework, that this test cannot reach
// through components. Uses its own connection; every call fails softly without a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace x11_display
{
using WindowId = unsigned long;

// The window's children, bottom to top; empty when it has none or is gone.
std::vector<WindowId> children (WindowId window);

// Width and height of the window; false when it is gone.
bool size (WindowId window, int& width, int& height);

// A close request as a window manager's close button sends it (WM_DELETE_WINDOW).
bool requestClose (WindowId window);

// A left click at (x, y) of the window: a press and a release, as the server delivers a pointer's.
bool click (WindowId window, int x, int y);

// The window's pixels in the given area as 0xRRGGBB, row by row; empty when it cannot be read.
std::vector<uint32_t> pixels (WindowId window, int x, int y, int width, int height);

// The window's WM_NAME; empty when it has none.
std::string name (WindowId window);
}
