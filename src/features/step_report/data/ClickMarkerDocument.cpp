#include "features/step_report/data/ClickMarkerDocument.h"

#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"

#include <QFileInfo>
#include <QUuid>

namespace zentrova {

FramePtr ClickMarkerDocument::withMarker(const FramePtr& frame, QPoint pixel, int number) {
    const auto& elements = frame->elements();
    const ImageFrameComponent* image = nullptr;
    for (const auto& element : elements) {
        if ((image = std::get_if<ImageFrameComponent>(&element))) break;
    }
    if (!image || !image->image || image->image->isNull()) return frame;
    // The centre of the clicked pixel, where the image is drawn at zoom 1, then in the
    // image's content space: the marker keeps to that pixel however the image is moved.
    const QRectF drawn = ViewerCompositionHelper::imageDrawRect(*image, &elements, 1);
    const QSizeF bitmap = QSizeF(image->image->size());
    const QPointF canvas(drawn.left() + (pixel.x() + 0.5) * drawn.width() / bitmap.width(),
                         drawn.top() + (pixel.y() + 0.5) * drawn.height() / bitmap.height());

    AnnotationElement marker;
    marker.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    marker.type = AnnotationType::stepMarker;
    marker.text = QString::number(number);
    marker.textSize = 20;  // the editor's own defaults for a new mark
    marker.strokeWidth = 4;
    marker.attachedImageId = image->id;
    marker.coordinateSpace = AnnotationCoordinateSpace::imageContent;
    marker.position = ViewerCompositionHelper::canvasPointToImageContent(*image, canvas, &elements, 1);
    marker.zIndex = nextZ(elements);
    std::vector<CanvasElement> next = elements;
    next.push_back(marker);
    return frame->copyWith(std::nullopt, normalizeZ(next));
}

bool ClickMarkerDocument::write(ViewerDocumentPersistenceService& persistence, const QString& imagePath, QPoint pixel,
                                int number, const ViewerImageFrameDefaults& defaults) {
    if (QFileInfo::exists(ViewerDocumentPersistenceService::sidecarPathForImage(imagePath))) return false;
    const FramePtr frame = persistence.defaultFrameNow(imagePath, defaults);
    const ImageFrameComponent* image = nullptr;
    for (const auto& element : frame->elements()) {
        if ((image = std::get_if<ImageFrameComponent>(&element))) break;
    }
    if (!image || !image->image) return false;
    const QSize size = image->image->size();
    if (pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= size.width() || pixel.y() >= size.height()) return false;
    // Never over a document the editor wrote meanwhile: that one is the user's.
    return ViewerDocumentPersistenceService::saveEditableFrameNow(*withMarker(frame, pixel, number), imagePath, 1.0,
                                                                  false);
}

}  // namespace zentrova
