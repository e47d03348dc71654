/*
 * Static sizing rules for the canvas: the fit zoom scales the image into the viewport less a
 * margin, the max zoom is the scale at which the image fills the canvas, and both stay within
 * kMinZoom and kMaxZoom.
 */
#include "features/viewer/presentation/page/ViewerViewportTransformService.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace zentrova {

double ViewerViewportTransformService::resolveFitZoom(QSizeF content, QSizeF viewport, double maxZoom) {
    // maxZoom never goes below the minimum (it is clamped the same way), but std::clamp
    // must not see an empty range.
    const double upper = std::max(kMinZoom, maxZoom);
    if (viewport.width() == 0 && viewport.height() == 0) return std::clamp(1.0, kMinZoom, upper);
    const double width = std::max(viewport.width() - kFitMargin, 1.0);
    const double height = std::max(viewport.height() - kFitMargin, 1.0);
    // Smaller side ratio wins: content 1000x500 in a 548x348 viewport gives min(500/1000, 300/500)
    // = 0.5.
    const double z = std::min(width / content.width(), height / content.height());
    if (std::isnan(z)) return std::clamp(1.0, kMinZoom, upper);  // an image with no size
    return std::clamp(z, kMinZoom, upper);
}

double ViewerViewportTransformService::resolveMaxZoom(QSizeF canvas, QSizeF content) {
    const double r = std::min(canvas.width() / content.width(), canvas.height() / content.height());
    // A zero-sized image gives infinity, or NaN if the canvas is zero too; both fall back to
    // kMaxZoom.
    if (!std::isfinite(r)) return kMaxZoom;
    return std::clamp(r, kMinZoom, kMaxZoom);
}

QSizeF ViewerCanvasResizePolicy::expectedCanvasSize(QSizeF viewport) {
    // A 200x150 viewport yields a 320x220 canvas.
    return {std::clamp(viewport.width(), 320.0, 12000.0), std::clamp(viewport.height(), 220.0, 12000.0)};
}

bool ViewerCanvasResizePolicy::isCanvasAligned(QSizeF canvas, QSizeF viewport) {
    const QSizeF expected = expectedCanvasSize(viewport);
    // Half a pixel of tolerance so fractional layout sizes still count as aligned.
    return std::abs(expected.width() - canvas.width()) < 0.5 && std::abs(expected.height() - canvas.height()) < 0.5;
}

QRectF ViewerWorkspaceLayout::resolve(QSizeF canvasSize) { return {QPointF(0, 0), canvasSize}; }

}  // namespace zentrova
