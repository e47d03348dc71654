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
    // The toolkit keeps each display's top-left corner at its physical position and counts
    // logical units from there: the desktop's corner is the same point in both, and only
    // the extent shrinks by the ratio.
    return {QRectF(physicalBounds.topLeft(), physicalBounds.size() / ratio), physicalBounds, ratio};
}

}  // namespace zentrova
