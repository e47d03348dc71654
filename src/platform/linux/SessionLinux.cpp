#include "platform/Displays.h"

#include <cstdlib>
#include <string>

namespace zentrova::platform {

bool graphicalSessionAvailable(std::string* why) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::string(platform).rfind("xcb", 0) != 0) return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display && *display) || (wayland && *wayland)) return true;
    if (why) *why = "DISPLAY no está definido";
    return false;
}

}  // namespace zentrova::platform
