// Xlib lives in this file only: its macros break Qt headers.
#include "platform/ContextMenus.h"
#include "platform/linux/X11Connection.h"

#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <vector>

namespace zentrova::platform {
namespace {

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// On X11 menus and popups are override-redirect top-level windows, and an open popup menu of
// any toolkit (or of the window manager) holds the keyboard grab. A menu that appeared after the
// note while someone else holds the keyboard is closed with one Escape, which the grab sends to
// the menu. Without both signs nothing is sent, so that no Escape ever reaches an application
// that opened no menu; other clients' windows are never unmapped or destroyed.
class X11ContextMenus final : public ContextMenus {
public:
    X11ContextMenus() : _display(_connection.display()) {}

    void noteOpenMenus() override {
        if (!usable()) return;
        _noted = viewablePopups();
    }

    void dismissOpenedSinceNote() override {
        if (!usable()) return;
        const std::vector<Window> now = viewablePopups();
        const bool opened = std::any_of(now.begin(), now.end(), [this](Window window) {
            return std::find(_noted.begin(), _noted.end(), window) == _noted.end();
        });
        if (!opened || !usable()) return;
        const Window root = DefaultRootWindow(_display);
        const int grab = XGrabKeyboard(_display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (!usable()) return;
        if (grab == GrabSuccess) {
            // Nobody holds the keyboard: the new window is no open menu (a tooltip, a notification).
            XUngrabKeyboard(_display, CurrentTime);
            XFlush(_display);
            return;
        }
        if (grab != AlreadyGrabbed) return;
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(_display, &event, &error, &major, &minor)) return;
        const KeyCode escape = XKeysymToKeycode(_display, XK_Escape);
        if (escape == 0) return;
        XTestFakeKeyEvent(_display, escape, True, CurrentTime);
        XTestFakeKeyEvent(_display, escape, False, CurrentTime);
        XFlush(_display);
    }

private:
    bool usable() const { return _connection.usable(); }

    // The viewable override-redirect children of the root. A window may go away while we look at
    // it: the error that brings is only a window less.
    std::vector<Window> viewablePopups() {
        std::vector<Window> popups;
        auto* previous = XSetErrorHandler(ignoreErrors);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &count) && children) {
            for (unsigned int i = 0; i < count && usable(); ++i) {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(_display, children[i], &attributes) && attributes.override_redirect &&
                    attributes.map_state == IsViewable) {
                    popups.push_back(children[i]);
                }
            }
        }
        if (children) XFree(children);
        if (usable()) XSync(_display, False);
        XSetErrorHandler(previous);
        return popups;
    }

    X11Connection _connection;
    Display* _display;
    std::vector<Window> _noted;
};

}  // namespace

std::unique_ptr<ContextMenus> createContextMenus() { return std::make_unique<X11ContextMenus>(); }

}  // namespace zentrova::platform
