/*
 * Shows the countdown before a recording as a dimmed surface with a fixed-width card centred in
 * it. The constructor lays out the camera placeholder, the animated number, the title and the
 * label in the card. setCountdown changes only the number and the label. paintEvent draws the
 * dimming, the card's shadow, body and rim, and the camera glyph, all placed from the child
 * widgets' geometry.
 */
#include "features/video/presentation/VideoCountdownSurface.h"

#include "features/video/presentation/AnimatedCountdownNumber.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace zentrova {

VideoCountdownSurface::VideoCountdownSurface(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("videoCountdownSurface"));
    // The translucent background lets the 18 % dimming from paintEvent show what lies behind the
    // window.
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral(
        "QLabel { background: transparent; }"
        "QLabel#videoCountdownTitle { color: white; font-size: 16px; font-weight: 700; }"
        "QLabel#videoCountdownLabel { color: rgba(255,255,255,170); font-size: 13px; }"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    // The stretches above and below centre the card vertically, and AlignHCenter centres it
    // across.
    outer->addStretch(1);
    _card = new QWidget(this);
    _card->setObjectName(QStringLiteral("videoCountdownCard"));
    _card->setFixedWidth(kCardWidth);
    outer->addWidget(_card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto* column = new QVBoxLayout(_card);
    column->setContentsMargins(24, 22, 24, 24);
    column->setSpacing(6);
    // A placeholder the camera is painted into by the surface, which paints the card too.
    _camera = new QWidget(_card);
    _camera->setFixedSize(34, 34);
    column->addWidget(_camera, 0, Qt::AlignHCenter);
    _number = new AnimatedCountdownNumber(_card);
    column->addWidget(_number, 0, Qt::AlignHCenter);
    _title = new QLabel(QStringLiteral("La grabación está por comenzar"), _card);
    _title->setObjectName(QStringLiteral("videoCountdownTitle"));
    _label = new QLabel(_card);
    _label->setObjectName(QStringLiteral("videoCountdownLabel"));
    // Plain text keeps a label's characters from being read as markup, and word wrap lets a long
    // label break onto more lines inside the fixed 340 px card instead of being cut.
    for (QLabel* text : {_title, _label}) {
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text);
    }
    // Starts at 3 with the default label, so the card has content and a size before the first real
    // setCountdown.
    setCountdown(3, {});
}

void VideoCountdownSurface::setCountdown(int seconds, const QString& label) {
    _number->setNumber(seconds);
    _label->setText(label.isEmpty() ? QStringLiteral("Preparando grabación") : label);
}

QRect VideoCountdownSurface::cardGeometry() const { return _card->geometry(); }

void VideoCountdownSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 46));  // black at 18 %

    // Nothing behind the window can be blurred from here, so the card gives the look of frosted
    // glass itself: a dark translucent body, a lighter rim, and a soft shadow below.
    const QRectF card = QRectF(_card->geometry());
    // Six rings at low alpha, each one pixel wider and shifted 4 px down, overlap most near the
    // card, so the shadow is darkest there and fades outward. For i = 6 the ring reaches 6 px left
    // and right, 2 px above and 10 px below the card, and its radius grows with it to stay
    // concentric.
    for (int i = 1; i <= 6; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 14));
        painter.drawRoundedRect(card.adjusted(-i, -i + 4, i, i + 4), 22 + i, 22 + i);
    }
    QLinearGradient body(card.topLeft(), card.bottomLeft());
    body.setColorAt(0, QColor(0x26, 0x2C, 0x35, 222));
    body.setColorAt(1, QColor(0x14, 0x18, 0x1E, 232));
    painter.setBrush(body);
    painter.setPen(QPen(QColor(255, 255, 255, 34), 1));
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);

    // The placeholder's geometry is relative to the card, so it is shifted by the card's position
    // to land in the surface's coordinates.
    _paintCamera(painter, QRectF(_camera->geometry().translated(_card->pos())));
}

void VideoCountdownSurface::_paintCamera(QPainter& painter, const QRectF& box) const {
    const QColor red = QColor::fromRgba(0xFFE25252);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE2, 0x52, 0x52, 40));
    painter.drawEllipse(box);
    // On the 34 px box this inset leaves a 19 x 14 area: the body takes its left 66 %, and the
    // lens triangle runs from 72 % to the right edge.
    const QRectF b = box.adjusted(8, 10, -7, -10);
    painter.setBrush(red);
    painter.drawRoundedRect(QRectF(b.left(), b.top(), b.width() * 0.66, b.height()), 2.5, 2.5);
    painter.drawPolygon(QPolygonF{QPointF(b.left() + b.width() * 0.72, b.center().y()),
                                  QPointF(b.right(), b.top() + 1), QPointF(b.right(), b.bottom() - 1)});
}

}  // namespace zentrova
