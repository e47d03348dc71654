#include "features/viewer/presentation/ViewerBloc.h"

#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/services/ShareService.h"
#include "core/utils/Background.h"
#include "core/utils/Failure.h"
#include "features/settings/domain/ISettingsRepository.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/domain/ViewerDocumentGraphService.h"
#include "features/viewer/presentation/ViewerCompositionRenderer.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>

#include <cmath>

namespace zentrova {
namespace {

QString failureText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

QRectF ViewerBloc::_snapExportRect(const QRectF& r, double scale, QPointF anchor) {
    if (r.left() >= r.right() || r.top() >= r.bottom()) return r;
    // Out to whole output pixels counted from the anchor, so that the pixels of the picture
    // at the anchor land on output pixels as they are, without resampling. A hair past a
    // pixel edge is rounding, not one more pixel.
    constexpr double kSlack = 1e-6;
    const auto down = [&](double v, double origin) {
        return origin + std::floor((v - origin) * scale + kSlack) / scale;
    };
    const auto up = [&](double v, double origin) { return origin + std::ceil((v - origin) * scale - kSlack) / scale; };
    return QRectF(QPointF(down(r.left(), anchor.x()), down(r.top(), anchor.y())),
                  QPointF(up(r.right(), anchor.x()), up(r.bottom(), anchor.y())));
}

QCoro::Task<QByteArray> ViewerBloc::_generateCompositionBytes(FramePtr frame, std::optional<QString> focusImageId) {
    // The document's own capture keeps its resolution, and the rest of the composition
    // follows it.
    const ViewerCompositionRenderer::Resolution resolution = ViewerCompositionRenderer::resolutionFor(frame);
    const double scale = resolution.scale;
    const QRectF r = _snapExportRect(
        ViewerDocumentGraphService::resolveExportRect(ViewerDocumentGraphService::build(frame), focusImageId), scale,
        resolution.anchor);
    if (!ViewerCompositionRenderer::outputSize(r, scale)) {
        const auto pixels = [&](double units) {
            const double count = std::ceil(units * scale);
            return count < 1e15 ? QString::number(count, 'f', 0) : QString::number(count, 'g', 3);
        };
        throw Failure(QStringLiteral("La imagen final es demasiado grande para exportarla (%1 x %2 px)")
                          .arg(pixels(r.width()), pixels(r.height())));
    }
    // Frames are immutable and their bitmaps only read, so the render runs beside the
    // editor instead of freezing it for the length of a large save.
    // A named callable: g++ 12 destroys temporaries of a co_await expression twice.
    auto render = [frame, r, scale] { return ViewerCompositionRenderer::renderPng(frame, r, scale); };
    QByteArray bytes = co_await async::inBackground(std::move(render));
    if (bytes.isEmpty()) throw Failure("No se pudo generar bytes de composicion");
    co_return bytes;
}

SavedImageFormat ViewerBloc::_resolveSaveImageFormat(const QString& imagePath, const ViewerDocumentSavePlan& plan) {
    const bool png = imagePath.trimmed().toLower().endsWith(QStringLiteral(".png"));
    return png || plan.isComposed ? SavedImageFormat::png : SavedImageFormat::jpg;
}

FramePtr ViewerBloc::_applySavePlanPaths(const FramePtr& current, const FramePtr& saved, const FramePtr& planned) {
    if (current == saved) return planned;
    // The plan only repoints images at their asset copies: carry those changes over to the
    // images of the frame now shown, which may hold edits made while the save ran.
    QHash<QString, QString> before;
    for (const auto& element : saved->elements()) {
        if (const auto* image = std::get_if<ImageFrameComponent>(&element)) before.insert(image->id, image->path);
    }
    QHash<QString, std::pair<QString, QString>> moved;  // id -> (old path, new path)
    for (const auto& element : planned->elements()) {
        const auto* image = std::get_if<ImageFrameComponent>(&element);
        if (image && before.contains(image->id) && before.value(image->id) != image->path) {
            moved.insert(image->id, {before.value(image->id), image->path});
        }
    }
    if (moved.isEmpty()) return current;
    std::vector<CanvasElement> elements = current->elements();
    for (auto& element : elements) {
        const auto* image = std::get_if<ImageFrameComponent>(&element);
        if (!image || !moved.contains(image->id)) continue;
        const auto& [oldPath, newPath] = moved[image->id];
        if (image->path == oldPath) element = image->copyWith({.path = newPath});
    }
    return current->copyWith(std::nullopt, std::move(elements));
}

QCoro::Task<> ViewerBloc::_saveComposition() {
    if (_imagePath.isEmpty()) co_return;
    QPointer<ViewerBloc> self(this);
    const QString sourcePath = _imagePath;
    _folderPath = QFileInfo(sourcePath).absolutePath();
    const FramePtr savedFrame = state().frame;
    ViewerDocumentSavePlan plan;
    try {
        plan = co_await _persistence.prepareSavePlan(sourcePath, savedFrame);
    } catch (const std::exception& e) {
        // Without the untouched copy of the source the save would destroy it.
        if (!self) co_return;
        emitState(state().copyWith(
            {.errorMessage = QStringLiteral("Error al guardar composicion: ") + failureText(e)}));
        co_return;
    }
    if (!self) co_return;
    emitState(state().copyWith({.isAutoSaving = true, .clearAutoSavePath = true, .clearErrorMessage = true}));
    try {
        const SettingsEntity settings = co_await _settings.loadSettings();
        if (!self) co_return;
        const QByteArray bytes = co_await _generateCompositionBytes(savedFrame, plan.focusImageId);
        if (!self) co_return;
        const SavedImageFormat format = _resolveSaveImageFormat(sourcePath, plan);
        const QString savedPath =
            co_await _files.saveImageBytes(format, bytes, plan.outputPathWithoutExtension, settings.jpegSaveQuality());
        if (!self) co_return;
        // Another image may have been opened while the image was written: the editor then
        // keeps working on that one, and only the files of the saved document change.
        const bool stillOpen = _imagePath == sourcePath;
        if (!plan.isComposed && stillOpen) _imagePath = savedPath;
        const FramePtr sidecarFrame = plan.isComposed ? state().frame : plan.frame;
        co_await _persistence.saveEditableFrame(sidecarFrame, savedPath, state().canvasZoom);
        if (!self) co_return;
        // Only now that the image and its sidecar are written does the draft go.
        co_await _persistence.clearRecoveryDraft(sourcePath);
        if (savedPath != sourcePath) co_await _persistence.clearRecoveryDraft(savedPath);
        if (!self) co_return;

        const bool editedMeanwhile = state().frame != savedFrame;
        if (stillOpen) {
            _hasUnsavedChanges = false;
            // A draft still pending would only repeat what was just saved, and the next
            // opening would take it for a session to recover.
            if (!editedMeanwhile) {
                _autoSaveTimer.stop();
                _autoSaveQueued = false;
            }
        }
        QString folder = state().recentProjectPath.value_or(_folderPath);
        if (folder.isEmpty()) folder = QFileInfo(savedPath).absolutePath();
        QStringList listing = co_await _files.listJpgFiles(folder);
        if (!self) co_return;
        if (listing.isEmpty()) listing = state().recentCaptures;
        emitState(state().copyWith({.frame = _applySavePlanPaths(state().frame, savedFrame, plan.frame),
                                    .isAutoSaving = false,
                                    .recentCaptures = listing,
                                    .recentProjectPath = state().recentProjectPath.value_or(_folderPath),
                                    .autoSavePath = savedPath,
                                    .clearRecoveredSession = true}));
        // Edits made while the save ran are not in the image just written: they get a draft
        // of their own, as any other unsaved change.
        if (stillOpen && editedMeanwhile) _scheduleAutoSave();
    } catch (const std::exception& e) {
        if (!self) co_return;
        emitState(state().copyWith(
            {.isAutoSaving = false, .errorMessage = QStringLiteral("Error al guardar composicion: ") + failureText(e)}));
    }
}

QCoro::Task<> ViewerBloc::_onCopyRequested() {
    return _deliverComposition([this](QByteArray bytes) { return _clipboard.copyImageToClipboard(std::move(bytes)); },
                               QStringLiteral("Error al copiar imagen: "));
}

QCoro::Task<> ViewerBloc::_onShareRequested() {
    return _deliverComposition([this](QByteArray bytes) { return _share.shareImageBytes(std::move(bytes)); },
                               QStringLiteral("Error al compartir imagen: "));
}

QCoro::Task<> ViewerBloc::_deliverComposition(std::function<QCoro::Task<>(QByteArray)> deliver, QString errorPrefix) {
    QPointer<ViewerBloc> self(this);
    emitState(state().copyWith({.isLoading = true, .clearErrorMessage = true}));
    try {
        // The whole content, not only the base image: marks far outside it are part of it.
        QByteArray bytes = co_await _generateCompositionBytes(state().frame, std::nullopt);
        if (!self) co_return;
        co_await deliver(std::move(bytes));
        if (!self) co_return;
        emitState(state().copyWith({.isLoading = false}));
    } catch (const std::exception& e) {
        if (!self) co_return;
        emitState(state().copyWith({.isLoading = false, .errorMessage = errorPrefix + failureText(e)}));
    }
}

QCoro::Task<> ViewerBloc::_onRecentCapturesRequested(ViewerRecentCapturesRequested event) {
    QPointer<ViewerBloc> self(this);
    try {
        const QStringList listing = co_await _files.listJpgFiles(event.folderPath);
        if (!self) co_return;
        emitState(state().copyWith({.recentCaptures = listing, .recentProjectPath = event.folderPath}));
    } catch (const std::exception&) {
        // The strip keeps what it shows.
    }
}

void ViewerBloc::_onRecentCapturesCleared() {
    emitState(state().copyWith({.recentCaptures = QStringList{}, .clearRecentProjectPath = true}));
}

}  // namespace zentrova
