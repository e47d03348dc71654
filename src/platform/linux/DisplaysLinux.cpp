#include "platform/Displays.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

namespace zentrova::platform {
namespace {

DisplayRect toRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

std::vector<DisplayInfo> enumerateDisplays() {
    std::vector<DisplayInfo> displays;
    if (!qGuiApp) return displays;
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens()) {
        DisplayInfo info;
        info.name = screen->name().toStdString();
        info.bounds = toRect(screen->geometry());
        info.workArea = toRect(screen->availableGeometry());
        info.scale = screen->devicePixelRatio();
        info.primary = screen == primary;
        if (info.primary) {
            displays.insert(displays.begin(), info);
        } else {
            displays.push_back(info);
        }
    }
    return displays;
}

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
