/*
 * Draws a fixed-size round button whose white icon is made from plain shapes rather than images.
 * The constructor fixes the size and focus policy, setIcon repaints only when the icon really
 * changes, and paintEvent fills the circle first and then draws the icon centred on it.
 */
#include "features/video/presentation/RecordingHudButton.h"

#include <QPainter>

namespace zentrova {

RecordingHudButton::RecordingHudButton(Icon icon, bool destructive, QWidget* parent)
    : QAbstractButton(parent), _icon(icon), _destructive(destructive) {
    setFixedSize(kDiameter, kDiameter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);  // the HUD never takes the focus from what is being recorded
}

void RecordingHudButton::setIcon(Icon icon) {
    if (icon == _icon) return;
    _icon = icon;
    update();
}

void RecordingHudButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the antialiased edge of the circle is not clipped at the
    // widget's border.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = _destructive ? QColor::fromRgba(0xFFB3261E) : QColor(255, 255, 255, 36);
    // A pressed destructive button keeps its colour, only lighter; a pressed plain one gets a more
    // opaque white.
    if (isDown()) fill = _destructive ? fill.lighter(125) : QColor(255, 255, 255, 70);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);

    // The icon box is kIconSize square and centred on the circle: 18 px inside the 30 px circle
    // leaves 6 px on each side.
    QRectF box(0, 0, kIconSize, kIconSize);
    box.moveCenter(circle.center());
    painter.setBrush(Qt::white);
    const double w = box.width(), h = box.height();
    switch (_icon) {
    case Icon::pause:
        painter.drawRoundedRect(QRectF(box.left() + w * 0.2, box.top() + h * 0.15, w * 0.2, h * 0.7), 1, 1);
        painter.drawRoundedRect(QRectF(box.right() - w * 0.4, box.top() + h * 0.15, w * 0.2, h * 0.7), 1, 1);
        break;
    case Icon::play:
        // Shifted right a little: a triangle centred on its box looks off centre.
        painter.drawPolygon(QPolygonF{QPointF(box.left() + w * 0.28, box.top() + h * 0.14),
                                      QPointF(box.right() - w * 0.12, box.center().y()),
                                      QPointF(box.left() + w * 0.28, box.bottom() - h * 0.14)});
        break;
    case Icon::stop:
        painter.drawRoundedRect(box.adjusted(w * 0.2, h * 0.2, -w * 0.2, -h * 0.2), 2, 2);
        break;
    }
}

}  // namespace zentrova
