/*
 * Answers the canvas's pointer questions: which element, which image and which resize handle lie
 * under a point, and how a handle drag reshapes a rectangle. Each frame query rebuilds the
 * document graph from the frame and leaves the hit itself to ViewerDocumentGraphService, while
 * frame and selection rectangles come from ViewerCompositionHelper at the given zoom. Handle
 * detection happens only in handleAt, against whichever rectangle applies. computeResizedRect is
 * plain arithmetic on a start rectangle and the pointer's offset, so a drag can be recomputed from
 * its start on every move.
 */
#include "features/viewer/presentation/canvas/ViewerCanvasInteractionService.h"

#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/domain/ViewerDocumentGraphService.h"

#include <algorithm>
#include <cmath>

namespace zentrova {

using Handle = ViewerImageResizeHandle;

QRectF ViewerCanvasInteractionService::selectionBounds(const CanvasElement& element, const Elements& elements,
                                                       double zoom) {
    // The selection box stands 4 units outside the element's bounds on every side, and non-image
    // handles are tested against this padded box.
    return ViewerCompositionHelper::elementBounds(element, elements, zoom).adjusted(-4, -4, 4, 4);
}

std::optional<CanvasElement> ViewerCanvasInteractionService::hitTest(const FramePtr& frame, QPointF point,
                                                                     double zoom) {
    // The graph is built afresh on every call; nothing is kept between calls.
    return ViewerDocumentGraphService::hitTest(ViewerDocumentGraphService::build(frame), point, zoom);
}

std::optional<ImageFrameComponent> ViewerCanvasInteractionService::hitTopImageFrame(const FramePtr& frame,
                                                                                    QPointF point, double zoom) {
    return ViewerDocumentGraphService::topImageAtPoint(ViewerDocumentGraphService::build(frame), point, zoom);
}

std::optional<ViewerImageResizeHit> ViewerCanvasInteractionService::hitTopImageResizeHandle(const FramePtr& frame,
                                                                                           QPointF point,
                                                                                           double zoom) {
    const ViewerDocument document = ViewerDocumentGraphService::build(frame);
    // Front to back, so where images overlap, the handle of the one drawn on top wins.
    for (const auto& image : document.orderedImages(/*frontToBack=*/true)) {
        const Handle handle = hitTestFrameResizeHandles(image, frame->elements(), point, zoom);
        if (handle != Handle::none) return ViewerImageResizeHit{image, handle};
    }
    return std::nullopt;
}

bool ViewerCanvasInteractionService::isInsideImageFrame(const ImageFrameComponent& image, QPointF point,
                                                        const Elements& elements, double zoom) {
    // Uses the unpadded frame rectangle, the same one the image handles are tested against.
    return ViewerDocumentGraphService::containsHalfOpen(
        ViewerCompositionHelper::imageFrameRect(image, &elements, zoom), point);
}

Handle ViewerCanvasInteractionService::hitTestFrameResizeHandles(const ImageFrameComponent& image,
                                                                 const Elements& elements, QPointF point,
                                                                 double zoom) {
    return handleAt(ViewerCompositionHelper::imageFrameRect(image, &elements, zoom), point);
}

Handle ViewerCanvasInteractionService::hitTestElementResizeHandle(const CanvasElement& element,
                                                                  const Elements& elements, QPointF point,
                                                                  double zoom) {
    // Image frames use their frame rectangle with no padding; every other element uses the padded
    // selection box.
    if (const auto* image = std::get_if<ImageFrameComponent>(&element)) {
        return hitTestFrameResizeHandles(*image, elements, point, zoom);
    }
    return handleAt(selectionBounds(element, elements, zoom), point);
}

bool ViewerCanvasInteractionService::isOnResizeHandle(const CanvasElement& element, QPointF point,
                                                      const Elements& elements, double zoom) {
    return hitTestElementResizeHandle(element, elements, point, zoom) != Handle::none;
}

std::optional<CanvasElement> ViewerCanvasInteractionService::selectedElement(const ViewerState& state) {
    // Nothing when no id is selected, or when the selected id matches no element of the frame.
    if (!state.selectedElementId) return std::nullopt;
    for (const auto& element : state.frame->elements()) {
        if (elementId(element) == *state.selectedElementId) return element;
    }
    return std::nullopt;
}

// Example with rect (100,100)-(300,200): point (110,95) is within 22 of the left and top edges and
// about 11 from the top-left corner, so it gives topLeft. Point (200,90) is near only the top edge
// and lies inside the widened width, so it gives top.
Handle ViewerCanvasInteractionService::handleAt(const QRectF& r, QPointF p) {
    const double t = kHandleTolerance;
    const bool nearLeft = std::abs(p.x() - r.left()) <= t;
    const bool nearRight = std::abs(p.x() - r.right()) <= t;
    const bool nearTop = std::abs(p.y() - r.top()) <= t;
    const bool nearBottom = std::abs(p.y() - r.bottom()) <= t;
    const auto closeTo = [&](QPointF corner) { return std::hypot(p.x() - corner.x(), p.y() - corner.y()) <= kCornerRadius; };
    // Corners are tried before edges, so a point near both edges of a corner takes the corner.
    if (nearLeft && nearTop && closeTo(r.topLeft())) return Handle::topLeft;
    if (nearRight && nearTop && closeTo(r.topRight())) return Handle::topRight;
    if (nearLeft && nearBottom && closeTo(r.bottomLeft())) return Handle::bottomLeft;
    if (nearRight && nearBottom && closeTo(r.bottomRight())) return Handle::bottomRight;
    const bool withinHeight = p.y() >= r.top() - t && p.y() <= r.bottom() + t;
    const bool withinWidth = p.x() >= r.left() - t && p.x() <= r.right() + t;
    // A point 22 in from both the left and top edges is about 31 from the corner, beyond the
    // radius, so it falls to the left edge, which is tested before top.
    if (nearLeft && withinHeight) return Handle::left;
    if (nearRight && withinHeight) return Handle::right;
    if (nearTop && withinWidth) return Handle::top;
    if (nearBottom && withinWidth) return Handle::bottom;
    return Handle::none;
}

QRectF ViewerCanvasInteractionService::computeResizedRect(QPointF delta, QSizeF canvasSize, Handle handle,
                                                          const QRectF& start) {
    // A none handle leaves the rectangle as it was.
    if (handle == Handle::none) return start;
    double left = start.left(), top = start.top(), right = start.right(), bottom = start.bottom();
    const bool onLeft = handle == Handle::left || handle == Handle::topLeft || handle == Handle::bottomLeft;
    const bool onRight = handle == Handle::right || handle == Handle::topRight || handle == Handle::bottomRight;
    const bool onTop = handle == Handle::top || handle == Handle::topLeft || handle == Handle::topRight;
    const bool onBottom = handle == Handle::bottom || handle == Handle::bottomLeft || handle == Handle::bottomRight;
    // Only the sides the handle owns move, and a corner handle moves two of them.
    if (onLeft) left += delta.x();
    if (onRight) right += delta.x();
    if (onTop) top += delta.y();
    if (onBottom) bottom += delta.y();
    const double m = kMinimumSide;
    // Too small: the dragged side gives way, the other one stays where it was.
    if (right - left < m) {
        if (onLeft) left = right - m;
        else right = left + m;
    }
    if (bottom - top < m) {
        if (onTop) top = bottom - m;
        else bottom = top + m;
    }
    const double width = canvasSize.width(), height = canvasSize.height();
    // The left and top edges are kept between 0 and the canvas size less 8. The right and bottom
    // edges are kept at least 8 past them and no further than the canvas edge. On a canvas
    // narrower than 8, the lower bound wins and the rectangle reaches past the edge.
    left = std::clamp(left, 0.0, std::max(0.0, width - m));
    top = std::clamp(top, 0.0, std::max(0.0, height - m));
    right = std::clamp(right, left + m, std::max(left + m, width));
    bottom = std::clamp(bottom, top + m, std::max(top + m, height));
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

}  // namespace zentrova
