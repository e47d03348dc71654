/*
 * Turns one press-drag-release on an overlay into a rectangle in the widget's own coordinates, and
 * reports it through finished. A right press reports a cancel instead. _start and _current hold
 * the drag, and rect() stays empty until a left press sets both.
 */
#include "features/floating_button/presentation/RegionSelectionSurface.h"

#include <QMouseEvent>
#include <QPainter>

namespace zentrova {

RegionSelectionSurface::RegionSelectionSurface(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::CrossCursor);
    // With a translucent background, the faint fill painted in paintEvent lets the desktop show
    // through.
    setAttribute(Qt::WA_TranslucentBackground);
}

void RegionSelectionSurface::reset() {
    _start.reset();
    _current.reset();
    update();
}

std::optional<QRectF> RegionSelectionSurface::rect() const {
    if (!_start || !_current) return std::nullopt;
    // normalized() gives a positive width and height even when the drag went up or to the left.
    return QRectF(*_start, *_current).normalized();
}

void RegionSelectionSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QWidget::rect(), QColor(0, 0, 0, 15));  // black at 6 %
    const auto r = rect();
    if (!r) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x90, 0xCA, 0xF9, 51));
    painter.setPen(QPen(QColor(0x90, 0xCA, 0xF9), 2));
    painter.drawRect(*r);
}

void RegionSelectionSurface::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // A right press cancels at any moment, even in the middle of a drag.
        Q_EMIT finished({std::nullopt, true});
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    _start = _current = event->position();
    update();
}

void RegionSelectionSurface::mouseMoveEvent(QMouseEvent* event) {
    if (!_start) return;
    _current = event->position();
    update();
}

void RegionSelectionSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_start) return;
    if (event->position() == *_start) {
        reset();  // a click is not a drag: the overlay stays open
        return;
    }
    _current = event->position();
    const auto r = rect();
    // A 3 by 50 drag is under kMinimumSide on one side, so it reports no rectangle, and the report
    // is not a cancel.
    if (r && r->width() >= kMinimumSide && r->height() >= kMinimumSide) {
        Q_EMIT finished({r, false});
    } else {
        Q_EMIT finished({std::nullopt, false});
    }
}

}  // namespace zentrova
