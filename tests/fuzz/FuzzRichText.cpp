// A rich-text panel's Delta text, as a sidecar brings it: read into the editor's document and
// written back, restyled for another zoom, and painted by the panel painter at two zooms.
#include "FuzzSupport.h"

#include "features/viewer/domain/FrameState.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerRichTextCodec.h"
#include "features/viewer/presentation/ViewerRichTextPanelDocuments.h"

#include <QPainter>
#include <QTextDocument>

using namespace zentrova;
using Codec = ViewerRichTextCodec;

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

    // Read and written back once, the Delta is the editor's own: reading and writing it again
    // changes nothing, and its text stays the same.
    const QString normalized = Codec::normalizeDelta(panel.richTextDelta, panel.text);
    const auto first = Codec::documentFromDeltaJson(normalized, Codec::baseOf(panel, 1.0));
    const QString written = Codec::deltaJsonFromDocument(*first);
    const auto second = Codec::documentFromDeltaJson(written, Codec::baseOf(panel, 1.0));
    const QString rewritten = Codec::deltaJsonFromDocument(*second);
    using Json = nlohmann::json;
    if (Json::parse(written.toStdString(), nullptr, false) != Json::parse(rewritten.toStdString(), nullptr, false)) {
        fuzz::fail("a written Delta reads back as another");
    }
    if (Codec::plainTextFromDocument(*first) != Codec::plainTextFromDocument(*second)) {
        fuzz::fail("a written Delta reads back with another text");
    }
    // A new zoom restyles the document; what it encodes stays.
    Codec::restyle(*second, Codec::baseOf(panel, 0.5));
    if (Codec::deltaJsonFromDocument(*second) != rewritten) fuzz::fail("restyling changed the Delta");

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
