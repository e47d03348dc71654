/*
 * Paints a short burst of light where the dock panel meets an edge: a soft radial band, a small
 * core and up to three expanding rings, all fading as the animation value goes from 0 to 1.
 * setImpact stores the edge and value and repaints. The layer lets mouse events pass through, and
 * its drawing is clipped to a rounded rectangle.
 */
#include "core/navigation/DockImpactLayer.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace zentrova {
namespace {

// Ease-out curves that are fast at first and flat at 1; for example, easeOutCubic(0.5) = 0.875.
double easeOutCubic(double t) { return 1 - std::pow(1 - t, 3); }
double easeOutQuad(double t) { return 1 - std::pow(1 - t, 2); }

// A fixed pale colour at the given opacity, clamped to [0, 1].
QColor light(double opacity) {
    QColor c(0xF5, 0xFA, 0xFF);
    c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

}  // namespace

DockImpactLayer::DockImpactLayer(QWidget* parent) : QWidget(parent) {
    // The layer never takes clicks, so whatever lies beneath it stays usable.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void DockImpactLayer::setImpact(std::optional<FloatingDockEdge> edge, double value) {
    // An unchanged edge and value skip the repaint.
    if (edge == _edge && value == _value) return;
    _edge = edge;
    _value = value;
    update();
}

void DockImpactLayer::paintEvent(QPaintEvent*) {
    // Nothing is drawn without an edge, or at a value of zero or below.
    if (!_edge || _value <= 0) return;  // at rest
    QPainter painter(this);
    _paintImpact(painter, *_edge, _value, size());
}

void DockImpactLayer::_paintImpact(QPainter& painter, FloatingDockEdge edge, double value, QSizeF size) {
    const double v = std::clamp(value, 0.0, 1.0);
    // a rises with the value and shrinks the radii, while b fades the opacity from 1 at v = 0 to 0
    // at v = 1. At v = 0.5, a = 0.875 and b = 0.75.
    const double a = easeOutCubic(v), b = easeOutQuad(1 - v);
    // At v = 1 every shape would be fully transparent, so nothing is drawn.
    if (b <= 0) return;
    const double W = size.width(), H = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, W, H), 28, 28);
    painter.setClipPath(clip);
    // The size scale of the light: 12 for the right edge, 18 for the others.
    const double d = edge == FloatingDockEdge::right ? 12 : 18;
    QPointF centre;
    double spread = 0.14 * H;
    switch (edge) {
    // Each centre sits 3 pixels beyond a side of the widget, so only part of each circle falls
    // inside the clip.
    case FloatingDockEdge::left: centre = {W + 3, H / 2}; break;
    case FloatingDockEdge::right: centre = {-3, H / 2}; break;
    case FloatingDockEdge::top:
    case FloatingDockEdge::bottom:
        // The panel never docks at the bottom; the top's light serves if it ever did.
        centre = {W / 2, H + 3};
        spread = 0.18 * W;
        break;
    }
    // The band starts at 3.2 × d and shrinks to 2.4 × d. For the left edge at v = 0.5, the radius
    // is 18 × (2.4 + 0.8 × 0.125) = 45.
    const double bandRadius = d * (2.4 + 0.8 * (1 - a));
    QRadialGradient band(centre, bandRadius);
    band.setColorAt(0, light(0.22 * b));
    band.setColorAt(0.45, light(0.16 * b));
    band.setColorAt(1, light(0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(band);
    painter.drawEllipse(centre, bandRadius, bandRadius);
    const double coreRadius = d * (0.14 + 0.08 * (1 - a));
    painter.setBrush(light(0.28 * b));
    painter.drawEllipse(centre, coreRadius, coreRadius);
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // Ring i starts once v passes 0.18 × i and spreads its progress over the rest of the
        // range, so the rings leave one after another. At v = 0.5, ring 1 is at (0.5 − 0.18) /
        // 0.82 ≈ 0.39.
        const double g = std::clamp((v - 0.18 * i) / (1 - 0.18 * i), 0.0, 1.0);
        if (g <= 0) continue;
        const double eased = easeOutCubic(g);
        const double o = (1 - eased) * b;
        if (o <= 0) continue;
        painter.setPen(QPen(light(0.72 * o), 1.7 - 0.2 * i));
        // Each ring starts 9 pixels further out than the one before and grows by spread: 14% of
        // the height on the side edges, 18% of the width at the top and bottom.
        const double radius = 0.45 * d + 9 * i + eased * spread;
        painter.drawEllipse(centre, radius, radius);
    }
    // Restores the pen, brush, clip and render hints for whoever painted before.
    painter.restore();
}

}  // namespace zentrova
