/*
 * Draws a countdown number inside a red ring, each driven by its own QVariantAnimation: the ring's
 * scale eases from kRingFrom down to kRingTo and the number's from kNumberFrom up to kNumberTo
 * with an overshooting OutBack curve. setNumber restarts both whenever the number changes, every
 * value change schedules a repaint, and paintEvent reads the current scales through the accessors,
 * from which the opacities are derived.
 */
#include "features/video/presentation/AnimatedCountdownNumber.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zentrova {

AnimatedCountdownNumber::AnimatedCountdownNumber(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("animatedCountdownNumber"));
    setFixedSize(kSize, kSize);
    // Mouse input passes through to whatever lies beneath the number.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _ring.setStartValue(kRingFrom);
    _ring.setEndValue(kRingTo);
    _ring.setDuration(kRingMs);
    _ring.setEasingCurve(QEasingCurve::OutCubic);
    _grow.setStartValue(kNumberFrom);
    _grow.setEndValue(kNumberTo);
    _grow.setDuration(kNumberMs);
    _grow.setEasingCurve(QEasingCurve::OutBack);
    for (QVariantAnimation* animation : {&_ring, &_grow}) {
        animation->setCurrentTime(animation->duration());  // nothing to bring in before the first number
        connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
}

void AnimatedCountdownNumber::setNumber(int n) {
    // Setting the number already shown leaves the running animations alone rather than restarting
    // them.
    if (n == _number) return;
    _number = n;
    for (QVariantAnimation* animation : {&_ring, &_grow}) {
        animation->stop();
        // Rewound to 0 so start runs from the start value even after a finished or stopped run.
        animation->setCurrentTime(0);
        animation->start();
    }
    update();
}

void AnimatedCountdownNumber::setAnimationTime(int ms) {
    // Each animation is clamped to its own length: 800 ms puts the ring at 800 of its 920 but the
    // number at its end, 700.
    for (QVariantAnimation* animation : {&_ring, &_grow}) animation->setCurrentTime(std::clamp(ms, 0, animation->duration()));
    update();
}

double AnimatedCountdownNumber::ringScale() const { return _ring.currentValue().toDouble(); }
// Opacity falls as the ring grows: at the start scale 1.22 it would be 0.04, clamped up to 0.18;
// at the end scale 0.96 it is 0.30.
double AnimatedCountdownNumber::ringOpacity() const { return std::clamp(1.26 - ringScale(), 0.18, 0.72); }
double AnimatedCountdownNumber::numberScale() const { return _grow.currentValue().toDouble(); }
// Starts at 1.08 × 0.86 ≈ 0.93 and is fully opaque once the scale passes about 0.926; OutBack's
// overshoot past 1 is clamped to 1.
double AnimatedCountdownNumber::numberOpacity() const { return std::clamp(1.08 * numberScale(), 0.0, 1.0); }

void AnimatedCountdownNumber::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();

    painter.save();
    painter.setOpacity(ringOpacity());
    painter.translate(centre);
    painter.scale(ringScale(), ringScale());
    painter.setPen(QPen(QColor::fromRgba(0xFFE25252), 4));
    painter.setBrush(Qt::NoBrush);
    // Radius less half the 4-pixel pen, so at scale 1 the stroke stays within kRingDiameter.
    painter.drawEllipse(QPointF(0, 0), kRingDiameter / 2.0 - 2, kRingDiameter / 2.0 - 2);
    painter.restore();

    QFont font = this->font();
    font.setPixelSize(_number == 1 ? 72 : 78);
    font.setWeight(QFont::Black);
    QPainterPath text;
    text.addText(0, 0, font, QString::number(_number));
    // Centred on the glyphs themselves, not on the font's line box, which leaves room for
    // descenders that digits do not have.
    const QRectF glyphs = text.boundingRect();
    text.translate(-glyphs.center());
    painter.setOpacity(numberOpacity());
    painter.translate(centre);
    painter.scale(numberScale(), numberScale());
    // Measured after centring, so the gradient spans the glyphs top to bottom in the same
    // coordinates the path is drawn in.
    const QRectF shaded = text.boundingRect();
    QLinearGradient fill(shaded.topLeft(), shaded.bottomLeft());
    fill.setColorAt(0, Qt::white);
    fill.setColorAt(1, QColor::fromRgba(0xFFFFA8A8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(text);
}

}  // namespace zentrova
