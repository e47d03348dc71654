/*
 * Maps image frames and annotations between their stored logical coordinates and display
 * coordinates at an image zoom s, and bounds, clamps and resizes frames. A top-level frame keeps
 * its stored top-left and only its size is scaled. A nested frame is placed inside its parent's
 * scaled content viewport, so frame rect, viewport and draw rect recurse up the parent chain,
 * which layoutParent cuts off at a cycle. Frame- or content-space annotations are projected to
 * workspace through those rects before their bounds are measured. The ImageFrameComponentService
 * functions clamp size, position, padding and content offset to given bounds.
 */
#include "features/viewer/domain/ViewerCompositionHelper.h"

#include "features/viewer/domain/FrameGeometry.h"

#include <QSet>

#include <algorithm>

namespace zentrova {

// Every mapping below clamps s first, so a zero or negative zoom never divides or collapses a
// rect.
double ViewerCompositionHelper::clampZoom(double s) { return std::clamp(s, 0.1, 10.0); }

const ImageFrameComponent* ViewerCompositionHelper::findImage(const Elements& elements, const QString& id) {
    for (const auto& e : elements) {
        // The first image with a matching id wins; annotations are skipped.
        if (const auto* image = std::get_if<ImageFrameComponent>(&e); image && image->id == id) return image;
    }
    return nullptr;
}

const ImageFrameComponent* ViewerCompositionHelper::layoutParent(const ImageFrameComponent& image,
                                                                 const Elements* elements) {
    // No element list or no parent id means the frame is laid out as top-level.
    if (!elements || !image.parentImageId) return nullptr;
    const ImageFrameComponent* parent = findImage(*elements, *image.parentImageId);
    // A frame naming itself as parent, or a duplicate id standing for it, counts as top-level.
    if (!parent || parent == &image || parent->id == image.id) return nullptr;
    // Walk the chain above: coming back to this frame means a cycle, and a frame in a
    // cycle is laid out as top-level instead of recursing forever.
    QSet<QString> seen{image.id};
    for (const ImageFrameComponent* step = parent; step;) {
        // A loop that closes higher up without reaching this frame still returns the direct
        // parent; that parent's own lookup then cuts the loop.
        if (seen.contains(step->id)) return step->id == image.id ? nullptr : parent;
        seen.insert(step->id);
        // A missing ancestor ends the walk, and the chain found so far is accepted.
        step = step->parentImageId ? findImage(*elements, *step->parentImageId) : nullptr;
    }
    return parent;
}

QRectF ViewerCompositionHelper::imageFrameRect(const ImageFrameComponent& image, const Elements* elements, double s) {
    s = clampZoom(s);
    const QSizeF size = image.transform.size * s;
    // Nested case: keep the child's logical distance from the parent's logical viewport, scaled
    // from the parent's display viewport. Example: parent top-level at x 100, padding 10, s 2,
    // gives P.left 120 and V.left 110; a child at x 150 lands at 120 + 40 × 2 = 200.
    if (const ImageFrameComponent* parent = layoutParent(image, elements)) {
        const QRectF P = imageContentViewportRect(*parent, elements, s);
        const QRectF V = parent->contentViewportRect();
        return {P.left() + (image.position.x() - V.left()) * s, P.top() + (image.position.y() - V.top()) * s,
                size.width(), size.height()};
    }
    // The top-left is not scaled here: top-level frames sit at their stored canvas position at any
    // zoom.
    return {image.position, size};
}

QRectF ViewerCompositionHelper::imageContentViewportRect(const ImageFrameComponent& image, const Elements* elements,
                                                         double s) {
    s = clampZoom(s);
    const QRectF R = imageFrameRect(image, elements, s);
    // The padding scales with s, while the one-unit floor applies to the scaled size.
    const double p = image.clampedPadding() * s;
    return {R.left() + p, R.top() + p, std::max(1.0, R.width() - 2 * p), std::max(1.0, R.height() - 2 * p)};
}

QRectF ViewerCompositionHelper::imageDrawRect(const ImageFrameComponent& image, const Elements* elements, double s) {
    s = clampZoom(s);
    const QRectF V = imageContentViewportRect(image, elements, s);
    // The offset is clamped in logical units against the frame's unscaled viewport and only then
    // scaled.
    const QPointF o = image.clampContentOffset(image.transform.contentOffset);
    return {V.left() + o.x() * s, V.top() + o.y() * s, image.contentSize.width() * s,
            image.contentSize.height() * s};
}

// Frame space is relative to the content viewport's top-left; canvasPointToImageFrame below is its
// inverse.
QPointF ViewerCompositionHelper::imageFramePointToCanvas(const ImageFrameComponent& image, QPointF q,
                                                         const Elements* elements, double s) {
    s = clampZoom(s);
    return imageContentViewportRect(image, elements, s).topLeft() + q * s;
}

QPointF ViewerCompositionHelper::canvasPointToImageFrame(const ImageFrameComponent& image, QPointF d,
                                                         const Elements* elements, double s) {
    s = clampZoom(s);
    return (d - imageContentViewportRect(image, elements, s).topLeft()) / s;
}

// Content space is relative to the drawn content's top-left, so such points follow the content
// when its offset changes.
QPointF ViewerCompositionHelper::imageContentPointToCanvas(const ImageFrameComponent& image, QPointF q,
                                                           const Elements* elements, double s) {
    s = clampZoom(s);
    return imageDrawRect(image, elements, s).topLeft() + q * s;
}

QPointF ViewerCompositionHelper::canvasPointToImageContent(const ImageFrameComponent& image, QPointF d,
                                                           const Elements* elements, double s) {
    s = clampZoom(s);
    return (d - imageDrawRect(image, elements, s).topLeft()) / s;
}

// Inverse of the nested case of imageFrameRect. Example: with the numbers above, a display x of
// 200 gives 110 + (200 - 120) / 2 = 150.
QPointF ViewerCompositionHelper::logicalFrameTopLeftFromDisplayTopLeft(QPointF d, const Elements& elements,
                                                                       const std::optional<QString>& parentId,
                                                                       double s) {
    s = clampZoom(s);
    // No usable parent id, or a parent not found, leaves the point as it is, matching the unscaled
    // top-level placement.
    if (!parentId || parentId->trimmed().isEmpty()) return d;
    const ImageFrameComponent* parent = findImage(elements, parentId->trimmed());
    if (!parent) return d;
    const QRectF P = imageContentViewportRect(*parent, &elements, s);
    const QRectF V = parent->contentViewportRect();
    return V.topLeft() + (d - P.topLeft()) / s;
}

QRectF ViewerCompositionHelper::logicalFrameRectFromDisplayRect(const QRectF& r, const Elements& elements,
                                                                const std::optional<QString>& parentId, double s) {
    const double zoom = clampZoom(s);
    // Only the top-left depends on the parent; the size is just divided by the zoom.
    return {logicalFrameTopLeftFromDisplayTopLeft(r.topLeft(), elements, parentId, zoom), r.size() / zoom};
}

const ImageFrameComponent* ViewerCompositionHelper::findAttachedImage(const Elements& elements,
                                                                      const AnnotationElement& a) {
    const auto id = a.attachedId();
    return id ? findImage(elements, *id) : nullptr;
}

// The result has non-negative size whichever corner each point is.
QRectF ViewerCompositionHelper::normalizedRect(QPointF a, QPointF b) {
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QRectF ViewerCompositionHelper::pointsBounds(const std::vector<QPointF>& points) {
    // No points gives a null rectangle.
    if (points.empty()) return {};
    // Computed by hand: uniting zero-sized rectangles would ignore them all.
    double left = points.front().x(), right = left, top = points.front().y(), bottom = top;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

AnnotationElement ViewerCompositionHelper::projectAnnotation(const Elements& elements, const AnnotationElement& a,
                                                             double s) {
    s = clampZoom(s);
    using Space = AnnotationCoordinateSpace;
    // A workspace rich-text panel keeps its top-left, but its box is scaled by s around that
    // corner. Example: a 200 by 100 box at s 2 becomes 400 by 200.
    if (a.type == AnnotationType::richTextPanel && a.coordinateSpace == Space::workspace) {
        const QRectF box = a.endPosition ? normalizedRect(a.position, *a.endPosition)
                                         : QRectF(a.position, QSizeF(kDefaultPanelWidth, kDefaultPanelHeight));
        return a.copyWith({.endPosition = QPointF(box.left() + box.width() * s, box.top() + box.height() * s),
                           .position = box.topLeft()});
    }
    // Any other workspace annotation is already in display coordinates and is returned unchanged.
    if (a.coordinateSpace == Space::workspace) return a;
    const ImageFrameComponent* image = findAttachedImage(elements, a);
    // If the attached image is gone, the stored coordinates are kept and read as workspace ones.
    if (!image) return a.copyWith({.coordinateSpace = Space::workspace});
    const bool frameSpace = a.coordinateSpace == Space::imageFrame;
    const auto map = [&](QPointF q) {
        return frameSpace ? imageFramePointToCanvas(*image, q, &elements, s)
                          : imageContentPointToCanvas(*image, q, &elements, s);
    };
    std::vector<QPointF> points;
    points.reserve(a.points.size());
    for (const QPointF& p : a.points) points.push_back(map(p));
    // Every point, the position and the end position go through the same mapping. Example: a
    // frame-space point (10, 5) with the viewport at (120, 120) and s 2 becomes (140, 130).
    AnnotationElement projected = a.copyWith({.coordinateSpace = Space::workspace,
                                              .points = std::move(points),
                                              .position = map(a.position)});
    // Set after the copy, since copyWith only sets an end position that was given.
    if (a.endPosition) projected.endPosition = map(*a.endPosition);
    return projected;
}

QRectF ViewerCompositionHelper::richTextPanelRect(const AnnotationElement& a, const Elements* elements, double s) {
    // Without an element list the stored coordinates are used as they are, with no projection or
    // zoom.
    const AnnotationElement q = elements ? projectAnnotation(*elements, a, s) : a;
    if (q.endPosition) return normalizedRect(q.position, *q.endPosition);
    return {q.position, QSizeF(kDefaultPanelWidth, kDefaultPanelHeight)};
}

QStringList ViewerCompositionHelper::textLines(const QString& text, int maxLines) {
    QString plain = text;
    // A CR LF pair is replaced first so it counts as one break, not two.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar breaking : {QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)}) {
        plain.replace(breaking, QChar(u'\n'));
    }
    QStringList lines = plain.split(QChar(u'\n'));
    // The cap never goes below one line; an empty text still gives one empty line.
    if (lines.size() > maxLines) lines.erase(lines.begin() + std::max(maxLines, 1), lines.end());
    return lines;
}

QRectF ViewerCompositionHelper::annotationBounds(const AnnotationElement& a, const Elements* elements,
                                                 double imageZoom) {
    // Rich-text panels below pass the unprojected annotation, because richTextPanelRect projects
    // it itself.
    const AnnotationElement q = elements ? projectAnnotation(*elements, a, imageZoom) : a;
    // Stroke-based bounds get a margin of at least 6 units.
    const double g = std::max(q.strokeWidth, 6.0);
    const auto centredSquare = [&](double side) {
        return QRectF(q.position.x() - side / 2, q.position.y() - side / 2, side, side);
    };
    switch (q.type) {
    case AnnotationType::stepMarker: return centredSquare(40);
    case AnnotationType::text:
    case AnnotationType::commentBubble: {
        // As wide as the longest line, one line's height more for each further line.
        const bool text = q.type == AnnotationType::text;
        const QStringList lines = textLines(q.text, text ? kTextMaxLines : kBubbleMaxLines);
        qsizetype longest = 0;
        for (const QString& line : lines) longest = std::max(longest, line.size());
        const double f = std::max(q.textSize, 12.0);
        // Width is estimated from characters: a 6-character line at size 20 gives 6 × 20 × 0.58 =
        // 69.6, with 40 as the floor.
        const double w = std::max(static_cast<double>(longest) * f * 0.58, 40.0);
        // One line is 1.55 sizes tall, and each further line adds kTextLineStep sizes.
        const double h = f * 1.55 + static_cast<double>(lines.size() - 1) * f * kTextLineStep;
        const double grow = text ? 4 : 8;
        return QRectF(q.position, QSizeF(w, h)).adjusted(-grow, -grow, grow, grow);
    }
    case AnnotationType::richTextPanel: return richTextPanelRect(a, elements, imageZoom).adjusted(-4, -4, 4, 4);
    default: break;
    }
    // A pencil stroke with points is bounded by its points; without points it falls through to the
    // cases below.
    if (q.type == AnnotationType::pencil && !q.points.empty()) return pointsBounds(q.points).adjusted(-g, -g, g, g);
    if (q.endPosition) return normalizedRect(q.position, *q.endPosition).adjusted(-g, -g, g, g);
    // With no end position, the shape is a 36-unit square centred on its position.
    return centredSquare(36);
}

// Images and annotations are both measured in display coordinates at zoom s.
QRectF ViewerCompositionHelper::elementBounds(const CanvasElement& element, const Elements& elements, double s) {
    if (const auto* image = std::get_if<ImageFrameComponent>(&element)) return imageFrameRect(*image, &elements, s);
    if (const auto* annotation = std::get_if<AnnotationElement>(&element)) {
        return annotationBounds(*annotation, &elements, s);
    }
    return {};
}

QSizeF ImageFrameComponentService::clampSizeToFrame(const QRectF& bounds, QSizeF size, double s) {
    // A non-positive scale is treated as 1.
    if (s <= 0) s = 1;
    // The largest side is bounds divided by s, so the scaled frame fits. When bounds are smaller
    // than kMinimumFrameSide, clampRange lets the bound win.
    return {clampRange(size.width(), kMinimumFrameSide, bounds.width() / s),
            clampRange(size.height(), kMinimumFrameSide, bounds.height() / s)};
}

QPointF ImageFrameComponentService::clampPositionToFrame(const QRectF& bounds, QPointF position, QSizeF size,
                                                         double s) {
    // The upper limit is never below the left or top edge, so std::clamp stays defined. A frame
    // larger than the bounds is pinned to their left or top.
    return {std::clamp(position.x(), bounds.left(), std::max(bounds.left(), bounds.right() - size.width() * s)),
            std::clamp(position.y(), bounds.top(), std::max(bounds.top(), bounds.bottom() - size.height() * s))};
}

double ImageFrameComponentService::clampPaddingToFrame(QSizeF frameSize, double padding) {
    // Same limit as clampedPadding, computed for a size the frame does not have yet.
    return clampRange(padding, 0, std::max(0.0, std::min(frameSize.width(), frameSize.height()) / 2 - 1));
}

QSizeF ImageFrameComponentService::fitImageInsideFrame(QSizeF imageSize, QSizeF frameSize, double fraction) {
    const double f = std::clamp(fraction, 0.1, 1.0);
    // A zero or negative image size is returned unchanged, which avoids dividing by it.
    if (imageSize.width() <= 0 || imageSize.height() <= 0) return imageSize;
    // The 1.0 term means the image is only ever shrunk. Example: 2000 by 1000 in 1500 by 900 at
    // 0.8 gives min(0.6, 0.72, 1) = 0.6, so 1200 by 600.
    const double k = std::min({frameSize.width() * f / imageSize.width(), frameSize.height() * f / imageSize.height(),
                               1.0});
    return imageSize * k;
}

ImageFrameComponent ImageFrameComponentService::move(const ImageFrameComponent& image, const QRectF& bounds,
                                                     QPointF position, double s) {
    // Only the frame moves; the content offset is kept, so the content moves with the frame.
    const QPointF clamped = clampPositionToFrame(bounds, position, image.transform.size, s);
    return image.copyWith({.transform = image.transform.copyWith({.position = clamped})});
}

ImageFrameComponent ImageFrameComponentService::resize(const ImageFrameComponent& image, const QRectF& bounds,
                                                       QPointF position, QSizeF size, double s) {
    // The size is clamped first, so the position is clamped against the size actually used.
    const QSizeF newSize = clampSizeToFrame(bounds, size, s);
    const QPointF newPosition = clampPositionToFrame(bounds, position, newSize, s);
    const QPointF delta = newPosition - image.position;
    const double oldPadding = image.clampedPadding();
    // The stored padding is itself clamped to the new size, so a frame made smaller can lose
    // padding.
    const double newPadding = clampPaddingToFrame(newSize, image.style.padding);
    // The content's top-left sits at position + padding + offset: keep it where it was.
    const QPointF wanted = image.transform.contentOffset - delta - QPointF(newPadding - oldPadding, newPadding - oldPadding);
    // Example: moving the frame from x 100 to 80 with unchanged padding and offset 0 gives a
    // wanted offset of 20, so the content stays at canvas x 100 before clamping.
    ImageFrameComponent resized = image.copyWith(
        {.style = image.style.copyWith({.padding = newPadding}),
         .transform = image.transform.copyWith({.position = newPosition, .size = newSize})});
    // The clamp uses the resized frame's viewport, since the allowed offset range depends on it.
    resized.transform.contentOffset = resized.clampContentOffset(wanted);
    return resized;
}

ImageFrameComponent ImageFrameComponentService::moveContent(const ImageFrameComponent& image, QPointF offset) {
    return image.copyWith({.transform = image.transform.copyWith({.contentOffset = image.clampContentOffset(offset)})});
}

ImageFrameComponent ImageFrameComponentService::constrainToCanvas(const ImageFrameComponent& image,
                                                                  const QRectF& bounds, double displayScale) {
    // Resizing to its own position and size reapplies every bound, and the content offset is then
    // clamped once more.
    const ImageFrameComponent resized = resize(image, bounds, image.position, image.transform.size, displayScale);
    return moveContent(resized, resized.transform.contentOffset);
}

}  // namespace zentrova
