#include "platform/linux/X11Connection.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace zentrova::platform {
namespace {

std::mutex gMutex;
std::vector<Display*> gSurvivable;
XIOErrorHandler gPrevious = nullptr;

// The I/O error handler is one for the whole process: connections of other code keep the
// handler they had.
int onIOError(Display* display) {
    XIOErrorHandler previous = nullptr;
    {
        std::lock_guard lock(gMutex);
        if (std::find(gSurvivable.begin(), gSurvivable.end(), display) != gSurvivable.end()) return 0;
        previous = gPrevious;
    }
    return previous ? previous(display) : 0;
}

}  // namespace

X11Connection::X11Connection() {
    _display = XOpenDisplay(nullptr);
    if (!_display) return;
    std::lock_guard lock(gMutex);
    gSurvivable.push_back(_display);
    static std::once_flag installed;
    std::call_once(installed, [] { gPrevious = XSetIOErrorHandler(onIOError); });
    // Called when the handler returns instead of ending the process.
    XSetIOErrorExitHandler(_display, &X11Connection::onLost, this);
}

X11Connection::~X11Connection() {
    if (!_display) return;
    // A lost connection is left open: closing it would only raise the I/O error again.
    if (!_lost) XCloseDisplay(_display);
    std::lock_guard lock(gMutex);
    gSurvivable.erase(std::remove(gSurvivable.begin(), gSurvivable.end(), _display), gSurvivable.end());
}

void X11Connection::onLost(Display*, void* self) { static_cast<X11Connection*>(self)->_lost = true; }

}  // namespace zentrova::platform
