// Xlib lives in this file only: its macros break Qt headers.
#include "platform/ContextMenus.h"
#include "platform/linux/X11Connection.h"

#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace zentrova::platform {
namespace {

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// On X11 menus and popups are override-redirect top-level windows, and an open popup menu of
// any toolkit (or of the window manager) holds the keyboard grab. A context menu opens at the
// pointer, with a corner where the click was. A window that appeared after the note at the
// pointer, while someone else holds the keyboard, is closed with one Escape, which the grab sends
// to the menu. Without all three signs nothing is sent, so that no Escape reaches an application
// that opened no menu (a notification bubble elsewhere while a remote desktop viewer holds the
// keyboard is no menu of ours to close); other clients' windows are never unmapped or destroyed.
class X11ContextMenus final : public ContextMenus {
public:
    X11ContextMenus() : _display(_connection.display()) {}

    void noteOpenMenus() override {
        _click.reset();
        if (!usable()) return;
        _noted = viewablePopups();
    }

    void noteClickPosition() override {
        if (!usable()) return;
        _click = pointer();
    }

    void dismissOpenedSinceNote() override {
        if (!usable()) return;
        // Where the click was; the pointer now, when it was not noted.
        const std::optional<std::pair<int, int>> at = _click ? _click : pointer();
        if (!at) return;
        // Plain names, not a structured binding: clang 14 cannot capture one in a lambda.
        const int x = at->first, y = at->second;
        const std::vector<Popup> now = viewablePopups();
        const bool opened = std::any_of(now.begin(), now.end(), [&](const Popup& popup) {
            const bool isNew = std::none_of(_noted.begin(), _noted.end(),
                                            [&](const Popup& noted) { return noted.window == popup.window; });
            return isNew && popup.x - kNearPointer <= x && x <= popup.x + popup.width + kNearPointer &&
                   popup.y - kNearPointer <= y && y <= popup.y + popup.height + kNearPointer;
        });
        if (!opened || !usable()) return;
        const int grab =
            XGrabKeyboard(_display, DefaultRootWindow(_display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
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
        // One Escape per menu: a menu it did not close would not close with more, and the
        // keys would go on to whatever holds that grab.
        _noted = now;
    }

private:
    bool usable() const { return _connection.usable(); }

    std::optional<std::pair<int, int>> pointer() {
        Window root = 0, child = 0;
        int x = 0, y = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(_display, DefaultRootWindow(_display), &root, &child, &x, &y, &windowX, &windowY, &mask)) {
            return std::nullopt;
        }
        return std::pair{x, y};
    }

    // The viewable override-redirect children of the root. A window may go away while we look at
    // it: the error that brings is only a window less.
    struct Popup {
        Window window = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    // How far from the pointer a menu's edge may lie: toolkits flip a menu that would leave the
    // display, and the pointer moves a little between the click and the look.
    static constexpr int kNearPointer = 24;

    std::vector<Popup> viewablePopups() {
        std::vector<Popup> popups;
        auto* previous = XSetErrorHandler(ignoreErrors);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &count) && children) {
            for (unsigned int i = 0; i < count && usable(); ++i) {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(_display, children[i], &attributes) && attributes.override_redirect &&
                    attributes.map_state == IsViewable) {
                    popups.push_back({children[i], attributes.x, attributes.y, attributes.width, attributes.height});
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
    std::vector<Popup> _noted;
    std::optional<std::pair<int, int>> _click;
};

}  // namespace

std::unique_ptr<ContextMenus> createContextMenus() { return std::make_unique<X11ContextMenus>(); }

}  // namespace zentrova::platform
