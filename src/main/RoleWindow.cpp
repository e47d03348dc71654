/*
 * Hosts one screen edge to edge in a zero-margin column and logs show, focus and first paint.
 * While close is prevented, a frame close is ignored and reported as closeRequested; otherwise an
 * accepted close emits closed.
 */
#include "main/RoleWindow.h"

#include "core/utils/EventLog.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace zentrova {

RoleWindow::RoleWindow(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void RoleWindow::showAndFocus() {
    // Clears only the minimized bit, so a maximized window comes back maximized.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    logEvent(QStringLiteral("window-focused"));
}

void RoleWindow::setContent(QWidget* content) {
    auto* box = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = box->takeAt(0)) {
        // The earlier screen widget is deleted, not just taken out of the layout.
        delete item->widget();
        delete item;
    }
    if (content) box->addWidget(content);
}

void RoleWindow::closeEvent(QCloseEvent* event) {
    if (_closePrevented) {
        event->ignore();
        Q_EMIT closeRequested();
        return;
    }
    QWidget::closeEvent(event);
    if (event->isAccepted()) Q_EMIT closed();
}

void RoleWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // _painted makes firstPainted fire only once per window.
    if (!_painted) {
        _painted = true;
        logEvent(QStringLiteral("first-paint"));
        Q_EMIT firstPainted();
    }
}

void RoleWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    logEvent(QStringLiteral("window-shown ") + windowTitle());
}

}  // namespace zentrova
