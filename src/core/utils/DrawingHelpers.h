#pragma once

#include <QPen>
#include <QPointF>

class QPainter;

namespace zentrova {

// Shapes drawn with a given pen, in canvas units.
class DrawingHelpers {
public:
    // The line, and a filled head 15 units long with a 30-degree half-angle, whatever
    // the stroke width.
    static void drawArrow(QPainter& canvas, QPointF from, QPointF to, const QPen& pen);
    static void drawRectangle(QPainter& canvas, QPointF a, QPointF b, const QPen& pen);
    // The ellipse inscribed in the rectangle of the two points.
    static void drawCircle(QPainter& canvas, QPointF a, QPointF b, const QPen& pen);
};

}  // namespace zentrova
