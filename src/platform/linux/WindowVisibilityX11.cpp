// Xlib lives in this file only: its macros break Qt headers.
#include "platform/WindowVisibility.h"

#include <X11/Xlib.h>

#include <mutex>

namespace zentrova::platform {
namespace {

// A connection of its own, so the question goes to the server and is not answered from
// the toolkit's queue.
Display* connection() {
    static std::once_flag opened;
    static Display* display = nullptr;
    std::call_once(opened, [] { display = XOpenDisplay(nullptr); });
    return display;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool windowShownOnScreen(std::uintptr_t window) {
    Display* display = connection();
    if (!display || window == 0) return false;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto* previous = XSetErrorHandler(ignoreErrors);  // a window already destroyed is simply gone
    XWindowAttributes attributes{};
    const Status ok = XGetWindowAttributes(display, static_cast<Window>(window), &attributes);
    XSetErrorHandler(previous);
    return ok != 0 && attributes.map_state == IsViewable;
}

}  // namespace zentrova::platform
