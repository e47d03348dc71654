#pragma once

#include <QRectF>
#include <QSizeF>

namespace zentrova {

// Zoom limits of the editor's canvas: how far it may zoom for a given image and the zoom
// that fits the image into the visible area.
class ViewerViewportTransformService {
public:
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 3.0;
    // The margin kept around a fitted image, split over both sides.
    static constexpr double kFitMargin = 48;

    static double resolveFitZoom(QSizeF content, QSizeF viewport, double maxZoom);
    static double resolveMaxZoom(QSizeF canvas, QSizeF content);
};

// The canvas follows the visible area, within the sizes the editor supports.
class ViewerCanvasResizePolicy {
public:
    static QSizeF expectedCanvasSize(QSizeF viewport);
    static bool isCanvasAligned(QSizeF canvas, QSizeF viewport);
};

// The workspace is the whole canvas.
class ViewerWorkspaceLayout {
public:
    static QRectF resolve(QSizeF canvasSize);
};

}  // namespace zentrova
