#pragma once

// A sidecar or a recovery draft as the editor meets it: the text lies in its place beside a
// capture, the editor opens the capture, and what loaded is then painted at two zooms,
// hit-tested where its elements are, exported, and saved and read back.
//
// The input may write "$DIR" for the capture's folder, so that stored image paths can name
// the two pictures there (a.png, the capture, and b.png) whatever folder a run uses.

#include "FuzzSupport.h"

#include "core/services/FileSystemService.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/domain/ViewerDocumentGraphService.h"
#include "features/viewer/presentation/ViewerCompositionRenderer.h"
#include "features/viewer/presentation/ViewerFrameRaster.h"
#include "support/Await.h"

#include <QDateTime>
#include <QFile>
#include <QPainter>

#include <cmath>

namespace zentrova::fuzz {

struct ViewerDocumentTarget {
    QString folder;
    QString capture;
    FileSystemService files;
    ViewerDocumentPersistenceService persistence{files};

    ViewerDocumentTarget() {
        folder = scratchPath(QStringLiteral("captures/x")).section(QLatin1Char('/'), 0, -2);
        capture = folder + QStringLiteral("/a.png");
        testPicture(16, 12).save(capture, "PNG");
        testPicture(8, 8).save(folder + QStringLiteral("/b.png"), "PNG");
    }
};

// Export and on-screen painting stay small: beyond this many output pixels the export is
// only measured, not rendered.
constexpr double kMaxExportPixels = 128.0 * 128.0;

inline void useLoadedFrame(ViewerDocumentTarget& target, const FramePtr& frame, double zoomFromFile) {
    if (!frame || frame->elements().empty()) fail("a load gave no frame");
    if (!(zoomFromFile >= ViewerDocumentPersistenceService::kMinZoom &&
          zoomFromFile <= ViewerDocumentPersistenceService::kMaxZoom)) {
        fail("a loaded zoom outside the editor's range");
    }
    const ViewerDocument document = ViewerDocumentGraphService::build(frame);
    const auto& elements = frame->elements();

    // Hit-testing where each element is, at the zooms a user works at.
    for (const double s : {2.0, 0.5}) {
        for (const auto& element : elements) {
            const QRectF b = ViewerCompositionHelper::elementBounds(element, elements, s);
            for (const QPointF p : {b.center(), b.topLeft(), b.bottomRight()}) {
                (void)ViewerDocumentGraphService::hitTest(document, p, s);
                (void)ViewerDocumentGraphService::topImageAtPoint(document, p, s);
            }
        }
        for (const auto& element : elements) {
            if (const auto* image = std::get_if<ImageFrameComponent>(&element)) {
                (void)ViewerDocumentGraphService::descendantImageIds(document, image->id);
                (void)ViewerImageInsertionService::plan(std::nullopt, frame, QSizeF(8, 8), image->id, s);
            }
        }
    }

    // Painted as the canvas does (a corner of it) and scaled into a small picture whole.
    (void)ViewerFrameRaster::render(frame, 2.0, std::nullopt, QSize(48, 32), 1, 1);
    const QRectF all = ViewerDocumentGraphService::resolveExportRect(document, std::nullopt);
    for (const double zoom : {2.0, 0.5}) {
        QImage picture(96, 96, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        const double side = std::max(all.width(), all.height()) * zoom;
        if (std::isfinite(side) && side > 0) painter.scale(96 / side, 96 / side);
        painter.translate(-all.topLeft() * zoom);
        ViewerCompositionHelper::paintFrame(painter, frame, zoom, false);
    }

    // Exported as "Guardar final" does, when the picture is small enough to be quick.
    const auto resolution = ViewerCompositionRenderer::resolutionFor(frame);
    std::optional<QString> focus;
    for (const auto& element : elements) {
        if (const auto* image = std::get_if<ImageFrameComponent>(&element); image && !image->parentImageId) {
            focus = image->id;
            break;
        }
    }
    const QRectF r = ViewerDocumentGraphService::resolveExportRect(document, focus);
    if (const auto size = ViewerCompositionRenderer::outputSize(r, resolution.scale);
        size && double(size->width()) * size->height() <= kMaxExportPixels) {
        const QByteArray png = ViewerCompositionRenderer::renderPng(frame, r, resolution.scale);
        if (png.isEmpty()) fail("an export within the limits gave no picture");
        if (QImage::fromData(png).size() != *size) fail("an export of another size than measured");
    }

    // What the editor saves from what it loaded reads back as the same document.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    const auto saved = ViewerDocumentPersistenceService::documentJson("viewer_editable_document", *frame,
                                                                      target.capture, zoomFromFile, when);
    const auto reread = target.persistence.parseFrameFromJson(
        ViewerDocumentPersistenceService::ReadJson::parse(saved.dump()), {}, target.capture);
    if (!reread) fail("a saved document reads back as nothing");
    const auto again = ViewerDocumentPersistenceService::documentJson("viewer_editable_document", **reread,
                                                                      target.capture, zoomFromFile, when);
    if (saved != again) fail("a saved document reads back different");
}

// `asDraft`: the input is the recovery draft (no sidecar); otherwise the sidecar (no draft).
inline void runViewerDocument(const std::uint8_t* data, std::size_t size, bool asDraft) {
    static ViewerDocumentTarget target;
    QByteArray text = bytesOf(data, size);
    text.replace("$DIR", QFile::encodeName(target.folder));
    const QString sidecar = ViewerDocumentPersistenceService::sidecarPathForImage(target.capture);
    const QString draft = ViewerDocumentPersistenceService::recoveryDraftPathForImage(target.capture);
    QDir().mkpath(QFileInfo(draft).absolutePath());
    QFile::remove(asDraft ? sidecar : draft);
    writeFile(asDraft ? draft : sidecar, text);

    ViewerDocumentLoadResult loaded;
    try {
        loaded = test::await(target.persistence.loadFrameResultForImage({}, target.capture));
    } catch (const std::exception&) {
        fail("opening a capture threw although the capture itself is sound");
    }
    useLoadedFrame(target, loaded.frame, loaded.canvasZoom);
}

}  // namespace zentrova::fuzz
