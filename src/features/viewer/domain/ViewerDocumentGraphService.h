#pragma once

#include "features/viewer/domain/ViewerDocument.h"

#include <QPointF>
#include <QRectF>
#include <QSet>

namespace zentrova {

// Stacking order, nesting and attachment of a frame's elements, and the questions asked
// of them: what is under the pointer, what is nested below an image, what an export covers.
class ViewerDocumentGraphService {
public:
    static ViewerDocument build(const FramePtr& frame);
    // The front-most element under a display point: annotations with an 8-unit margin.
    static std::optional<CanvasElement> hitTest(const ViewerDocument& document, QPointF point, double s);
    static std::optional<ImageFrameComponent> topImageAtPoint(const ViewerDocument& document, QPointF point,
                                                              double s);
    static QSet<QString> descendantImageIds(const ViewerDocument& document, const QString& id);
    // Stored coordinates at zoom 1; not limited to the canvas.
    static QRectF resolveExportRect(const ViewerDocument& document, const std::optional<QString>& focusImageId);

    // Left and top edges inside, right and bottom outside.
    static bool containsHalfOpen(const QRectF& rect, QPointF point);
};

// Where a newly added image goes.
struct ViewerImageInsertionPlan {
    std::optional<QString> parentImageId;
    QRectF bounds;
    QSizeF frameSize;
    QPointF position;
    bool operator==(const ViewerImageInsertionPlan&) const = default;
};

class ViewerImageInsertionService {
public:
    static constexpr double kFractionInsideImage = 0.72;
    static constexpr double kFractionOnWorkspace = 0.55;

    static ViewerImageInsertionPlan plan(std::optional<QPointF> dropPoint, const FramePtr& frame, QSizeF imageSize,
                                         const std::optional<QString>& selectedElementId, double s);

private:
    static std::optional<ImageFrameComponent> _resolveTargetImage(const ViewerDocument& document,
                                                                  std::optional<QPointF> dropPoint,
                                                                  const std::optional<QString>& selectedElementId,
                                                                  double s);
    static int _imageSiblingCount(const ViewerDocument& document, const std::optional<ImageFrameComponent>& target);
};

}  // namespace zentrova
