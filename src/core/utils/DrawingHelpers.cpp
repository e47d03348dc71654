#include "core/utils/DrawingHelpers.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace zentrova {

void DrawingHelpers::drawArrow(QPainter& canvas, QPointF from, QPointF to, const QPen& pen) {
    canvas.save();
    canvas.setPen(pen);
    canvas.drawLine(from, to);
    const double theta = std::atan2(to.y() - from.y(), to.x() - from.x());
    constexpr double kHead = 15;
    constexpr double kHalfAngle = M_PI / 6;
    const QPolygonF head{to, to - kHead * QPointF(std::cos(theta - kHalfAngle), std::sin(theta - kHalfAngle)),
                         to - kHead * QPointF(std::cos(theta + kHalfAngle), std::sin(theta + kHalfAngle))};
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(pen.color());
    canvas.drawPolygon(head);
    canvas.restore();
}

void DrawingHelpers::drawRectangle(QPainter& canvas, QPointF a, QPointF b, const QPen& pen) {
    canvas.save();
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRectF(a, b).normalized());
    canvas.restore();
}

void DrawingHelpers::drawCircle(QPainter& canvas, QPointF a, QPointF b, const QPen& pen) {
    canvas.save();
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
    canvas.drawEllipse(QRectF(a, b).normalized());
    canvas.restore();
}

}  // namespace zentrova
