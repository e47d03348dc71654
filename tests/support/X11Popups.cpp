// Xlib lives in this file only: its macros break Qt headers.
#include "support/X11Popups.h"

#include <X11/Xlib.h>

namespace zentrova::test {
namespace {

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Opens and closes its own connection on each call, so it can be used without keeping an
// X11Desktop alive.
std::vector<unsigned long> viewablePopups(const std::string& display) {
    std::vector<unsigned long> popups;
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return popups;
    // Windows may vanish between the tree query and the attribute reads; their errors are dropped
    // and those windows are skipped.
    auto* previous = XSetErrorHandler(ignoreErrors);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only the root's direct children are examined, that is, the top-level windows.
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) && children) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(x, children[i], &attributes) && attributes.override_redirect &&
                attributes.map_state == IsViewable) {
                popups.push_back(children[i]);
            }
        }
        XFree(children);
    }
    // The sync comes before the old handler is restored, so errors that arrive late still go to
    // ignoreErrors.
    XSync(x, False);
    XSetErrorHandler(previous);
    XCloseDisplay(x);
    return popups;
}

ScratchPopup::ScratchPopup(const std::string& display, int x, int y, bool holdsKeyboard) {
    Display* d = XOpenDisplay(display.c_str());
    _display = d;
    if (!d) return;
    XSetWindowAttributes attributes{};
    // With override_redirect set, the window manager neither frames nor places the 60x20 window.
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(d, DefaultScreen(d));
    _window = XCreateWindow(d, DefaultRootWindow(d), x, y, 60, 20, 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &attributes);
    XSelectInput(d, _window, KeyPressMask);
    XMapRaised(d, _window);
    XSync(d, False);
    if (holdsKeyboard) {
        // The grab fails when another client already holds the keyboard; holdsKeyboard() then
        // reports false.
        _holdsKeyboard = XGrabKeyboard(d, _window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        XSync(d, False);
    }
}

int ScratchPopup::keyPresses() {
    auto* d = static_cast<Display*>(_display);
    if (!d) return 0;
    // Syncing first makes sure key events the server already has are queued before the count is
    // taken.
    XSync(d, False);
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == KeyPress) ++_keyPresses;
    }
    // The count adds up across calls; events that are not key presses are dropped.
    return _keyPresses;
}

ScratchPopup::~ScratchPopup() {
    // Closing the connection also makes the server destroy the window created on it.
    if (_display) XCloseDisplay(static_cast<Display*>(_display));
}

}  // namespace zentrova::test
