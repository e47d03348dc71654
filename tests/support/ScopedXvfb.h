#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace zentrova::test {

// A private X server for one test: its own size, optionally split into monitors with
// xrandr (then those monitors are all the displays it has), so what the test paints is all
// there is on it.
class ScopedXvfb {
public:
    struct Monitor {
        int x, y, width, height;
    };
    ScopedXvfb(int width, int height, const std::vector<Monitor>& monitors = {});
    ~ScopedXvfb();

    bool ok() const { return _ok; }
    QString display() const { return _display; }

private:
    std::unique_ptr<QProcess> _server;
    QString _display;
    bool _ok = false;
};

}  // namespace zentrova::test
