/*
 * Builds QIcons that draw a project line shape with a round-capped pen in a chosen colour, rather
 * than loading images. shapePath gives each shape's outline in a 24 x 24 box, and PathIconEngine
 * scales that box to whatever square fits the requested rect, so one path serves every size and
 * device pixel ratio. projectIcon hands a new engine to QIcon, which owns it from then on.
 */
#include "features/projects/presentation/page/ProjectIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace zentrova {

namespace {

// Paths in a 24 x 24 box.
QPainterPath shapePath(ProjectIconShape shape) {
    // The brush is NoBrush when these are drawn, so closed subpaths and the open strokes of plus
    // both show as outlines only.
    QPainterPath path;
    switch (shape) {
    case ProjectIconShape::pencil:
        path.moveTo(4, 20);
        path.lineTo(5, 15.5);
        path.lineTo(15.5, 5);
        path.lineTo(19, 8.5);
        path.lineTo(8.5, 19);
        path.closeSubpath();
        path.moveTo(13.5, 7);
        path.lineTo(17, 10.5);
        break;
    case ProjectIconShape::folder:
        path.moveTo(3, 6);
        path.lineTo(9.5, 6);
        path.lineTo(11.5, 8);
        path.lineTo(21, 8);
        path.lineTo(21, 19);
        path.lineTo(3, 19);
        path.closeSubpath();
        break;
    case ProjectIconShape::openFolder:
        path.moveTo(3, 19);
        path.lineTo(3, 6);
        path.lineTo(9.5, 6);
        path.lineTo(11.5, 8);
        path.lineTo(19, 8);
        path.lineTo(19, 11);
        path.moveTo(3, 19);
        path.lineTo(6.5, 11);
        path.lineTo(22, 11);
        path.lineTo(18.5, 19);
        path.closeSubpath();
        break;
    case ProjectIconShape::plus:
        path.moveTo(12, 5);
        path.lineTo(12, 19);
        path.moveTo(5, 12);
        path.lineTo(19, 12);
        break;
    }
    return path;
}

class PathIconEngine : public QIconEngine {
public:
    PathIconEngine(ProjectIconShape shape, QColor color) : _shape(shape), _color(color) {}

    // Draws in the largest centred square of rect: for a 40 x 30 rect, side is 30, the origin
    // moves 5 right, and the scale 30/24 = 1.25 maps the 24-unit box onto it. The pen width of 2
    // is in box units, so it grows with the icon.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal side = std::min(rect.width(), rect.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        QColor color = _color;
        if (mode == QIcon::Disabled) color.setAlphaF(0.38);
        painter->setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(shapePath(_shape));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // The pixmap holds size * scale physical pixels and has its ratio set to scale, so painting in
    // logical coordinates fills it exactly; at scale 2 a 22 x 22 request becomes 44 x 44 pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    // Shape and colour are the engine's whole state, so a copy needs nothing else.
    QIconEngine* clone() const override { return new PathIconEngine(_shape, _color); }

private:
    ProjectIconShape _shape;
    QColor _color;
};

}  // namespace

QIcon projectIcon(ProjectIconShape shape, const QColor& color) { return QIcon(new PathIconEngine(shape, color)); }

}  // namespace zentrova
