#include "support/Xdotool.h"

#include "support/TestEnvironment.h"
#include "support/X11Desktop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace zentrova::test {

namespace {

struct Run {
    QString out;
    QString err;
};

Run runTool(const QString& program, const QStringList& args) {
    QProcess run;
    run.start(program, args);
    if (!run.waitForStarted(5000)) {
        // Without the tool every "no such window" would read as a pass.
        ADD_FAILURE() << program.toStdString() << " did not start: " << run.errorString().toStdString();
        return {};
    }
    if (!run.waitForFinished(5000)) {
        run.kill();
        run.waitForFinished(1000);
    }
    return {QString::fromUtf8(run.readAllStandardOutput()), QString::fromUtf8(run.readAllStandardError())};
}

// xdotool's search and wmctrl walk every window on the screen, and both die on the X error they
// get when one of them goes away during the walk (a dialog closing, a menu, a tooltip): they
// then say nothing, as if no window matched, or close nothing. Such a walk is run again after a
// short pause; one that still fails after two seconds fails the test, as the screen never
// settled.
Run walkWindows(const QString& program, const QStringList& args) {
    QElapsedTimer trying;
    trying.start();
    for (;;) {
        Run run = runTool(program, args);
        if (!run.err.contains(QLatin1String("X Error"))) return run;
        if (trying.elapsed() > 2000) {
            ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString()
                          << " kept losing windows during its walk: " << run.err.toStdString();
            return run;
        }
        QThread::msleep(25);
    }
}

}  // namespace

QString xdotool(const QStringList& args) {
    // A search is run again; no test chains a command after one, which would be repeated too.
    if (!args.isEmpty() && args.front() == QLatin1String("search")) return walkWindows("xdotool", args).out;
    return runTool(QStringLiteral("xdotool"), args).out;
}

void closeWindowNamed(const QString& title) {
    walkWindows(QStringLiteral("wmctrl"), {QStringLiteral("-F"), QStringLiteral("-c"), title});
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
