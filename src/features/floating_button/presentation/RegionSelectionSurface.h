#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace zentrova {

// What the overlay reports: a rectangle in its own logical coordinates, or a cancel.
struct RegionSelectionResult {
    std::optional<QRectF> rect;
    bool cancelled = false;
    bool operator==(const RegionSelectionResult&) const = default;
};

// The floating window stretched over the whole desktop: a faint tint and a crosshair; a
// press-drag-release draws the rectangle, a right click cancels.
class RegionSelectionSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinimumSide = 4;

    explicit RegionSelectionSurface(QWidget* parent = nullptr);

    // Starts a new selection: no rectangle yet.
    void reset();
    std::optional<QRectF> rect() const;

Q_SIGNALS:
    void finished(RegionSelectionResult result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPointF> _start;
    std::optional<QPointF> _current;
};

}  // namespace zentrova
