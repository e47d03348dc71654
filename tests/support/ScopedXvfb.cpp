/*
 * Starts an Xvfb server on a free display, waits until a client can query it and, if monitors are
 * given, declares them with xrandr; ok() is true only when every step succeeded, and the
 * destructor stops the server.
 */
#include "support/ScopedXvfb.h"

#include "support/TestEnvironment.h"

#include <QFile>

namespace zentrova::test {

ScopedXvfb::ScopedXvfb(int width, int height, const std::vector<Monitor>& monitors)
    : _server(std::make_unique<QProcess>()) {
    // Takes the first number from 150 to 249 with neither a socket nor a lock file, so an existing
    // server is not reused; with none free, the object stays not ok.
    for (int n = 150; n < 250 && _display.isEmpty(); ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
            _display = QStringLiteral(":%1").arg(n);
        }
    }
    if (_display.isEmpty()) return;
    _server->start(QStringLiteral("Xvfb"), {_display, "-screen", "0", QStringLiteral("%1x%2x24").arg(width).arg(height),
                                            "-noreset", "-nolisten", "tcp"});
    if (!_server->waitForStarted(5000)) return;
    const auto run = [this](const QString& program, const QStringList& args) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), _display);
        p.setProcessEnvironment(env);
        p.start(program, args);
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    // Started is not ready: polls xdotool for up to ten seconds until it reaches the display.
    _ok = waitUntil([&] { return run(QStringLiteral("xdotool"), {"getdisplaygeometry"}); }, 10000);
    int index = 0;
    for (const auto& m : monitors) {
        // NAME W/mmWxH/mmH+X+Y: one wide screen shown as several monitors.
        const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                     .arg(m.width)
                                     .arg(m.width / 4)
                                     .arg(m.height)
                                     .arg(m.height / 4)
                                     .arg(m.x)
                                     .arg(m.y);
        // The first takes the server's output, whose own monitor would otherwise cover the
        // whole screen as one more display.
        const QString output = index == 0 ? QStringLiteral("screen") : QStringLiteral("none");
        // Example: {0, 0, 800, 600} as the first monitor gives TEST-0 with 800/200x600/150+0+0;
        // once a step fails, the short circuit skips the remaining xrandr calls.
        _ok = _ok && run(QStringLiteral("xrandr"),
                         {"--setmonitor", QStringLiteral("TEST-%1").arg(index++), geometry, output});
    }
}

ScopedXvfb::~ScopedXvfb() {
    if (_server->state() != QProcess::NotRunning) {
        _server->terminate();
        if (!_server->waitForFinished(3000)) _server->kill();
        _server->waitForFinished(3000);
    }
}

}  // namespace zentrova::test
