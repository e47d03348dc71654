/*
 * Paints the empty-canvas hint as a dark rounded box centred in the widget, sized to the message
 * in a 14-pixel font, with the message in translucent white.
 */
#include "features/viewer/presentation/page/ViewerEmptyStateOverlay.h"

#include <QPainter>

namespace zentrova {

ViewerEmptyStateOverlay::ViewerEmptyStateOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("viewerEmptyStateOverlay"));
    // Pointer events fall through to the canvas beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ViewerEmptyStateOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = this->font();
    font.setPixelSize(14);
    painter.setFont(font);
    const QSize text = QFontMetrics(font).size(Qt::TextSingleLine, message());
    // Adds 18 pixels each side and 12 above and below, so a 300 by 17 text gives a 336 by 41 box.
    QRectF box(0, 0, text.width() + 36, text.height() + 24);
    box.moveCenter(QRectF(rect()).center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xCC000000));
    painter.drawRoundedRect(box, 10, 10);
    painter.setPen(QColor(255, 255, 255, 178));
    painter.drawText(box, Qt::AlignCenter, message());
}

}  // namespace zentrova
