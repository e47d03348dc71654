#include "support/Xdotool.h"

#include "support/TestEnvironment.h"
#include "support/X11Desktop.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace zentrova::test {

QString xdotool(const QStringList& args) {
    // A search walks every window on the screen, and xdotool dies on the X error it gets when
    // one of them goes away during the walk (a dialog closing, a menu, a tooltip): it then
    // says nothing, as if no window matched. Such a walk is run again.
    const bool walksWindows = !args.isEmpty() && args.front() == QLatin1String("search");
    for (int attempt = 0;; ++attempt) {
        QProcess run;
        run.start(QStringLiteral("xdotool"), args);
        run.waitForFinished(5000);
        const QString out = QString::fromUtf8(run.readAllStandardOutput());
        const bool walkFailed = QString::fromUtf8(run.readAllStandardError()).contains(QLatin1String("X Error"));
        if (!walksWindows || !walkFailed || attempt == 4) return out;
    }
}

QString visibleWindow(const QString& namePattern) {
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), namePattern})
        .section('\n', 0, 0);
}

std::optional<QPoint> placedWindowOrigin(const QString& window, int timeoutMs) {
    X11Desktop desktop(qEnvironmentVariable("DISPLAY").toStdString());
    QPoint origin;
    const bool placed = waitUntil(
        [&] {
            const auto o = desktop.windowOrigin(window.toULong());
            origin = QPoint(o.x, o.y);
            return o.ok && o.y > 0;
        },
        timeoutMs);
    if (!placed) return std::nullopt;
    return origin;
}

QImage grabScreen(const QString& shotProgram, const QString& folder) {
    QProcess shot;
    shot.start(shotProgram, {folder});
    shot.waitForFinished(10000);
    const QString path = QString::fromLocal8Bit(shot.readAllStandardOutput()).trimmed();
    QImage image(path);
    QFile::remove(path);
    return image;
}

QRect windowGeometry(const QString& window) {
    const QString out = xdotool({QStringLiteral("getwindowgeometry"), window});
    const auto position = QRegularExpression(R"(Position: (-?\d+),(-?\d+))").match(out);
    const auto size = QRegularExpression(R"(Geometry: (\d+)x(\d+))").match(out);
    if (!position.hasMatch() || !size.hasMatch()) return {};
    return {position.captured(1).toInt(), position.captured(2).toInt(), size.captured(1).toInt(),
            size.captured(2).toInt()};
}

void dragPointer(QPoint from, QPoint to) {
    xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())});
    xdotool({"mousedown", "1"});
    const QPoint middle = (from + to) / 2;
    xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y())});
    xdotool({"mousemove", QString::number(to.x()), QString::number(to.y())});
    xdotool({"mouseup", "1"});
}

bool clickOnDockedPanel(const QString& window, int x) {
    const QRect docked = windowGeometry(window);
    xdotool({"mousemove", QString::number(docked.x() + x), "5"});
    if (!waitUntil([&] { return windowGeometry(window).y() == 0; }, 4000)) return false;
    xdotool({"mousemove", QString::number(docked.x() + x), "48"});
    pump(100);
    xdotool({"click", "1"});
    return true;
}

}  // namespace zentrova::test
