/*
 * Implements the image frame's copy helpers and the geometry of its content viewport in logical
 * canvas units. A frame's rectangle is its position and transform size. The viewport is that
 * rectangle shrunk by the clamped padding. The content offset is confined so the content and
 * viewport relate as the header describes. Padding, viewport and offset depend on each other in
 * that order.
 */
#include "features/viewer/domain/ImageFrameComponent.h"

#include "features/viewer/domain/FrameGeometry.h"

namespace zentrova {

ImageFrameStyle ImageFrameStyle::copyWith(const Changes& c) const {
    ImageFrameStyle next = *this;
    if (c.backgroundColor) next.backgroundColor = *c.backgroundColor;
    if (c.backgroundOpacity) next.backgroundOpacity = *c.backgroundOpacity;
    if (c.borderColor) next.borderColor = *c.borderColor;
    if (c.borderWidth) next.borderWidth = *c.borderWidth;
    if (c.padding) next.padding = *c.padding;
    return next;
}

ImageFrameTransform ImageFrameTransform::copyWith(const Changes& c) const {
    ImageFrameTransform next = *this;
    if (c.position) next.position = *c.position;
    if (c.size) next.size = *c.size;
    if (c.contentOffset) next.contentOffset = *c.contentOffset;
    return next;
}

ImageFrameComponent ImageFrameComponent::copyWith(const Changes& c) const {
    ImageFrameComponent next = *this;
    if (c.path) next.path = *c.path;
    if (c.style) next.style = *c.style;
    if (c.transform) {
        next.transform = *c.transform;
        // The component's own position mirrors the transform's, so a new transform updates both.
        next.position = c.transform->position;
    }
    if (c.zIndex) next.zIndex = *c.zIndex;
    return next;
}

double ImageFrameComponent::clampedPadding() const {
    // Example: a 50 by 30 frame gives a limit of 14. A frame two units or less on a side gives 0,
    // so no padding is used.
    const double limit = std::max(0.0, std::min(transform.size.width(), transform.size.height()) / 2 - 1);
    return clampRange(style.padding, 0, limit);
}

QRectF ImageFrameComponent::contentViewportRect() const {
    const double p = clampedPadding();
    // Uses the component's logical position and size; scaled display rects are derived from the
    // frame's rect in the composition helper.
    return {position.x() + p, position.y() + p, std::max(1.0, transform.size.width() - 2 * p),
            std::max(1.0, transform.size.height() - 2 * p)};
}

QPointF ImageFrameComponent::clampContentOffset(QPointF offset) const {
    const QRectF viewport = contentViewportRect();
    // Negative when the content is wider than the viewport. Example: a viewport 200 wide and
    // content 500 wide give -300, so x is held in [-300, 0]; content 150 wide gives 50 and x in
    // [0, 50].
    const double a = viewport.width() - contentSize.width();
    const double b = viewport.height() - contentSize.height();
    return {std::clamp(offset.x(), std::min(a, 0.0), std::max(a, 0.0)),
            std::clamp(offset.y(), std::min(b, 0.0), std::max(b, 0.0))};
}

std::optional<QString> ImageFrameComponent::parentId() const {
    if (!parentImageId) return std::nullopt;
    const QString trimmed = parentImageId->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

}  // namespace zentrova
