#include "platform/Displays.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace zentrova::platform {
namespace {

std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

bool graphicalSessionAvailable(std::string* why) {
    const std::string platform = envOrEmpty("QT_QPA_PLATFORM");
    if (!platform.empty() && platform.rfind("xcb", 0) != 0) return true;
    const std::string display = envOrEmpty("DISPLAY");
    const std::string wayland = envOrEmpty("WAYLAND_DISPLAY");
    if (!display.empty()) {
        // The toolkit may choose Wayland itself when both are there.
        if (platform.empty() && !wayland.empty()) return true;
        // A server that is not there makes the toolkit abort with a message of its own:
        // try the connection first, so that the start fails with one clear line instead.
        Display* connection = XOpenDisplay(display.c_str());
        if (!connection) {
            if (why) *why = "no se pudo conectar con la pantalla " + display;
            return false;
        }
        XCloseDisplay(connection);
        return true;
    }
    if (!wayland.empty()) return true;
    if (why) *why = "DISPLAY no está definido";
    return false;
}

}  // namespace zentrova::platform
