// A window for tests to click into, standing for another application on the desktop:
//   zentrova_click_target X Y W H
// shows a frameless window titled "click-target" at that geometry, filled with one colour. Every
// left click (on release) paints the next colour of support/ClickTargetColours.h; a right press
// opens a context menu with two actions, as applications do on X11. One line per event on
// standard output:
//   ready                 the window is shown and painted
//   click N #rrggbb       N left clicks so far; printed once that colour is on the server
//   menu shown / menu hidden
//   key NAME              a key press reached the window (Escape reads "key Esc")
#include "support/ClickTargetColours.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>

// Xlib comes after every Qt header: its macros break them.
#include <X11/Xlib.h>

namespace {

void say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Waits until the X server has done everything this program asked of it so far.
void syncWithServer() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->display()) XSync(x11->display(), False);
}

class MenuWatcher final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            syncWithServer();
            say(QStringLiteral("menu shown"));
        } else if (event->type() == QEvent::Hide) {
            say(QStringLiteral("menu hidden"));
        }
        return QObject::eventFilter(watched, event);
    }
};

class ClickTarget final : public QWidget {
public:
    ClickTarget() {
        setWindowTitle(QStringLiteral("click-target"));
        setWindowFlag(Qt::FramelessWindowHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        _menu.addAction(QStringLiteral("Primera"));
        _menu.addAction(QStringLiteral("Segunda"));
        _menu.installEventFilter(new MenuWatcher(&_menu));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), colour());
        if (_ready) return;
        _ready = true;
        // After the paint has been flushed to the window, which happens once this returns.
        QTimer::singleShot(0, this, [] {
            syncWithServer();
            say(QStringLiteral("ready"));
        });
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) _menu.popup(event->globalPosition().toPoint());
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        ++_clicks;
        repaint();
        syncWithServer();
        say(QStringLiteral("click %1 %2").arg(_clicks).arg(colour().name()));
    }

    void keyPressEvent(QKeyEvent* event) override {
        say(QStringLiteral("key ") + QKeySequence(event->key()).toString());
    }

private:
    QColor colour() const { return QColor::fromRgb(zentrova::test::clickTargetColour(static_cast<std::size_t>(_clicks))); }

    int _clicks = 0;
    bool _ready = false;
    QMenu _menu;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = args.size() == 5;
    int values[4] = {};
    for (int i = 0; ok && i < 4; ++i) values[i] = args[i + 1].toInt(&ok);
    if (!ok || values[2] < 1 || values[3] < 1) {
        std::fputs("usage: zentrova_click_target X Y W H\n", stderr);
        return 2;
    }
    ClickTarget target;
    target.setGeometry(values[0], values[1], values[2], values[3]);
    target.show();
    target.activateWindow();
    return app.exec();
}
