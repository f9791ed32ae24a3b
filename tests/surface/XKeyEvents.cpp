// Kept apart from the framework's headers: Xlib's macros (KeyPress, None, Bool) clash with them.
#include "XKeyEvents.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace
{
// Xlib is loaded at run time, as the framework loads it; one connection of our own for the run.
struct Xlib
{
    Xlib()
    {
        // The handle is never closed, so the function pointers taken from it stay valid for the
        // rest of the run.
        void* library = dlopen ("libX11.so.6", RTLD_NOW);
        if (library == nullptr)
            return;
        openDisplay = reinterpret_cast<decltype (openDisplay)> (dlsym (library, "XOpenDisplay"));
        keysymToKeycode = reinterpret_cast<decltype (keysymToKeycode)> (dlsym (library, "XKeysymToKeycode"));
        sendEvent = reinterpret_cast<decltype (sendEvent)> (dlsym (library, "XSendEvent"));
        flush = reinterpret_cast<decltype (flush)> (dlsym (library, "XFlush"));
        rootWindow = reinterpret_cast<decltype (rootWindow)> (dlsym (library, "XDefaultRootWindow"));
        // The display opens only once every function was found, so a non-null `display` is the one
        // check `send` needs. A null name means the server in DISPLAY.
        if (openDisplay != nullptr && keysymToKeycode != nullptr && sendEvent != nullptr && flush != nullptr
            && rootWindow != nullptr)
            display = openDisplay (nullptr);
    }

    // `decltype` doesn't evaluate its operand, so these take their signatures from the header
    // without linking against libX11.
    decltype (&XOpenDisplay) openDisplay = nullptr;
    decltype (&XKeysymToKeycode) keysymToKeycode = nullptr;
    decltype (&XSendEvent) sendEvent = nullptr;
    decltype (&XFlush) flush = nullptr;
    decltype (&XDefaultRootWindow) rootWindow = nullptr;
    Display* display = nullptr;
};
}

// Returns false without a connection, a window or a key for the symbol; true means the request was
// sent, not that the window handled it.
bool x_key_events::send (void* nativeWindow, unsigned long keySymbol, bool press)
{
    static Xlib xlib;
    if (xlib.display == nullptr || nativeWindow == nullptr)
        return false;
    // Zeroed, so `state` carries no modifiers: a capital A and a small a normally share a keycode,
    // and both arrive unshifted.
    XEvent event {};
    auto& key = event.xkey;
    key.type = press ? KeyPress : KeyRelease;
    key.display = xlib.display;
    key.window = (Window) nativeWindow;
    key.root = xlib.rootWindow (xlib.display);
    key.subwindow = None;
    key.time = CurrentTime;
    key.x = key.y = key.x_root = key.y_root = 1;
    key.same_screen = True;
    key.keycode = xlib.keysymToKeycode (xlib.display, (KeySym) keySymbol);
    if (key.keycode == 0)
        return false;
    const bool sent = xlib.sendEvent (xlib.display, key.window, False, press ? KeyPressMask : KeyReleaseMask, &event) != 0;
    // Xlib buffers requests, and nothing else here would push the event out to the server.
    xlib.flush (xlib.display);
    return sent;
}
