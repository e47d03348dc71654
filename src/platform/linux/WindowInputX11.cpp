#include "platform/WindowInput.h"

#include <QGuiApplication>

// Xlib comes after every Qt header: its macros break them.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace zentrova::platform {

void takePointerEverywhere(std::uintptr_t window) {
    // The toolkit's own connection: the request that limited the input went out on it, and
    // requests on one connection reach the server in order.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || window == 0) return;
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) return;
    // No input shape at all: the input area is the window's whole area, whatever its size.
    XFixesSetWindowShapeRegion(display, static_cast<Window>(window), ShapeInput, 0, 0, None);
    XFlush(display);
}

}  // namespace zentrova::platform
