#pragma once

#include "features/viewer/domain/FrameState.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <optional>

namespace zentrova {

// Renders a frame for export: the area `rect` (canvas units) at `scale` pixels per unit,
// encoded as PNG. The frame is only read, so this may run on any thread.
class ViewerCompositionRenderer {
public:
    // A composition without a picture: twice the canvas resolution.
    static constexpr double kDefaultScale = 2.0;
    // The largest output: 32767 pixels a side (the raster painter's coordinate limit; a tall
    // full-page capture is that long) and 2^26 pixels in all (256 MB of pixels,
    // the size Qt itself refuses to decode beyond).
    static constexpr int kMaxSide = 32767;
    static constexpr double kMaxPixels = 67108864.0;

    // Where the composition's pixels come from: `scale` output pixels per canvas unit, and
    // `anchor` (canvas units), which must fall on a pixel corner.
    struct Resolution {
        double scale = kDefaultScale;
        QPointF anchor;
        bool operator==(const Resolution&) const = default;
    };
    // The document's own capture written pixel for pixel: the scale of its pixels to its
    // content's width, anchored at the content's top-left corner.
    static Resolution resolutionFor(const FramePtr& frame);

    // Whole output pixels, each side at least 1; none when beyond the limits above.
    static std::optional<QSize> outputSize(const QRectF& rect, double scale);
    // Empty when nothing could be rendered or encoded.
    static QByteArray renderPng(const FramePtr& frame, const QRectF& rect, double scale);
};

}  // namespace zentrova
