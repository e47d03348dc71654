/*
 * Draws every viewer icon as line art on a 24 by 24 grid and scales it into the box the caller
 * gives, so one set of coordinates serves every size. paint saves the painter, moves and scales it
 * to the box, and sets a round-capped pen 2 units wide in the given colour with no fill. The
 * switch then draws the chosen shape, and the painter is restored, so the caller gets back its own
 * pen, brush, font and transform. Cases that fill turn the brush on themselves. icon runs paint
 * into a transparent pixmap at twice the size with a device pixel ratio of 2, so the QIcon stays
 * sharp on high-density screens.
 */
#include "features/viewer/presentation/toolbar/ViewerIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace zentrova {

void ViewerIcons::paint(QPainter& p, ViewerIcon icon, const QRectF& box, const QColor& colour) {
    // Paired with the restore at the end: any transform, pen or brush that a case changes,
    // including the mirroring for redo, stays inside this call.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // Maps the 24-unit grid onto the box. For a 14 by 14 box the scale is 14/24 ≈ 0.58, so the
    // 2-unit pen is about 1.2 pixels wide. A box that is not square stretches the icon.
    p.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Turns on a fill in the pen colour; it stays set until the case ends, so any shape drawn
    // after it is filled.
    const auto fill = [&] { p.setBrush(colour); };
    // Shared by the cases that build an outline point by point; only one case runs, so it starts
    // empty each time.
    QPainterPath path;
    switch (icon) {
    case ViewerIcon::pointer:
        // A closed outline with its tip at (6,3): down the left edge, out along the tail and back
        // to the tip.
        path.moveTo(6, 3); path.lineTo(6, 19); path.lineTo(10, 15); path.lineTo(13, 21);
        path.lineTo(15, 20); path.lineTo(12, 14); path.lineTo(18, 14); path.closeSubpath();
        p.drawPath(path);
        break;
    case ViewerIcon::arrow:
        p.drawLine(QPointF(5, 19), QPointF(19, 5));
        // The head's corner sits on the line's end at (19,5), with two arms 8 units long.
        p.drawPolyline(QPolygonF({{11, 5}, {19, 5}, {19, 13}}));
        break;
    case ViewerIcon::rectangle: p.drawRoundedRect(QRectF(4, 6, 16, 12), 1.5, 1.5); break;
    case ViewerIcon::circle: p.drawEllipse(QRectF(4, 4, 16, 16)); break;
    case ViewerIcon::text:
        p.drawLine(QPointF(5, 5), QPointF(19, 5));
        p.drawLine(QPointF(12, 5), QPointF(12, 20));
        break;
    case ViewerIcon::panelLines:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        for (double y : {9.0, 12.5, 16.0}) p.drawLine(QPointF(7, y), QPointF(17, y));
        break;
    case ViewerIcon::bubble:
        path.addRoundedRect(QRectF(3, 4, 18, 12), 3, 3);
        // The tail starts and ends on the bubble's bottom edge at y 16, so it joins the rounded
        // box.
        path.moveTo(8, 16); path.lineTo(7, 21); path.lineTo(12, 16);
        p.drawPath(path);
        break;
    case ViewerIcon::numbered:
        p.drawEllipse(QRectF(3, 4, 5, 5));
        p.drawEllipse(QRectF(3, 14, 5, 5));
        p.drawLine(QPointF(11, 6.5), QPointF(21, 6.5));
        p.drawLine(QPointF(11, 16.5), QPointF(21, 16.5));
        break;
    case ViewerIcon::highlighter:
        path.moveTo(14, 4); path.lineTo(20, 10); path.lineTo(11, 19); path.lineTo(5, 13); path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(4, 21), QPointF(20, 21));
        break;
    case ViewerIcon::pencil:
        path.moveTo(16, 3); path.lineTo(21, 8); path.lineTo(9, 20); path.lineTo(4, 20); path.lineTo(4, 15);
        path.closeSubpath();
        p.drawPath(path);
        break;
    case ViewerIcon::broom:
        p.drawLine(QPointF(19, 3), QPointF(12, 12));
        path.moveTo(8, 11); path.lineTo(15, 15); path.lineTo(11, 21); path.lineTo(4, 18); path.closeSubpath();
        p.drawPath(path);
        break;
    case ViewerIcon::blurDots:
        // Outline off and fill on, so the dots are solid. On a 3 by 3 grid at 6, 12 and 18, (x +
        // y) % 2 makes the radius alternate between 1.2 and 1.7 like a checkerboard.
        p.setPen(Qt::NoPen);
        fill();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) p.drawEllipse(QPointF(6 + x * 6, 6 + y * 6), 1.2 + 0.5 * ((x + y) % 2), 1.2 + 0.5 * ((x + y) % 2));
        break;
    case ViewerIcon::undo:
    case ViewerIcon::redo: {
        // Redo is the undo drawing mirrored: translating by 24 and then scaling x by -1 maps x to
        // 24 - x, so the point at x 4 lands at x 20.
        if (icon == ViewerIcon::redo) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        path.moveTo(9, 14); path.lineTo(4, 9); path.lineTo(9, 4);
        p.drawPath(path);
        QPainterPath curve;
        // Runs right from the arrow's point, turns back along a cubic curve and ends under the
        // arrow at x 9.
        curve.moveTo(4, 9); curve.lineTo(14, 9); curve.cubicTo(22, 9, 22, 20, 14, 20); curve.lineTo(9, 20);
        p.drawPath(curve);
        break;
    }
    case ViewerIcon::photoPlus:
        p.drawRoundedRect(QRectF(3, 5, 14, 14), 2, 2);
        p.drawPolyline(QPolygonF({{3, 16}, {8, 11}, {13, 16}}));
        // A plus at the top right, centred on (19.5, 6.5) and reaching 3.5 units each way.
        p.drawLine(QPointF(19.5, 3), QPointF(19.5, 10));
        p.drawLine(QPointF(16, 6.5), QPointF(23, 6.5));
        break;
    case ViewerIcon::copy:
        p.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        // Draws only the back sheet's visible edge, so it seems to lie behind the front rectangle.
        p.drawPolyline(QPolygonF({{5, 16}, {4, 16}, {4, 3}, {15, 3}, {15, 5}}));
        break;
    case ViewerIcon::share:
        p.drawEllipse(QPointF(18, 5), 2.5, 2.5);
        p.drawEllipse(QPointF(6, 12), 2.5, 2.5);
        p.drawEllipse(QPointF(18, 19), 2.5, 2.5);
        // The links start and end 2.5 units from the circle centres, near their edges, so they do
        // not cross into the circles.
        p.drawLine(QPointF(8.2, 10.8), QPointF(15.8, 6.2));
        p.drawLine(QPointF(8.2, 13.2), QPointF(15.8, 17.8));
        break;
    case ViewerIcon::disk:
        path.moveTo(4, 4); path.lineTo(17, 4); path.lineTo(20, 7); path.lineTo(20, 20); path.lineTo(4, 20);
        path.closeSubpath();
        p.drawPath(path);
        p.drawRect(QRectF(8, 4, 7, 5));
        p.drawRect(QRectF(7, 13, 10, 7));
        break;
    case ViewerIcon::chevronDown: p.drawPolyline(QPolygonF({{6, 9}, {12, 15}, {18, 9}})); break;
    case ViewerIcon::chevronLeft: p.drawPolyline(QPolygonF({{15, 6}, {9, 12}, {15, 18}})); break;
    case ViewerIcon::chevronRight: p.drawPolyline(QPolygonF({{9, 6}, {15, 12}, {9, 18}})); break;
    case ViewerIcon::minus: p.drawLine(QPointF(5, 12), QPointF(19, 12)); break;
    case ViewerIcon::plus:
    // Both values draw the same plus.
    case ViewerIcon::add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case ViewerIcon::folder:
        path.moveTo(3, 6); path.lineTo(9, 6); path.lineTo(11, 8); path.lineTo(21, 8); path.lineTo(21, 19);
        path.lineTo(3, 19); path.closeSubpath();
        p.drawPath(path);
        break;
    case ViewerIcon::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case ViewerIcon::ellipsis:
        p.setPen(Qt::NoPen);
        fill();
        for (double x : {6.0, 12.0, 18.0}) p.drawEllipse(QPointF(x, 12), 1.8, 1.8);
        break;
    case ViewerIcon::sync:
        // Qt arc angles are in sixteenths of a degree. Arcs from 30° to 180° and from 210° to 360°
        // leave two 30-degree gaps, and the arrowheads sit in them.
        p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 150 * 16);
        p.drawArc(QRectF(5, 5, 14, 14), 210 * 16, 150 * 16);
        p.drawPolyline(QPolygonF({{18, 3}, {18.1, 8.5}, {13, 8}}));
        p.drawPolyline(QPolygonF({{6, 21}, {5.9, 15.5}, {11, 16}}));
        break;
    case ViewerIcon::restorePage:
        path.moveTo(6, 3); path.lineTo(15, 3); path.lineTo(19, 7); path.lineTo(19, 21); path.lineTo(6, 21);
        path.closeSubpath();
        p.drawPath(path);
        // A 270-degree arc starting at 60°, leaving a 90-degree gap.
        p.drawArc(QRectF(9, 10, 7, 7), 60 * 16, 270 * 16);
        break;
    case ViewerIcon::checkCircle:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawPolyline(QPolygonF({{8, 12}, {11, 15}, {16, 9}}));
        break;
    case ViewerIcon::notePencil:
        p.drawRoundedRect(QRectF(3, 4, 13, 17), 2, 2);
        p.drawLine(QPointF(6, 9), QPointF(12, 9));
        p.drawLine(QPointF(21, 8), QPointF(13, 16));
        break;
    case ViewerIcon::palette:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        // The brush is set after the ring is drawn, so the ring stays an outline and only the four
        // dots are filled.
        fill();
        for (const QPointF& dot : {QPointF(8, 9), QPointF(12, 7), QPointF(16, 9), QPointF(16, 14)})
            p.drawEllipse(dot, 1.3, 1.3);
        break;
    case ViewerIcon::textColor:
        p.drawPolyline(QPolygonF({{7, 16}, {12, 4}, {17, 16}}));
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
        // A thicker bar with flat caps, so the underline ends exactly at x 4 and x 20.
        p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(4, 20.5), QPointF(20, 20.5));
        break;
    case ViewerIcon::square: p.drawRect(QRectF(5, 5, 14, 14)); break;
    case ViewerIcon::restart:
        p.drawArc(QRectF(4, 4, 16, 16), 100 * 16, 300 * 16);
        p.drawPolyline(QPolygonF({{4, 3}, {9, 4.5}, {7.5, 9}}));
        break;
    case ViewerIcon::layout:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.drawLine(QPointF(3, 9), QPointF(21, 9));
        p.drawLine(QPointF(10, 9), QPointF(10, 20));
        break;
    case ViewerIcon::paintBucket:
        path.moveTo(11, 3); path.lineTo(19, 11); path.lineTo(11, 19); path.lineTo(3, 11); path.closeSubpath();
        p.drawPath(path);
        p.drawEllipse(QPointF(20, 18), 1.5, 2);
        break;
    case ViewerIcon::bold: {
        // A letter instead of strokes. Its 18-pixel size is in grid units, so the letter scales
        // with the box like the other icons.
        QFont font(QStringLiteral("Sans"));
        font.setPixelSize(18);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("B"));
        break;
    }
    case ViewerIcon::italic:
        p.drawLine(QPointF(10, 4), QPointF(18, 4));
        p.drawLine(QPointF(6, 20), QPointF(14, 20));
        p.drawLine(QPointF(14, 4), QPointF(10, 20));
        break;
    case ViewerIcon::shadow:
        p.drawRoundedRect(QRectF(3, 3, 13, 13), 2, 2);
        // The fill is set and the outline removed, so the two bars along the right and bottom
        // edges are solid.
        fill();
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(17, 7, 3, 13));
        p.drawRect(QRectF(7, 17, 13, 3));
        break;
    case ViewerIcon::alignLeft:
    case ViewerIcon::alignCenter:
    case ViewerIcon::alignRight:
    case ViewerIcon::alignJustify: {
        const bool full = icon == ViewerIcon::alignJustify;
        for (int i = 0; i < 4; ++i) {
            const double y = 6 + i * 4.0;
            const double length = full || i % 2 == 0 ? 16 : 10;
            const double left = icon == ViewerIcon::alignRight   ? 20 - length
                                : icon == ViewerIcon::alignCenter ? 12 - length / 2
                                                                  : 4;
            p.drawLine(QPointF(left, y), QPointF(left + length, y));
        }
        break;
    }
    case ViewerIcon::sendBackward:
    case ViewerIcon::bringForward: {
        const bool forward = icon == ViewerIcon::bringForward;
        // The outlined square is drawn first and the filled square over it, so the overlap shows
        // only the filled one. For bringForward the filled square is at (9,3), top right.
        p.drawRoundedRect(QRectF(forward ? 3 : 9, forward ? 9 : 3, 12, 12), 2, 2);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(forward ? 9 : 3, forward ? 3 : 9, 12, 12), 2, 2);
        break;
    }
    }
    p.restore();
}

QIcon ViewerIcons::icon(ViewerIcon icon, const QColor& colour, int size) {
    // The pixmap is twice the size with a pixel ratio of 2, so its logical size is `size`, the box
    // that paint gets; size 14 gives 28 x 28 real pixels.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(2);
    QPainter painter(&pixmap);
    paint(painter, icon, QRectF(0, 0, size, size), colour);
    // Ends the painting before the pixmap is handed to QIcon.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace zentrova
