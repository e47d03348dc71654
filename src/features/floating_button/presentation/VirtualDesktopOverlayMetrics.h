#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace zentrova {

// The whole virtual desktop (every display) as the overlay covers it in logical units, and
// in the physical pixels that the screen grabber works in. One ratio serves the whole
// desktop: displays with different scale factors are not corrected one by one.
struct VirtualDesktopOverlayMetrics {
    QRectF logicalBounds;   // where the overlay window goes: the physical corner, the extent in logical units
    QRectF physicalBounds;  // its origin is negative when a display lies left of or above the primary one
    double devicePixelRatio = 1;

    QPointF logicalOrigin() const { return logicalBounds.topLeft(); }
    QSizeF logicalSize() const { return logicalBounds.size(); }

    // An overlay rectangle (origin at the overlay's top-left) in physical desktop pixels.
    QRectF selectionToPhysicalRect(const QRectF& overlayRect) const;

    bool operator==(const VirtualDesktopOverlayMetrics&) const = default;
};

VirtualDesktopOverlayMetrics buildVirtualDesktopOverlayMetrics(const QRectF& physicalBounds, double ratio);

}  // namespace zentrova
