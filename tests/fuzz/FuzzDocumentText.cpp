// The text of a sidecar or a recovery draft (both are read by the same parser), straight into
// the parser with no file and no event loop, so that a long run reaches millions of inputs.
// What loaded is hit-tested and written back; FuzzSidecar and FuzzDraft go on to paint and
// export it through the editor's own load.
#include "FuzzSupport.h"

#include "core/services/FileSystemService.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/domain/ViewerDocumentGraphService.h"

#include <QDateTime>

using namespace zentrova;
using Persistence = ViewerDocumentPersistenceService;

namespace {

struct Target {
    QString folder = fuzz::scratchPath(QStringLiteral("captures/x")).section(QLatin1Char('/'), 0, -2);
    QString capture = folder + QStringLiteral("/a.png");
    FileSystemService files;
    Persistence persistence{files};

    Target() {
        fuzz::testPicture(16, 12).save(capture, "PNG");
        fuzz::testPicture(8, 8).save(folder + QStringLiteral("/b.png"), "PNG");
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Target target;
    QByteArray text = fuzz::bytesOf(data, size);
    text.replace("$DIR", QFile::encodeName(target.folder));
    const auto json = Persistence::ReadJson::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return 0;

    std::optional<FramePtr> frame;
    try {
        frame = target.persistence.parseFrameFromJson(json, {}, target.capture);
    } catch (const std::exception&) {
        return 0;  // the load reads such a document as none and opens the capture alone
    }
    if (!frame || (*frame)->elements().empty()) return 0;

    const auto& elements = (*frame)->elements();
    const ViewerDocument document = ViewerDocumentGraphService::build(*frame);
    for (const double zoom : {2.0, 0.5}) {
        for (const auto& element : elements) {
            const QRectF b = ViewerCompositionHelper::elementBounds(element, elements, zoom);
            (void)ViewerDocumentGraphService::hitTest(document, b.center(), zoom);
        }
    }
    (void)ViewerDocumentGraphService::resolveExportRect(document, std::nullopt);

    const QDateTime when = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    const auto saved = Persistence::documentJson("viewer_editable_document", **frame, target.capture, 1.0, when);
    const auto reread =
        target.persistence.parseFrameFromJson(Persistence::ReadJson::parse(saved.dump()), {}, target.capture);
    if (!reread) fuzz::fail("a saved document reads back as nothing");
    if (Persistence::documentJson("viewer_editable_document", **reread, target.capture, 1.0, when) != saved) {
        fuzz::fail("a saved document reads back different");
    }
    return 0;
}
