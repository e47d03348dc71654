/*
 * Draws the history line icons with QPainter in a 24-unit square scaled to the requested box, and
 * wraps them in a QIcon through an engine that redraws them at each size. paint saves and restores
 * the painter, so the caller's pen, brush and transform are untouched.
 */
#include "features/history/presentation/HistoryIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace zentrova {

namespace {

// Draws the icon afresh at whatever size and pixel ratio it is asked for.
class HistoryIconEngine : public QIconEngine {
public:
    HistoryIconEngine(HistoryIcon icon, QColor colour) : _icon(icon), _colour(colour) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor colour = _colour;
        // A disabled icon keeps 40% of the colour's alpha.
        if (mode == QIcon::Disabled) colour.setAlphaF(colour.alphaF() * 0.4);
        HistoryIcons::paint(*painter, _icon, rect, colour);
    }
    // The base class leaves the pixmap's pixels as it found them.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap result(size);
        // Cleared first so only the strokes show on a transparent ground.
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return result;
    }
    // A copied icon redraws the same picture in the same colour.
    QIconEngine* clone() const override { return new HistoryIconEngine(_icon, _colour); }

private:
    HistoryIcon _icon;
    QColor _colour;
};

}  // namespace

void HistoryIcons::paint(QPainter& painter, HistoryIcon icon, const QRectF& box, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // The pen scales too; e.g. a 16x16 box gives a factor 0.667 and strokes about 1.33 px wide.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case HistoryIcon::refresh: {
        // Angles are in sixteenths of a degree; from 60° the arc sweeps 300° to 0°, leaving a gap
        // at the upper right, and the head below sits at its 60° end near (16, 5).
        painter.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(16, 3);
        head.lineTo(16.5, 7.6);
        head.lineTo(12, 8.3);
        painter.drawPath(head);
        break;
    }
    case HistoryIcon::trash:
        painter.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        // The lid's handle, above the line.
        painter.drawPolyline(QPolygonF{QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)});
        painter.drawPolyline(QPolygonF{QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)});
        painter.drawLine(QPointF(10, 10), QPointF(10, 17));
        painter.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case HistoryIcon::brokenImage: {
        // A picture frame torn across the middle, with a hill in its lower half.
        painter.drawPolyline(QPolygonF{QPointF(3, 11), QPointF(3, 3.5), QPointF(21, 3.5), QPointF(21, 10)});
        painter.drawPolyline(QPolygonF{QPointF(3, 11), QPointF(7, 14), QPointF(11, 10), QPointF(15, 13.5),
                                       QPointF(21, 10)});
        painter.drawPolyline(QPolygonF{QPointF(3, 15), QPointF(7, 18), QPointF(11, 14), QPointF(15, 17.5),
                                       QPointF(21, 14)});
        painter.drawPolyline(QPolygonF{QPointF(3, 15), QPointF(3, 20.5), QPointF(21, 20.5), QPointF(21, 14)});
        painter.drawEllipse(QPointF(8, 7.5), 1.5, 1.5);
        break;
    }
    case HistoryIcon::history:
        // Starts at -200° (160°, near (4, 9) at the left) and sweeps 290° counter-clockwise to the
        // top, leaving the top-left gap where the arrowhead goes.
        painter.drawArc(QRectF(3.5, 3.5, 17, 17), -200 * 16, 290 * 16);
        painter.drawPolyline(QPolygonF{QPointF(2, 8), QPointF(4.3, 11), QPointF(7.2, 8.6)});
        // The clock's hands, from the centre up and down to the right.
        painter.drawPolyline(QPolygonF{QPointF(12, 7.5), QPointF(12, 12), QPointF(15, 14)});
        break;
    case HistoryIcon::error:
        painter.drawEllipse(QRectF(3, 3, 18, 18));
        painter.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        painter.setBrush(colour);
        // Filled without a pen, so the dot is exactly 1.3 units in radius.
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(12, 16.5), 1.3, 1.3);
        break;
    }
    // Undoes the translate and scale along with the pen and brush.
    painter.restore();
}

// QIcon takes ownership of the engine.
QIcon HistoryIcons::icon(HistoryIcon icon, const QColor& colour) { return QIcon(new HistoryIconEngine(icon, colour)); }

}  // namespace zentrova
