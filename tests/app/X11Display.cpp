// Xlib is loaded at run time, as the framework loads it, so the tests link no X library.
#include "X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace x11_display
{
namespace
{
// Looks up the Xlib functions by name on first use and keeps them in one shared table for the
// window calls below. Each of those calls opens its own display connection, which closes on return
// whichever path the call leaves by. If the library, one of the symbols or the display is missing,
// the connection holds null and the call gives back false or an empty result.
struct Xlib
{
    Xlib()
    {
        library = dlopen ("libX11.so.6", RTLD_NOW);
        if (library == nullptr)
            return;
        load (openDisplay, "XOpenDisplay");
        load (closeDisplay, "XCloseDisplay");
        load (queryTree, "XQueryTree");
        load (free, "XFree");
        load (getAttributes, "XGetWindowAttributes");
        load (internAtom, "XInternAtom");
        load (sendEvent, "XSendEvent");
        load (sync, "XSync");
        load (getImage, "XGetImage");
        load (fetchName, "XFetchName");
    }

    // The function type is deduced from the field passed in, so the field's declaration fixes the
    // signature used. One missing symbol clears complete, and later successes cannot set it again.
    template <typename Function>
    void load (Function& function, const char* symbol)
    {
        function = reinterpret_cast<Function> (dlsym (library, symbol));
        complete = complete && function != nullptr;
    }

    void* library = nullptr;
    // Stays true when the library did not open, since no symbol was looked up, so library has to
    // be tested as well.
    bool complete = true;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    Status (*queryTree) (Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*free) (void*) = nullptr;
    Status (*getAttributes) (Display*, Window, XWindowAttributes*) = nullptr;
    Atom (*internAtom) (Display*, const char*, Bool) = nullptr;
    Status (*sendEvent) (Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    XImage* (*getImage) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    Status (*fetchName) (Display*, Window, char**) = nullptr;
};

const Xlib& xlib()
{
    static const Xlib loaded;
    return loaded;
}

// One connection per call: the calls are few, and none outlives a test.
struct Connection
{
    Connection() : display (xlib().library != nullptr && xlib().complete ? xlib().openDisplay (nullptr) : nullptr) {}
    ~Connection()
    {
        if (display != nullptr)
            xlib().closeDisplay (display);
    }
    explicit operator bool() const { return display != nullptr; }
    Display* const display;
};

// XSendEvent only queues the request; XSync pushes it out and waits until the server has handled
// it. True does not mean that the window acted on the event.
bool send (Display* display, Window window, long mask, XEvent& event)
{
    const bool sent = xlib().sendEvent (display, window, False, mask, &event) != 0;
    xlib().sync (display, False);
    return sent;
}
}

std::vector<WindowId> children (WindowId window)
{
    std::vector<WindowId> list;
    Connection x;
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned int count = 0;
    if (x && xlib().queryTree (x.display, window, &root, &parent, &kids, &count) != 0)
    {
        // Without children, kids is null and count is 0, an empty range. The ids are copied
        // because Xlib's array is freed next.
        list.assign (kids, kids + count);
        if (kids != nullptr)
            xlib().free (kids);
    }
    return list;
}

bool size (WindowId window, int& width, int& height)
{
    Connection x;
    XWindowAttributes attributes {};
    if (! x || xlib().getAttributes (x.display, window, &attributes) == 0)
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool requestClose (WindowId window)
{
    Connection x;
    if (! x)
        return false;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = xlib().internAtom (x.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) xlib().internAtom (x.display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty mask the server delivers the event to the client that created the window.
    return send (x.display, window, NoEventMask, event);
}

bool click (WindowId window, int x, int y)
{
    Connection c;
    if (! c)
        return false;
    XEvent event {};
    auto& button = event.xbutton;
    button.type = ButtonPress;
    button.window = window;
    button.x = x;
    button.y = y;
    button.button = Button1;
    button.same_screen = True;
    if (! send (c.display, window, ButtonPressMask, event))
        return false;
    // State holds the buttons as they were just before the event: none for the press, button 1 for
    // the release.
    button.type = ButtonRelease;
    button.state = Button1Mask;
    return send (c.display, window, ButtonReleaseMask, event);
}

std::vector<uint32_t> pixels (WindowId window, int x, int y, int width, int height)
{
    std::vector<uint32_t> list;
    Connection c;
    if (! c || width <= 0 || height <= 0)
        return list;
    XImage* image = xlib().getImage (c.display, window, x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return list;
    list.reserve ((size_t) (width * height));
    // Pixel (column, row) lands at row * width + column: in an area 4 wide, column 1 of row 2 is
    // entry 9. The mask drops bits above the 24 kept for colour.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            list.push_back ((uint32_t) (XGetPixel (image, column, row) & 0xffffff));
    // XGetPixel and XDestroyImage are macros that call through the image's own function pointers,
    // so the table needs no entry for them.
    XDestroyImage (image);
    return list;
}

std::string name (WindowId window)
{
    Connection x;
    char* text = nullptr;
    if (! x || xlib().fetchName (x.display, window, &text) == 0 || text == nullptr)
        return {};
    std::string result (text);
    xlib().free (text);
    return result;
}
}
