#pragma once

#include "features/viewer/domain/FrameState.h"

#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace zentrova {

class FileSystemService;

struct ViewerDocumentLoadResult {
    FramePtr frame;
    bool recovered = false;  // the frame came from a recovery draft
    double canvasZoom = 1.0;
};

struct ViewerDocumentSavePlan {
    FramePtr frame;                       // the frame whose sidecar follows a single-image save
    std::optional<QString> focusImageId;  // the only top-level image
    bool isComposed = false;              // more than one top-level image
    QString outputPathWithoutExtension;
};

// The editable document beside each image (the sidecar), the recovery drafts written while
// editing, their format, reading with defaults and legacy migration, the default document
// of an image, and where a final image goes. Documents are replaced atomically, so a
// crash while saving leaves the previous document or the new one.
class ViewerDocumentPersistenceService {
public:
    using Json = nlohmann::ordered_json;  // written: key order is part of the format
    using ReadJson = nlohmann::json;
    static constexpr int kFormatVersion = 6;
    static constexpr double kWorkspaceWidth = 1500;
    static constexpr double kWorkspaceHeight = 900;
    static constexpr std::uint32_t kDefaultBackground = 0xFF111111;
    // Bounds of what a document may hold. The editor never comes near them (its canvas is
    // at most 12000 units, shown at 0.1 to 3 times); a value beyond one did not come from it,
    // and the document is read as malformed. Stroke widths and text sizes beyond theirs are
    // clamped, which keeps the marks.
    static constexpr double kMaxCoordinate = 1e6;  // positions, sizes and offsets, either sign
    static constexpr double kMaxStrokeWidth = 100;
    static constexpr double kMinTextSize = 1;
    static constexpr double kMaxTextSize = 500;
    static constexpr double kMinZoom = 0.1;  // the editor's zoom range
    static constexpr double kMaxZoom = 3.0;

    explicit ViewerDocumentPersistenceService(FileSystemService& files) : _files(files) {}

    QCoro::Task<ViewerDocumentLoadResult> loadFrameResultForImage(ViewerImageFrameDefaults defaults, QString imagePath);
    // Throws Failure when the image cannot be read or decoded.
    QCoro::Task<FramePtr> buildDefaultFrame(QString imagePath, ViewerImageFrameDefaults defaults);
    QCoro::Task<> saveEditableFrame(FramePtr frame, QString imagePath, double zoom);
    QCoro::Task<> saveRecoveryDraft(FramePtr frame, QString imagePath, double zoom);
    // Removes the image's draft. With `mustGo`, a draft that stays (a folder that refuses the
    // removal) throws a Failure, for a caller about to overwrite the picture that draft names.
    QCoro::Task<> clearRecoveryDraft(QString imagePath, bool mustGo = false);
    QCoro::Task<ViewerDocumentSavePlan> prepareSavePlan(QString imagePath, FramePtr frame);
    // Untouched copies of the image about to be overwritten for every image of `frames` that
    // shows it (frames the editor can still go back to): image id to the copy's path, each
    // copy made at most once. Throws Failure when a copy cannot be made.
    QCoro::Task<QHash<QString, QString>> copySourceForImages(QString imagePath, std::vector<FramePtr> frames);

    static QString sidecarPathForImage(const QString& imagePath);
    static QString recoveryDraftPathForImage(const QString& imagePath);
    static QString editableAssetPathForImage(const QString& imagePath, const QString& imageId);
    static QString legacySidecarPathForImage(const QString& imagePath);
    static QString stripFileExtension(const QString& path);
    static QString composedOutputNoExt(const QString& path);

    // The document object (exposed for tests of the format).
    static Json documentJson(const char* kind, const FrameState& frame, const QString& imagePath, double zoom,
                             const QDateTime& savedAtUtc);
    // Throws on a value of the wrong type; nothing when the document holds no usable element.
    std::optional<FramePtr> parseFrameFromJson(const ReadJson& json, const ViewerImageFrameDefaults& defaults,
                                               const QString& imagePath);
    static FramePtr migrateLegacyAnnotationSpaces(const FramePtr& frame, int version);

    // The same for callers already on a worker thread: the default document of an image
    // (throws Failure when it cannot be read), and a sidecar written at once.
    FramePtr defaultFrameNow(const QString& imagePath, const ViewerImageFrameDefaults& defaults) {
        return _defaultFrame(imagePath, defaults);
    }
    // With `replace` false an existing sidecar is left as it is, and false returned.
    static bool saveEditableFrameNow(const FrameState& frame, const QString& imagePath, double zoom, bool replace) {
        return _writeFrameDocument("viewer_editable_document", sidecarPathForImage(imagePath), frame, imagePath, zoom,
                                   replace);
    }

private:
    static bool _writeFrameDocument(const char* kind, const QString& filePath, const FrameState& frame,
                                    const QString& imagePath, double zoom, bool replace = true);
    QString _resolveSidecarFile(const QString& imagePath);
    // The frame and the zoom stored in a document file; nothing when it is missing or unusable.
    std::optional<ViewerDocumentLoadResult> _tryLoadFrameFromFile(const QString& file,
                                                                  const ViewerImageFrameDefaults& defaults,
                                                                  const QString& imagePath);
    static std::optional<double> _readCanvasZoom(const ReadJson& json);
    SharedImage _loadImage(const QString& path) const;
    FramePtr _defaultFrame(const QString& imagePath, const ViewerImageFrameDefaults& defaults);
    ViewerDocumentLoadResult _loadFrameResultNow(const ViewerImageFrameDefaults& defaults, const QString& imagePath);
    static FramePtr _buildEditableFrameForSingleOutput(const QString& imagePath, const FramePtr& frame);
    static void _ensureEditableSourceCopy(const QString& imagePath, const QString& assetPath);

    FileSystemService& _files;
};

}  // namespace zentrova
