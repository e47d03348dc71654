#pragma once

// Xlib comes in with this header: include it from Qt-free files only.
#include <X11/Xlib.h>

namespace zentrova::platform {

// A private Xlib connection to the desktop's server (DISPLAY) whose loss ends nothing but
// itself: Xlib's default ends the process when the server goes away, here the connection only
// reads as lost from then on and must not be used again.
class X11Connection {
public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Null when there is no server; stays non-null after a loss, so check usable() before each use.
    Display* display() const { return _display; }
    bool usable() const { return _display && !_lost; }

private:
    static void onLost(Display*, void* self);

    Display* _display = nullptr;
    bool _lost = false;
};

}  // namespace zentrova::platform
