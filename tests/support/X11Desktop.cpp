/*
 * Drives an X server directly for tests through one Xlib connection, opened by the constructor and
 * closed by the destructor. The two pixel methods copy the caller's 32-bit rows into an XImage and
 * put them into a pixmap. paint then copies that pixmap onto the root window once; setBackground
 * makes it the root's background and publishes it as the wallpaper. The pointer, button and cursor
 * calls end with XSync, so the server has acted on them before they return. paste creates a hidden
 * 1x1 window on first use and keeps it until destruction, because a clipboard owner answers by
 * writing a property on a window.
 */
#include "support/X11Desktop.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <ctime>

namespace zentrova::test {

namespace {
// The connection is kept as void* so the header needs no Xlib types; every method casts it back
// here.
Display* dpy(void* d) { return static_cast<Display*>(d); }
// Returning 0 drops the error, so a bad window id fails only the one request instead of ending the
// process.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

// XOpenDisplay gives null when the display cannot be reached; ok() reports that.
X11Desktop::X11Desktop(const std::string& display) : _display(XOpenDisplay(display.c_str())) {}

X11Desktop::~X11Desktop() {
    // The paste window is destroyed while its connection is still open, since it belongs to that
    // connection.
    if (_window) XDestroyWindow(dpy(_display), reinterpret_cast<Window>(_window));
    if (_display) XCloseDisplay(dpy(_display));
}

void X11Desktop::paint(int x, int y, int width, int height, const std::vector<std::uint32_t>& pixels) {
    Display* d = dpy(_display);
    const int screen = DefaultScreen(d);
    // XDestroyImage frees the data: hand it a copy from malloc.
    auto* data = static_cast<char*>(std::malloc(pixels.size() * 4));
    std::memcpy(data, pixels.data(), pixels.size() * 4);
    // 32 bits per pixel and a row stride of width * 4 match the caller's packed 0xAARRGGBB rows,
    // e.g. 4000 bytes per row for a width of 1000.
    XImage* image = XCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, 0, data,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    Pixmap pixmap = XCreatePixmap(d, DefaultRootWindow(d), static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  static_cast<unsigned>(DefaultDepth(d, screen)));
    GC gc = XCreateGC(d, pixmap, 0, nullptr);
    XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(d, gc);
    // Painted through a background pixmap, so the content stays when windows come and go.
    XSetWindowBackgroundPixmap(d, DefaultRootWindow(d), None);
    GC rootGc = XCreateGC(d, DefaultRootWindow(d), 0, nullptr);
    XCopyArea(d, pixmap, DefaultRootWindow(d), rootGc, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height), x, y);
    XFreeGC(d, rootGc);
    XFreePixmap(d, pixmap);
    XDestroyImage(image);
    // XSync makes the server finish drawing before the call returns, so a grab taken right after
    // sees the pixels.
    XSync(d, False);
}

void X11Desktop::setBackground(int x, int y, int width, int height, const std::vector<std::uint32_t>& pixels) {
    Display* d = dpy(_display);
    const int screen = DefaultScreen(d);
    const Window root = DefaultRootWindow(d);
    auto* data = static_cast<char*>(std::malloc(pixels.size() * 4));
    std::memcpy(data, pixels.data(), pixels.size() * 4);
    XImage* image = XCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, 0, data,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    const auto screenWidth = static_cast<unsigned>(DisplayWidth(d, screen));
    const auto screenHeight = static_cast<unsigned>(DisplayHeight(d, screen));
    // The wallpaper spans the whole screen: it is filled black first, and only the given rectangle
    // at (x, y) gets the pixels.
    Pixmap wallpaper = XCreatePixmap(d, root, screenWidth, screenHeight, static_cast<unsigned>(DefaultDepth(d, screen)));
    GC gc = XCreateGC(d, wallpaper, 0, nullptr);
    XSetForeground(d, gc, BlackPixel(d, screen));
    XFillRectangle(d, wallpaper, gc, 0, 0, screenWidth, screenHeight);
    XPutImage(d, wallpaper, gc, image, 0, 0, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(d, gc);
    XSetWindowBackgroundPixmap(d, root, wallpaper);
    // XClearWindow repaints the root from its new background at once, instead of waiting for an
    // expose.
    XClearWindow(d, root);
    // Compositors paint the wallpaper named by these properties rather than the root window's
    // background; the pixmap lives as long as this connection.
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        const Atom property = XInternAtom(d, name, False);
        XChangeProperty(d, root, property, XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&wallpaper), 1);
    }
    XDestroyImage(image);
    XSync(d, False);
}

void X11Desktop::warpPointer(int x, int y) {
    Display* d = dpy(_display);
    // With no source window the pointer moves to (x, y) on the root window, whatever its current
    // position.
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XSync(d, False);
}

void X11Desktop::setButton(int button, bool down) {
    Display* d = dpy(_display);
    XTestFakeButtonEvent(d, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    // XSync sends the fake press or release now, so it is not left waiting in the output buffer.
    XSync(d, False);
}

X11Desktop::Origin X11Desktop::windowOrigin(unsigned long window) {
    Display* d = dpy(_display);
    Origin origin;
    Window child = 0;
    // The window may be gone (or never have been one): Xlib's own handler would end the whole
    // test program on that error.
    auto* previous = XSetErrorHandler(ignoreErrors);
    origin.ok = XTranslateCoordinates(d, static_cast<Window>(window), DefaultRootWindow(d), 0, 0, &origin.x,
                                      &origin.y, &child) != 0;
    // The sync comes before the old handler is restored, so an error from the translation still
    // reaches ignoreErrors. ok is false when the call itself reports failure.
    XSync(d, False);
    XSetErrorHandler(previous);
    return origin;
}

void X11Desktop::hideCursor() {
    Display* d = dpy(_display);
    XFixesHideCursor(d, DefaultRootWindow(d));
    XSync(d, False);
}

std::string X11Desktop::paste(const std::string& target, int timeoutMs) {
    Display* d = dpy(_display);
    if (!_window) {
        // The window is created once per object and reused by every later paste.
        _window = reinterpret_cast<void*>(XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0));
    }
    const Window window = reinterpret_cast<Window>(_window);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom wanted = XInternAtom(d, target.c_str(), False);
    const Atom property = XInternAtom(d, "ZENTROVA_PASTE", False);
    // The owner is asked to convert the clipboard to `target` and store the result in `property`
    // on our window, then to send a SelectionNotify.
    XConvertSelection(d, clipboard, wanted, property, window, CurrentTime);
    XFlush(d);
    for (int waited = 0; waited < timeoutMs;) {
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            // Any other event queued on this connection is read and dropped.
            if (event.type != SelectionNotify) continue;
            // A None property means the owner refused the conversion, for example because it does
            // not offer that target.
            if (event.xselection.property == None) return {};
            Atom type = None;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;
            // Passing True deletes the property once read, so a later paste cannot pick up stale
            // data.
            XGetWindowProperty(d, window, property, 0, 0x7FFFFFFF, True, AnyPropertyType, &type, &format, &items,
                               &remaining, &data);
            // The byte count is the item count times the item size, e.g. 1000 items of format 8
            // give 1000 bytes.
            std::string bytes(reinterpret_cast<char*>(data), items * static_cast<unsigned long>(format / 8));
            XFree(data);
            return bytes;
        }
        struct timespec pause {0, 200000};
        nanosleep(&pause, nullptr);
        waited += 1;
    }
    return {};
}

X11Desktop::Cursor X11Desktop::cursor() {
    Cursor c;
    XFixesCursorImage* image = XFixesGetCursorImage(dpy(_display));
    if (!image) return c;
    c.x = image->x;
    c.y = image->y;
    c.xhot = image->xhot;
    c.yhot = image->yhot;
    c.width = image->width;
    c.height = image->height;
    // XFixes keeps each pixel in its own unsigned long, so the pixels are copied one by one and
    // narrowed rather than as a block; a 32x32 cursor gives 1024 entries.
    for (int i = 0; i < image->width * image->height; ++i) c.argb.push_back(static_cast<std::uint32_t>(image->pixels[i]));
    XFree(image);
    return c;
}

}  // namespace zentrova::test
