#pragma once

#include "features/viewer/domain/FrameState.h"

#include <QByteArray>
#include <QRectF>

namespace zentrova {

// Renders a frame for export: the area `rect` (canvas units) at twice the canvas
// resolution, encoded as PNG. The frame is only read, so this may run on any thread.
class ViewerCompositionRenderer {
public:
    static constexpr double kScale = 2.0;

    // Whole output pixels, each side at least 1.
    static QSize outputSize(const QRectF& rect);
    // Empty when nothing could be encoded.
    static QByteArray renderPng(const FramePtr& frame, const QRectF& rect);
};

}  // namespace zentrova
