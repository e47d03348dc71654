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

ViewerBloc::SavePathMap ViewerBloc::_savePathMap(const FramePtr& saved, const FramePtr& planned) {
    QHash<QString, QString> before;
    for (const auto& element : saved->elements()) {
        if (const auto* image = std::get_if<ImageFrameComponent>(&element)) before.insert(image->id, image->path);
    }
    SavePathMap map;
    for (const auto& element : planned->elements()) {
        const auto* image = std::get_if<ImageFrameComponent>(&element);
        if (!image || !before.contains(image->id) || before.value(image->id) == image->path) continue;
        map.byId.insert(image->id, image->path);
        if (!map.byPath.contains(before.value(image->id))) map.byPath.insert(before.value(image->id), image->path);
    }
    return map;
}

void ViewerBloc::_addHistoryCopies(SavePathMap& map, const QHash<QString, QString>& copies, const QString& source) {
    for (auto it = copies.begin(); it != copies.end(); ++it) {
        if (!map.byId.contains(it.key())) map.byId.insert(it.key(), it.value());
        if (!map.byPath.contains(source)) map.byPath.insert(source, it.value());
    }
}

FramePtr ViewerBloc::_repointImages(const FramePtr& frame, const SavePathMap& map) {
    if (!frame || map.empty()) return frame;
    std::vector<CanvasElement> elements = frame->elements();
    bool changed = false;
    for (auto& element : elements) {
        const auto* image = std::get_if<ImageFrameComponent>(&element);
        // Only images still showing an overwritten file: every copy holds the same pixels, an
        // image's own copy is preferred.
        if (!image || !map.byPath.contains(image->path)) continue;
        element = image->copyWith({.path = map.byId.value(image->id, map.byPath.value(image->path))});
        changed = true;
    }
    return changed ? frame->copyWith(std::nullopt, std::move(elements)) : frame;
}

QCoro::Task<> ViewerBloc::_saveComposition() {
    if (_imagePath.isEmpty()) co_return;
    QPointer<ViewerBloc> self(this);
    QString sourcePath = _imagePath;
    const quint64 document = _document;
    FramePtr savedFrame = state().frame;
    ++_fileWritesInFlight;
    emitState(state().copyWith({.isAutoSaving = true, .clearErrorMessage = true}));
    // After any draft write of the document under way (its removal below must come after
    // it), and before any asked for later.
    async::TurnQueue::Turn turn = co_await _documentFiles.next();
    if (!self || !turn) co_return;
    // An opening asked for before the save may have shown another image meanwhile; while
    // the save holds the turn none can, so what follows works on one document throughout.
    if (document != _document) {
        // Another image was opened before the save's turn came. The document asked for was
        // written to its draft as it left, over its untouched capture: saving it now would
        // overwrite that capture under the draft. It is offered back when it is opened again.
        emitState(state().copyWith(
            {.isAutoSaving = --_fileWritesInFlight > 0,
             .errorMessage = QStringLiteral("Error al guardar composicion: se abrio otra imagen antes de "
                                            "guardar; los cambios quedan en su borrador")}));
        co_return;
    }
    // What is shown now is what gets saved: an earlier save may have ended meanwhile
    // (repointing the frame and possibly renaming the file), or the user edited on. A drag
    // under way is left out: its half-drawn mark or half-made move is not the user's work yet.
    sourcePath = _imagePath;
    savedFrame = state().isDrawing && _drawingStartFrame ? _drawingStartFrame
                 : _interactionStartFrame                 ? _interactionStartFrame
                 : _propertyGestureStartFrame             ? _propertyGestureStartFrame
                                                          : state().frame;
    _folderPath = QFileInfo(sourcePath).absolutePath();
    ViewerDocumentSavePlan plan;
    try {
        plan = co_await _persistence.prepareSavePlan(sourcePath, savedFrame);
    } catch (const std::exception& e) {
        // Without the untouched copy of the source the save would destroy it.
        if (!self) co_return;
        emitState(state().copyWith(
            {.isAutoSaving = --_fileWritesInFlight > 0,
             .errorMessage = QStringLiteral("Error al guardar composicion: ") + failureText(e)}));
        co_return;
    }
    if (!self) co_return;
    emitState(state().copyWith({.clearAutoSavePath = true}));
    try {
        // Frames the editor can still go back to may show the file about to be overwritten
        // under images the saved frame no longer has (the capture deleted, then saved): they
        // get untouched copies too, before the file is written.
        QHash<QString, QString> historyCopies;
        if (!plan.isComposed) {
            std::vector<FramePtr> reachable = state().undoStack;
            reachable.insert(reachable.end(), state().redoStack.begin(), state().redoStack.end());
            reachable.push_back(_drawingStartFrame);
            reachable.push_back(_interactionStartFrame);
            reachable.push_back(_propertyGestureStartFrame);
            reachable.push_back(state().frame);  // an undo made while the plan was prepared
            historyCopies = co_await _persistence.copySourceForImages(sourcePath, std::move(reachable));
            if (!self) co_return;
        }
        const SettingsEntity settings = co_await _settings.loadSettings();
        if (!self) co_return;
        const QByteArray bytes = co_await _generateCompositionBytes(savedFrame, plan.focusImageId);
        if (!self) co_return;
        const SavedImageFormat format = _resolveSaveImageFormat(sourcePath, plan);
        // Where saveImageBytes writes: the path without extension and the format's.
        const QString outputPath = plan.outputPathWithoutExtension +
                                   (format == SavedImageFormat::png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
        if (!plan.isComposed) {
            // The sidecar goes first, over the untouched copy: a process killed between the two
            // writes then reopens the document as saved over the capture as it was, where the
            // other order reopens the old document over the new picture, its marks burnt in
            // beneath themselves.
            co_await _persistence.saveEditableFrame(plan.frame, outputPath, state().canvasZoom);
            if (!self) co_return;
        }
        // A draft of the file about to be overwritten goes before it is, not after: it names
        // that file's picture as it was, and one left beside the annotated picture by a kill
        // would be reopened over it, every mark twice (on file systems that keep times to 2 s it
        // even looks as new as the sidecar). For the document being saved, the sidecar just
        // written holds everything its draft did. A draft that cannot be removed stops the save.
        co_await _persistence.clearRecoveryDraft(outputPath, true);
        if (!self) co_return;
        const QString savedPath =
            co_await _files.saveImageBytes(format, bytes, plan.outputPathWithoutExtension, settings.jpegSaveQuality());
        if (!self) co_return;
        // The editor now works on the file written (a source of another type became a .jpg).
        if (!plan.isComposed) _imagePath = savedPath;
        if (plan.isComposed) {
            // The sidecar describes the picture just rendered; edits made while it rendered
            // stay in the source's draft (below), as any other unsaved change.
            co_await _persistence.saveEditableFrame(plan.frame, savedPath, state().canvasZoom);
            if (!self) co_return;
        }
        // The draft of a source that was not overwritten (a .bmp saved as .jpg, a composed
        // save's source) stays until the picture exists: until then it is all there is beside
        // that source. A composed save keeps editing its source: when edits were made while
        // it rendered, that draft stays until the one scheduled below replaces it.
        if (sourcePath != outputPath && (!plan.isComposed || state().frame == savedFrame)) {
            co_await _persistence.clearRecoveryDraft(sourcePath);
            if (!self) co_return;
        }
        QString folder = state().recentProjectPath.value_or(_folderPath);
        if (folder.isEmpty()) folder = QFileInfo(savedPath).absolutePath();
        QStringList listing = co_await _files.listJpgFiles(folder);
        if (!self) co_return;
        if (listing.isEmpty()) listing = state().recentCaptures;
        ViewerState::Changes saved{.recentCaptures = listing,
                                   .recentProjectPath = state().recentProjectPath.value_or(_folderPath),
                                   .autoSavePath = savedPath,
                                   .clearRecoveredSession = true};
        // Every frame the editor can still show, by undo, redo or the end of a drag, names
        // the untouched copies: the file they named now holds the annotated picture.
        SavePathMap map = _savePathMap(savedFrame, plan.frame);
        _addHistoryCopies(map, historyCopies, sourcePath);
        std::vector<FramePtr> undo = state().undoStack, redo = state().redoStack;
        for (FramePtr& frame : undo) frame = _repointImages(frame, map);
        for (FramePtr& frame : redo) frame = _repointImages(frame, map);
        _drawingStartFrame = _repointImages(_drawingStartFrame, map);
        _interactionStartFrame = _repointImages(_interactionStartFrame, map);
        _propertyGestureStartFrame = _repointImages(_propertyGestureStartFrame, map);
        const bool editedMeanwhile = state().frame != savedFrame;
        saved.frame = editedMeanwhile ? _repointImages(state().frame, map) : plan.frame;
        saved.undoStack = std::move(undo);
        saved.redoStack = std::move(redo);
        _hasUnsavedChanges = editedMeanwhile;
        // A draft still pending would only repeat what was just saved, and the next opening
        // would take it for a session to recover.
        _draftDue = editedMeanwhile;
        if (!editedMeanwhile) {
            _autoSaveTimer.stop();
            _autoSaveQueued = false;
        }
        saved.isAutoSaving = --_fileWritesInFlight > 0;
        emitState(state().copyWith(saved));
        // Edits made while the save ran are not in the image just written: they get a draft
        // of their own, as any other unsaved change.
        if (editedMeanwhile) _scheduleAutoSave();
    } catch (const std::exception& e) {
        if (!self) co_return;
        emitState(state().copyWith(
            {.isAutoSaving = --_fileWritesInFlight > 0,
             .errorMessage = QStringLiteral("Error al guardar composicion: ") + failureText(e)}));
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
