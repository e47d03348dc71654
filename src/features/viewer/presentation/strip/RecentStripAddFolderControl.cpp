/*
 * A fixed 164×32 painted button for adding a project folder. setAvailable switches the enabled
 * state and tooltip together and repaints; when disabled, the painting fades border and text to
 * 38%.
 */
#include "features/viewer/presentation/strip/RecentStripAddFolderControl.h"

#include "features/viewer/presentation/toolbar/ViewerIcons.h"

#include <QPainter>

namespace zentrova {

RecentStripAddFolderControl::RecentStripAddFolderControl(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("recentStripAddFolder"));
    setText(QStringLiteral("Agregar carpeta"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(164, 32);
    setAvailable(true);
}

void RecentStripAddFolderControl::setAvailable(bool enabled) {
    setEnabled(enabled);
    setToolTip(enabled ? QStringLiteral("Agregar carpeta") : QStringLiteral("Máximo de 6 carpetas en la cinta"));
    update();
}

void RecentStripAddFolderControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double alpha = isEnabled() ? 1.0 : 0.38;
    QColor border(255, 255, 255, int(61 * alpha));
    QColor ink(255, 255, 255, int(230 * alpha));
    // The box is never narrower than 144 px, whatever the widget's width.
    const QRectF box = QRectF(0, 0, std::max(144, width()), height()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1));
    // The fill brightens while the button is held down.
    painter.setBrush(QColor(255, 255, 255, isDown() ? 24 : 10));
    painter.drawRoundedRect(box, 10, 10);
    ViewerIcons::paint(painter, ViewerIcon::add, QRectF(12, (height() - 16) / 2.0, 16, 16), ink);
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(ink);
    // The text starts 36 px in: the 16 px icon at x = 12 plus an 8 px gap.
    painter.drawText(box.adjusted(36, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace zentrova
