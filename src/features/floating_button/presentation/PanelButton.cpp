/*
 * Draws and drives one round button of the floating panel. Its look comes from a few flags
 * (selected, running, dot, spinner and badge). Each setter changes one flag and repaints only when
 * the value differs. paintEvent then picks one of two looks: a badge with a text label for a quick
 * project slot, or a filled circle with a stroked icon and its overlays. Left presses go to
 * QAbstractButton, which handles them and emits clicked. Right presses are kept apart and become
 * secondaryClicked at the release.
 */
#include "features/floating_button/presentation/PanelButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zentrova {

PanelButton::PanelButton(Icon icon, int diameter, QWidget* parent)
    : QAbstractButton(parent), _icon(icon), _diameter(diameter) {
    // The widget is exactly the circle's square, and sizeHint reports the same diameter.
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Each 40 ms tick turns the arc 24 degrees, so one full turn takes 15 ticks, or 600 ms.
    _spinner.setInterval(40);
    connect(&_spinner, &QTimer::timeout, this, [this] {
        // The modulo keeps the angle within 0 to 359.
        _spinnerAngle = (_spinnerAngle + 24) % 360;
        update();
    });
}

void PanelButton::setSpinner(bool spinning) {
    // Calling start on a running timer would restart it. The early return also avoids a repaint
    // when nothing changes.
    if (spinning == _spinner.isActive()) return;
    if (spinning) {
        _spinner.start();
    } else {
        _spinner.stop();
    }
    update();
}

void PanelButton::setIcon(Icon icon) {
    if (icon != _icon) {
        _icon = icon;
        update();
    }
}
void PanelButton::setSelected(bool selected) {
    if (selected != _selected) {
        _selected = selected;
        update();
    }
}
void PanelButton::setRunning(bool running) {
    if (running != _running) {
        _running = running;
        update();
    }
}
void PanelButton::setDot(bool dot) {
    if (dot != _dot) {
        _dot = dot;
        update();
    }
}
void PanelButton::setBadge(const QString& label, bool active, bool empty) {
    // Once this is called the button stays a badge, because nothing sets _isBadge back. From then
    // on paintEvent ignores the icon, selected, running, dot and spinner flags.
    _isBadge = true;
    _label = label;
    _badgeActive = active && !empty;  // an empty slot is never shown as active
    _badgeEmpty = empty;
    update();
}

void PanelButton::mousePressEvent(QMouseEvent* event) {
    // Accepting the right press keeps it from reaching the parent widget. It also skips
    // QAbstractButton, so it neither arms the button nor leads to clicked.
    if (event->button() == Qt::RightButton) {
        _secondaryPressed = true;
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void PanelButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // Acted on at the release, once the pointer is free again: what it opens (a folder
        // picker) must not start while the press still holds the pointer.
        const bool clicked = _secondaryPressed && rect().contains(event->position().toPoint());
        // A release outside the button emits nothing. So does a release with no right press seen
        // here before it.
        _secondaryPressed = false;
        event->accept();
        if (clicked) Q_EMIT secondaryClicked();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void PanelButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The one-pixel inset keeps the antialiased edge and the 1.5 px badge outline from being cut
    // at the widget's border.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool enabled = isEnabled();
    if (_isBadge) {
        if (_badgeActive) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(0xFF2C8C63));
        } else {
            painter.setPen(QPen(QColor(255, 255, 255, 120), 1.5));
            // A pressed inactive badge is filled more brightly, with alpha 40 instead of 12.
            painter.setBrush(QColor(255, 255, 255, isDown() ? 40 : 12));
        }
        painter.drawEllipse(circle);
        QFont font = painter.font();
        font.setPixelSize(12);
        font.setBold(_badgeActive);
        painter.setFont(font);
        // The label of an empty slot is dimmed, and only an active badge uses bold text.
        painter.setPen(_badgeEmpty ? QColor(255, 255, 255, 110) : Qt::white);
        painter.drawText(circle, Qt::AlignCenter, _label);
        return;
    }
    QColor fill = _selected ? QColor::fromRgba(0xFF2F78E0) : QColor(0x2A, 0x2E, 0x36);
    // lighter(130) raises the brightness by 30 % while the button is held down.
    if (isDown()) fill = fill.lighter(130);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    if (_running) {
        painter.setPen(QPen(QColor::fromRgba(0xFFB44545), 3));
        painter.setBrush(Qt::NoBrush);
        // The ring is inset a further 1.5 px, so the 3 px pen stays inside the circle.
        painter.drawEllipse(circle.adjusted(1.5, 1.5, -1.5, -1.5));
    }
    // Only the icon dims when the button is disabled. The circle and the ring keep full opacity,
    // and opacity is set back before the dot and the spinner are drawn.
    painter.setOpacity(enabled ? 1.0 : 0.4);
    // The icon box is the circle less 28 % on each side. For a 48 px button the circle is 46 px
    // wide and the box about 20 px wide.
    _drawIcon(painter, circle.adjusted(circle.width() * 0.28, circle.height() * 0.28, -circle.width() * 0.28,
                                       -circle.height() * 0.28));
    painter.setOpacity(1.0);
    if (_dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // The dot is centred 9 px in from the top-right corner of the circle's bounds, with a
        // radius of 4.
        painter.drawEllipse(QPointF(circle.right() - 9, circle.top() + 9), 4, 4);
    }
    if (_spinner.isActive()) {
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        const QRectF arc(circle.right() - 15, circle.top() + 3, 12, 12);
        // drawArc takes angles in sixteenths of a degree, and positive angles run
        // counter-clockwise. Negating the angle makes the 270-degree arc turn clockwise as each
        // tick adds 24.
        painter.drawArc(arc, -_spinnerAngle * 16, 270 * 16);
    }
}

// Every icon uses white 2 px round-capped strokes with no fill. Positions are fractions of the
// box's width w and height h, so each icon scales with the button.
void PanelButton::_drawIcon(QPainter& painter, const QRectF& b) const {
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const double w = b.width(), h = b.height();
    switch (_icon) {
    case Icon::viewer:
        painter.drawRoundedRect(b.adjusted(0, h * 0.1, 0, -h * 0.1), 3, 3);
        painter.drawPolyline(QPolygonF{QPointF(b.left() + w * 0.1, b.bottom() - h * 0.2),
                                       QPointF(b.left() + w * 0.4, b.top() + h * 0.45),
                                       QPointF(b.left() + w * 0.6, b.top() + h * 0.65),
                                       QPointF(b.left() + w * 0.75, b.top() + h * 0.5),
                                       QPointF(b.right() - w * 0.1, b.bottom() - h * 0.2)});
        break;
    case Icon::camera:
        painter.drawRoundedRect(b.adjusted(0, h * 0.2, 0, -h * 0.05), 4, 4);
        painter.drawEllipse(QPointF(b.center().x(), b.center().y() + h * 0.07), w * 0.2, w * 0.2);
        painter.drawLine(QPointF(b.left() + w * 0.3, b.top() + h * 0.2), QPointF(b.left() + w * 0.4, b.top()));
        painter.drawLine(QPointF(b.left() + w * 0.4, b.top()), QPointF(b.left() + w * 0.6, b.top()));
        painter.drawLine(QPointF(b.left() + w * 0.6, b.top()), QPointF(b.left() + w * 0.7, b.top() + h * 0.2));
        break;
    case Icon::video:
        painter.drawRoundedRect(QRectF(b.left(), b.top() + h * 0.2, w * 0.65, h * 0.6), 3, 3);
        painter.drawPolygon(QPolygonF{QPointF(b.left() + w * 0.7, b.center().y()), QPointF(b.right(), b.top() + h * 0.25),
                                      QPointF(b.right(), b.bottom() - h * 0.25)});
        break;
    case Icon::screen:
        painter.drawRoundedRect(QRectF(b.left(), b.top(), w, h * 0.7), 2, 2);
        painter.drawLine(QPointF(b.center().x(), b.top() + h * 0.7), QPointF(b.center().x(), b.bottom()));
        painter.drawLine(QPointF(b.left() + w * 0.25, b.bottom()), QPointF(b.right() - w * 0.25, b.bottom()));
        break;
    case Icon::region: {
        const double k = w * 0.3;
        // Each corner gets two strokes 30 % of the width long. The signs dx and dy point the
        // strokes inward from that corner.
        for (const auto& [corner, dx, dy] : {std::tuple{b.topLeft(), 1, 1}, {b.topRight(), -1, 1},
                                             {b.bottomLeft(), 1, -1}, {b.bottomRight(), -1, -1}}) {
            painter.drawLine(corner, corner + QPointF(dx * k, 0));
            painter.drawLine(corner, corner + QPointF(0, dy * k));
        }
        break;
    }
    case Icon::clip:
        painter.drawEllipse(QPointF(b.left() + w * 0.2, b.bottom() - h * 0.2), w * 0.18, w * 0.18);
        painter.drawEllipse(QPointF(b.right() - w * 0.2, b.bottom() - h * 0.2), w * 0.18, w * 0.18);
        painter.drawLine(QPointF(b.left() + w * 0.32, b.bottom() - h * 0.32), QPointF(b.right() - w * 0.1, b.top()));
        painter.drawLine(QPointF(b.right() - w * 0.32, b.bottom() - h * 0.32), QPointF(b.left() + w * 0.1, b.top()));
        break;
    case Icon::power: {
        QPainterPath arc;
        // The arc runs from 60 degrees clockwise through 300 degrees to 120, which leaves a
        // 60-degree gap at the top. The stroke then runs through that gap, from just above the box
        // down to its centre.
        arc.arcMoveTo(b, 60);
        arc.arcTo(b, 60, -300);
        painter.drawPath(arc);
        painter.drawLine(QPointF(b.center().x(), b.top() - 1), QPointF(b.center().x(), b.center().y()));
        break;
    }
    // With no icon, only the circle and its overlays are drawn.
    case Icon::none: break;
    }
}

}  // namespace zentrova
