#pragma once

#include "features/floating_button/presentation/FloatingButtonState.h"
#include "platform/Displays.h"

#include <QPointF>
#include <QRectF>

#include <vector>

namespace zentrova {

// Where the floating window goes: its collapsed and hover-expanded positions at an edge,
// and the usable area of the display a point belongs to.
class FloatingShellGeometry {
public:
    // Collapsed: the docked position, only the edge strip on the display. Expanded: slid
    // fully onto the display along the docking axis.
    static QPointF _effectiveWindowPosition(const FloatingButtonState& state, bool hoverExpanded);
    // 0 inside the rectangle, else the squared distance to it.
    static double _distanceToRect(QPointF point, const QRectF& rect);
    static QRectF _displayBounds(const platform::DisplayInfo& display);
    // The display whose usable area is nearest to the point (the first on a tie); the
    // primary display when none is reported, `fallback` when not even that.
    static QRectF _resolveDisplayBoundsForPosition(QPointF point, const std::vector<platform::DisplayInfo>& displays,
                                                   const QRectF& fallback);
    // The usable area of the display that holds an area drawn on the overlay (where the
    // recording countdown and controls go): the display nearest to the area's centre; the
    // area itself, moved to desktop coordinates, when no display is reported.
    static QRectF _resolveAnchorRectForSelection(const std::vector<platform::DisplayInfo>& displays,
                                                 QPointF overlayOrigin, const QRectF& overlayRect);
};

}  // namespace zentrova
