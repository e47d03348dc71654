#include "features/floating_button/presentation/VirtualDesktopOverlayMetrics.h"

namespace zentrova {

QRectF VirtualDesktopOverlayMetrics::selectionToPhysicalRect(const QRectF& r) const {
    const double k = devicePixelRatio;
    const QRectF ordered = r.normalized();
    return {physicalBounds.left() + ordered.left() * k, physicalBounds.top() + ordered.top() * k,
            ordered.width() * k, ordered.height() * k};
}

VirtualDesktopOverlayMetrics buildVirtualDesktopOverlayMetrics(const QRectF& physicalBounds, double ratio) {
    if (!(ratio > 0)) ratio = 1;
    return {QRectF(physicalBounds.left() / ratio, physicalBounds.top() / ratio, physicalBounds.width() / ratio,
                   physicalBounds.height() / ratio),
            physicalBounds, ratio};
}

}  // namespace zentrova
