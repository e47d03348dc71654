/*
 * Lists the application's screens with full and available geometry and device pixel ratio, primary
 * first and the rest in Qt's order; empty when no QGuiApplication exists yet.
 */
#include "platform/Displays.h"

#include <QGuiApplication>
#include <QScreen>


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
            // Putting the primary at the front is what makes index 0 the primary display.
            displays.insert(displays.begin(), info);
        } else {
            displays.push_back(info);
        }
    }
    return displays;
}

}  // namespace zentrova::platform
