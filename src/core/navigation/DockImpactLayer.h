#pragma once

#include "features/floating_button/presentation/FloatingButtonState.h"

#include <QWidget>

#include <optional>

namespace zentrova {

// The light that spreads from the display edge when the panel settles there: a glow, a
// core and three rings, fading as the animation value goes from 0 to 1.
class DockImpactLayer : public QWidget {
    Q_OBJECT
public:
    explicit DockImpactLayer(QWidget* parent = nullptr);

    void setImpact(std::optional<FloatingDockEdge> edge, double value);

    static void _paintImpact(QPainter& painter, FloatingDockEdge edge, double value, QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<FloatingDockEdge> _edge;
    double _value = 0;
};

}  // namespace zentrova
