// A rich-text panel's Delta text, as a sidecar brings it: read into the editor's document and
// written back, restyled for another zoom, and painted by the panel painter at two zooms.
#include "FuzzRichTextRoundTrip.h"

#include "features/viewer/domain/FrameState.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerRichTextPanelDocuments.h"

#include <QPainter>

using namespace zentrova;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString delta = QString::fromUtf8(fuzz::bytesOf(data, size));

    AnnotationElement panel;
    panel.id = QStringLiteral("panel");
    panel.type = AnnotationType::richTextPanel;
    panel.position = QPointF(10, 10);
    panel.endPosition = QPointF(190, 130);
    panel.text = QStringLiteral("Texto");
    panel.textSize = 18;
    panel.fontFamily = QStringLiteral("DejaVu Sans");
    panel.richTextDelta = delta;

    fuzz::checkDeltaRoundTrip(panel);

    // Painted as the canvas and an export paint it.
    const FramePtr frame = FrameState::create(QSizeF(200, 140), {panel}, 0xFF111111);
    for (const double zoom : {2.0, 0.5}) {
        (void)ViewerRichTextPanelDocuments::ofThisThread().of(panel, zoom, 180 * zoom);
        QImage picture(int(200 * zoom), int(140 * zoom), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        ViewerCompositionHelper::paintFrame(painter, frame, zoom, zoom < 1);
    }
    return 0;
}
