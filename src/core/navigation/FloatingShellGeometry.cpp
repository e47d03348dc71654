/*
 * Places the floating window and picks display areas, with static functions and no shared state.
 * `_effectiveWindowPosition` shifts the docked position by the window's size along the dock edge's
 * axis for the hover-expanded case. `_resolveDisplayBoundsForPosition` scores each display's
 * usable area, from `_displayBounds`, with `_distanceToRect` and keeps the nearest.
 * `_resolveAnchorRectForSelection` feeds it the centre of an overlay area moved to desktop
 * coordinates.
 */
#include "core/navigation/FloatingShellGeometry.h"

namespace zentrova {

QPointF FloatingShellGeometry::_effectiveWindowPosition(const FloatingButtonState& state, bool hoverExpanded) {
    // The recording HUD and the collapsed panel both sit exactly at the state's position.
    if (state.isVideoRecordingHud || !hoverExpanded) return state.position;
    const double x = state.position.x(), y = state.position.y();
    const QSizeF size = state.windowSize();
    switch (state.dockEdge) {
    // For example, x = -282 and width 300 give an expanded x of -282 + 300 - 18 = 0.
    case FloatingDockEdge::left: return {x + size.width() - 18, y};
    case FloatingDockEdge::right: return {x - size.width() + 12, y};
    case FloatingDockEdge::top: return {x, y + size.height() - 18};
    case FloatingDockEdge::bottom: return {x, y - size.height() + 18};
    }
    // Reached only when dockEdge holds none of the four enumerators.
    return state.position;
}

double FloatingShellGeometry::_distanceToRect(QPointF point, const QRectF& rect) {
    // A coordinate within the rectangle's span adds 0; for example, point (10, 5) and a rectangle
    // spanning x 20 to 100 and y 0 to 50 give dx 10, dy 0 and a result of 100.
    const double dx = point.x() < rect.left() ? rect.left() - point.x()
                      : point.x() > rect.right() ? point.x() - rect.right() : 0;
    const double dy = point.y() < rect.top() ? rect.top() - point.y()
                      : point.y() > rect.bottom() ? point.y() - rect.bottom() : 0;
    // Left squared because callers only compare distances, so no square root is needed.
    return dx * dx + dy * dy;
}

QRectF FloatingShellGeometry::_displayBounds(const platform::DisplayInfo& display) {
    // A work area with a zero or negative side falls back to the display's full bounds.
    const platform::DisplayRect& area = display.workArea.width > 0 && display.workArea.height > 0
                                            ? display.workArea
                                            : display.bounds;
    return QRectF(area.x, area.y, area.width, area.height);
}

QRectF FloatingShellGeometry::_resolveDisplayBoundsForPosition(QPointF point,
                                                               const std::vector<platform::DisplayInfo>& displays,
                                                               const QRectF& fallback) {
    if (displays.empty()) return fallback;
    QRectF best = _displayBounds(displays.front());
    double nearest = _distanceToRect(point, best);
    for (size_t i = 1; i < displays.size(); ++i) {
        const QRectF bounds = _displayBounds(displays[i]);
        const double distance = _distanceToRect(point, bounds);
        // The strict comparison keeps the earlier display on a tie, so a point inside several
        // areas (distance 0) goes to the first.
        if (distance < nearest) {
            nearest = distance;
            best = bounds;
        }
    }
    return best;
}

QRectF FloatingShellGeometry::_resolveAnchorRectForSelection(const std::vector<platform::DisplayInfo>& displays,
                                                             QPointF overlayOrigin, const QRectF& overlayRect) {
    // With an empty display list this moved rectangle is itself the result.
    const QRectF onDesktop = overlayRect.translated(overlayOrigin);
    return _resolveDisplayBoundsForPosition(onDesktop.center(), displays, onDesktop);
}

}  // namespace zentrova
