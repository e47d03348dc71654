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

void applyIcon(RoleWindow& window) {
    const QString path = iconPath();
    if (QFileInfo::exists(path)) window.setWindowIcon(QIcon(path));
}

QScreen* screenUnderCursor() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

void centre(RoleWindow& window) {
    QScreen* screen = screenUnderCursor();
    if (!screen) return;
    QRect frame(QPoint(0, 0), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void configureFloating(RoleWindow& window) {
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
                          Qt::WindowStaysOnTopHint | Qt::Tool);
    window.setFixedSize(kFloatingSize);
    window.setClosePrevented(true);
    applyIcon(window);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setWindowTitle(title(AppWindowRole::floating));
    window.show();
}

void configureStandard(RoleWindow& window, AppWindowRole role) {
    window.setWindowTitle(title(role));
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.setClosePrevented(false);
    window.setMinimumSize(kMinimumSize);
    window.setMaximumSize(kMaximumSize);
    applyIcon(window);
    window.resize(kDefaultSize);
    if (role == AppWindowRole::viewer) {
        window.showMaximized();
    } else {
        centre(window);
        window.show();
    }
    window.showAndFocus();
}

}  // namespace

QString title(AppWindowRole role) {
    switch (role) {
    case AppWindowRole::floating: return QStringLiteral("Zentrova - Pantalla flotante");
    case AppWindowRole::viewer: return QStringLiteral("Zentrova - Visor");
    case AppWindowRole::settings: return QStringLiteral("Zentrova - Configuracion");
    case AppWindowRole::projects: return QStringLiteral("Zentrova - Proyectos");
    case AppWindowRole::history: return QStringLiteral("Zentrova - Historial");
    }
    return {};
}

QString iconPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/RECURSOS/ico3.ico"); }

void configure(RoleWindow& window, AppWindowRole role) {
    if (role == AppWindowRole::floating) {
        configureFloating(window);
    } else {
        configureStandard(window, role);
    }
}

}  // namespace zentrova::WindowRoleOptions
