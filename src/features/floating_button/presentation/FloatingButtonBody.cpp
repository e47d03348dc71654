#include "features/floating_button/presentation/FloatingButtonBody.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zentrova {

namespace {
// Pointer travel before a press becomes a drag, so that a click stays a click.
constexpr int kDragThreshold = 4;
}

FloatingButtonBody::FloatingButtonBody(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("floatingButtonBody"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void FloatingButtonBody::setState(const FloatingButtonState& state) {
    if (state.color == _state.color && state.dockEdge == _state.dockEdge) {
        _state = state;
        return;
    }
    _state = state;
    update();
}

void FloatingButtonBody::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(6, 6, -6, -6);
    QColor colour = QColor::fromRgba(_state.color);
    painter.setPen(QPen(colour.lighter(130), 1.5));
    colour.setAlpha(235);
    painter.setBrush(colour);
    painter.drawRoundedRect(panel, 22, 22);
    // The grip along the edge that stays on the display.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 150));
    const bool vertical = _state.isVertical();
    const QPointF c = panel.center();
    const QRectF grip = vertical ? QRectF(c.x() - 2, c.y() - 22, 4, 44) : QRectF(c.x() - 22, c.y() - 2, 44, 4);
    painter.drawRoundedRect(grip, 2, 2);
}

void FloatingButtonBody::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    _grabOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
    _dragging = false;
}

void FloatingButtonBody::mouseMoveEvent(QMouseEvent* event) {
    if (!_grabOffset) return;
    const QPoint wanted = event->globalPosition().toPoint() - *_grabOffset;
    if (!_dragging) {
        if ((wanted - window()->frameGeometry().topLeft()).manhattanLength() < kDragThreshold) return;
        _dragging = true;
        Q_EMIT dragStarted();
    }
    Q_EMIT dragMoved(wanted);
}

void FloatingButtonBody::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    _grabOffset.reset();
    if (!_dragging) return;
    _dragging = false;
    Q_EMIT dragFinished();
}

}  // namespace zentrova
