/*
 * Shapes and shows the top-level window of each application role: configure picks frameless,
 * always-on-top, fixed-size settings for the floating panel and a normal resizable white window
 * for every other role, while present shows it in the role's own way. configure must run before
 * present, since it sets the window flags and sizes that present then shows. The icon is not
 * loaded during configuration but after the window's first paint, and titles are fixed Spanish
 * strings per role.
 */
#include "main/WindowRoleOptions.h"

#include "main/RoleWindow.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

namespace zentrova::WindowRoleOptions {
namespace {

// Decoding the icon's seven images costs several milliseconds, and the first frame does
// not show it: it is set right after that frame.
void applyIcon(RoleWindow& window) {
    // A queued, single-shot connection runs the lambda once, from the event loop after the first
    // paint has been emitted, so later paints never reload the icon. Using the window as context
    // drops the connection if the window is destroyed first.
    QObject::connect(
        &window, &RoleWindow::firstPainted, &window,
        [&window] {
            const QString path = iconPath();
            if (QFileInfo::exists(path)) window.setWindowIcon(QIcon(path));
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

// When the cursor lies on no screen, the primary screen is used; that can still be null, which
// centre checks.
QScreen* screenUnderCursor() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

void centre(RoleWindow& window) {
    QScreen* screen = screenUnderCursor();
    if (!screen) return;
    // Window 1200x780 on an available area of 0,0,1920,1040: the centre is (959,519), so the
    // top-left becomes (360,130).
    QRect frame(QPoint(0, 0), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void configureFloating(RoleWindow& window) {
    // Flags are set before any show, since changing them on a visible window hides it again.
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
                          Qt::WindowStaysOnTopHint | Qt::Tool);
    window.setFixedSize(kFloatingSize);
    window.setClosePrevented(true);
    applyIcon(window);
    // Lets present's plain show() leave the focus with the application the user is in.
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setWindowTitle(title(AppWindowRole::floating));
}

void configureStandard(RoleWindow& window, AppWindowRole role) {
    window.setWindowTitle(title(role));
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint);
    // Without autoFillBackground the white palette colour would not be painted behind the page.
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.setClosePrevented(false);
    window.setMinimumSize(kMinimumSize);
    window.setMaximumSize(kMaximumSize);
    applyIcon(window);
    window.resize(kDefaultSize);
}

}  // namespace

void present(RoleWindow& window, AppWindowRole role) {
    switch (role) {
    case AppWindowRole::floating: window.show(); return;
    case AppWindowRole::viewer:
        window.showMaximized();
        window.showAndFocus();
        return;
    case AppWindowRole::settings:
    case AppWindowRole::projects:
    case AppWindowRole::history:
        // centre works from the current size, so the default size is set first.
        window.resize(kDefaultSize);
        centre(window);
        window.showAndFocus();
        return;
    }
}

QString title(AppWindowRole role) {
    switch (role) {
    case AppWindowRole::floating: return QStringLiteral("Zentrova - Pantalla flotante");
    case AppWindowRole::viewer: return QStringLiteral("Zentrova - Visor");
    case AppWindowRole::settings: return QStringLiteral("Zentrova - Configuracion");
    case AppWindowRole::projects: return QStringLiteral("Zentrova - Proyectos");
    case AppWindowRole::history: return QStringLiteral("Zentrova - Historial");
    }
    // Reached only for a value outside the enum, giving an empty title.
    return {};
}

// Resolved from the executable's folder, not the working directory.
QString iconPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/RECURSOS/ico3.ico"); }

void configure(RoleWindow& window, AppWindowRole role) {
    if (role == AppWindowRole::floating) {
        configureFloating(window);
    } else {
        configureStandard(window, role);
    }
}

}  // namespace zentrova::WindowRoleOptions
