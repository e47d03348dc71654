/*
 * Draws an arrow, a rectangle or an ellipse with a given pen, each between save and restore so the
 * caller's pen and brush come back unchanged. The rectangle and the ellipse share one helper that
 * turns the two corner points into a box and strokes it without any fill.
 */
#include "core/utils/DrawingHelpers.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace zentrova {

void DrawingHelpers::drawArrow(QPainter& canvas, QPointF from, QPointF to, const QPen& pen) {
    canvas.save();
    canvas.setPen(pen);
    canvas.drawLine(from, to);
    // Direction of the shaft. For example, from (0,0) to (10,10) gives theta = pi/4, so the head's
    // two back corners lie 15 units back along pi/4 - pi/6 and pi/4 + pi/6.
    const double theta = std::atan2(to.y() - from.y(), to.x() - from.x());
    constexpr double kHead = 15;
    constexpr double kHalfAngle = M_PI / 6;
    const QPolygonF head{to, to - kHead * QPointF(std::cos(theta - kHalfAngle), std::sin(theta - kHalfAngle)),
                         to - kHead * QPointF(std::cos(theta + kHalfAngle), std::sin(theta + kHalfAngle))};
    // The head is filled in the pen's colour with no outline, so a wide stroke does not enlarge
    // it.
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(pen.color());
    canvas.drawPolygon(head);
    canvas.restore();
}

namespace {

// Strokes an outline drawn in the box the two points span (given in either order).
template <typename Draw>
void strokeInBox(QPainter& canvas, QPointF a, QPointF b, const QPen& pen, Draw draw) {
    canvas.save();
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
    draw(QRectF(a, b).normalized());
    canvas.restore();
}

}  // namespace

void DrawingHelpers::drawRectangle(QPainter& canvas, QPointF a, QPointF b, const QPen& pen) {
    strokeInBox(canvas, a, b, pen, [&](const QRectF& box) { canvas.drawRect(box); });
}

void DrawingHelpers::drawCircle(QPainter& canvas, QPointF a, QPointF b, const QPen& pen) {
    strokeInBox(canvas, a, b, pen, [&](const QRectF& box) { canvas.drawEllipse(box); });
}

}  // namespace zentrova
