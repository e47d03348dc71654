/*
 * Declares the pointer geometry the canvas relies on: the nine resize-handle values, the hit that
 * pairs an image with one of them, and a service made only of static queries with no state. The
 * thresholds are fixed constants in canvas units. They are applied to rectangles already laid out
 * at the given zoom, so handle zones keep the same size at every zoom.
 */
#pragma once

#include "features/viewer/domain/FrameState.h"
#include "features/viewer/presentation/ViewerState.h"

#include <QPointF>
#include <QRectF>

#include <optional>

namespace zentrova {

// none means no handle; each corner value moves two sides at once in computeResizedRect.
enum class ViewerImageResizeHandle { none, left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight };

// Holds the image component by value, together with the handle found on it.
struct ViewerImageResizeHit {
    ImageFrameComponent image;
    ViewerImageResizeHandle handle = ViewerImageResizeHandle::none;
};

// What lies under the pointer on the canvas and how a handle drag reshapes a rectangle.
// Everything is in canvas units.
class ViewerCanvasInteractionService {
public:
    // Handle zones reach this far either side of an edge, and corners this far from the corner.
    static constexpr double kHandleTolerance = 22;
    // A corner needs the point within the edge tolerance of both of its sides and also within this
    // distance of the corner point itself.
    static constexpr double kCornerRadius = 30;
    // The smallest width and height a resize may leave.
    static constexpr double kMinimumSide = 8;

    using Elements = std::vector<CanvasElement>;

    static QRectF selectionBounds(const CanvasElement& element, const Elements& elements, double zoom);
    static std::optional<CanvasElement> hitTest(const FramePtr& frame, QPointF point, double zoom);
    static std::optional<ImageFrameComponent> hitTopImageFrame(const FramePtr& frame, QPointF point, double zoom);
    static std::optional<ViewerImageResizeHit> hitTopImageResizeHandle(const FramePtr& frame, QPointF point,
                                                                       double zoom);
    static bool isInsideImageFrame(const ImageFrameComponent& image, QPointF point, const Elements& elements,
                                   double zoom);
    static ViewerImageResizeHandle hitTestFrameResizeHandles(const ImageFrameComponent& image,
                                                             const Elements& elements, QPointF point, double zoom);
    static ViewerImageResizeHandle hitTestElementResizeHandle(const CanvasElement& element,
                                                              const Elements& elements, QPointF point, double zoom);
    static bool isOnResizeHandle(const CanvasElement& element, QPointF point, const Elements& elements, double zoom);
    static std::optional<CanvasElement> selectedElement(const ViewerState& state);
    static QRectF computeResizedRect(QPointF delta, QSizeF canvasSize, ViewerImageResizeHandle handle,
                                     const QRectF& start);

    // Shared by both handle tests; it works on any rectangle and returns none when the point is in
    // no zone.
    static ViewerImageResizeHandle handleAt(const QRectF& rect, QPointF point);
};

}  // namespace zentrova
