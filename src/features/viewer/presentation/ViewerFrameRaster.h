#pragma once

#include "features/viewer/domain/FrameState.h"

#include <QImage>

#include <optional>

namespace zentrova {

// The frame as the canvas shows it, rendered into an image by the worker threads: each
// takes a horizontal band. Rendering off the calling thread also keeps the raster engine
// from handing every large fill to other threads and waiting for them, which costs more
// than the fill itself where waking a thread is slow (virtual machines).
class ViewerFrameRaster {
public:
    // `size` in canvas units; the image has `pixelRatio` pixels per unit. `bands` 0 takes
    // one per processor (at most 4).
    static QImage render(const FramePtr& frame, double zoom, const std::optional<QString>& hiddenElementId,
                         QSize size, qreal pixelRatio = 1, int bands = 0);
};

}  // namespace zentrova
