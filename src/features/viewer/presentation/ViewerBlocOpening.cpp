#include "features/viewer/presentation/ViewerBloc.h"

#include "core/services/FileSystemService.h"
#include "core/utils/Failure.h"
#include "core/utils/ImageDecoder.h"
#include "core/utils/TurnQueue.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/domain/ViewerDocumentGraphService.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

namespace zentrova {
namespace {

template <typename Event>
ViewerImageFrameDefaults frameDefaults(const Event& e) {
    return {.backgroundColor = e.frameBackgroundColor,
            .backgroundOpacity = std::clamp(e.frameBackgroundOpacity, 0.0, 1.0),
            .borderColor = e.frameBorderColor,
            .borderWidth = std::clamp(e.frameBorderWidth, 0.0, 20.0),
            .padding = std::clamp(e.framePadding, 0.0, 300.0)};
}

QString failureText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// The same file however it is spelt: a second launch may hand over a relative path, one
// through a link, or one with "./" in it.
bool sameFile(const QString& a, const QString& b) {
    if (a == b) return true;
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

}  // namespace

QCoro::Task<> ViewerBloc::_onStarted(ViewerStarted event) {
    QPointer<ViewerBloc> self(this);
    // Loads may finish in any order: only the image asked for last is shown.
    const quint64 request = ++_openRequests;
    emitState(state().copyWith({.isLoading = true, .clearErrorMessage = true}));
    try {
        // The image shown, handed over again under another spelling, keeps the spelling its
        // document, drafts and copies already use.
        QString imagePath = event.imagePath;
        if (!_imagePath.isEmpty() && sameFile(event.imagePath, _imagePath)) {
            imagePath = _imagePath;
            // Opening the image shown again reads its files: its last edits go there first.
            async::TurnQueue::Turn turn = co_await _documentFiles.next();
            if (!self || !turn || request != _openRequests) co_return;
            _abandonGesture();
            // A failure is shown, and the files are read as they are.
            [[maybe_unused]] const bool drafted = co_await _writeDueDraft();
            if (!self || request != _openRequests) co_return;
        }
        const QString folder = QFileInfo(imagePath).absolutePath();
        const ViewerDocumentLoadResult loaded =
            co_await _persistence.loadFrameResultForImage(frameDefaults(event), imagePath);
        if (!self || request != _openRequests) co_return;
        const FramePtr frame = _constrainImagesToCanvas(loaded.frame, state().canvasZoom);
        std::optional<QString> selected;
        for (const auto& element : frame->elements()) {
            if (const auto* image = std::get_if<ImageFrameComponent>(&element)) {
                selected = image->id;
                break;
            }
        }
        const QStringList listing = co_await _files.listJpgFiles(folder);
        if (!self || request != _openRequests) co_return;
        // The document shown until now leaves only once its own file work (a save, a draft)
        // is done and its last edits are in its draft.
        async::TurnQueue::Turn turn = co_await _documentFiles.next();
        if (!self || !turn || request != _openRequests) co_return;
        // A drag under way is dropped, not written: it would never be finished.
        _abandonGesture();
        const bool written = co_await _writeDueDraft();
        if (!self || request != _openRequests) co_return;
        if (!written && _switchRefusedFor != imagePath) {
            // The edits shown are in no draft and would be gone with the switch: the document
            // stays, with the draft's failure on screen. Asking again opens the image anyway.
            _switchRefusedFor = imagePath;
            emitState(state().copyWith({.isLoading = false}));
            co_return;
        }
        _switchRefusedFor.clear();
        _abandonGesture();
        _autoSaveTimer.stop();
        _autoSaveQueued = false;
        _draftDue = false;
        ++_document;
        // The previous document's bitmaps go with the last frame that holds them: replacing
        // the frame and both stacks here releases each of them once.
        ViewerState::Changes shown{.frame = frame,
                                   .canvasZoom = loaded.canvasZoom,
                                   .activeTool = AnnotationType::selection,
                                   .activeStepMarkerNext = inferNextStepMarkerNumber(*frame),
                                   .undoStack = std::vector<FramePtr>{},
                                   .redoStack = std::vector<FramePtr>{},
                                   .isDrawing = false,
                                   .isLoading = false,
                                   .recentCaptures = listing,
                                   .recentProjectPath = folder,
                                   .selectedElementId = selected,
                                   .recoveredSession = loaded.recovered,
                                   .clearAutoSavePath = true,
                                   .clearErrorMessage = written,
                                   .clearSelectedElement = !selected};
        // Known before the new state is published: the screens ask for the document's
        // image path as soon as they see it.
        _imagePath = imagePath;
        _folderPath = folder;
        emitState(state().copyWith(shown));
        // A recovered draft stays current when the editor closes without further edits.
        _hasUnsavedChanges = loaded.recovered;
        _initialCanvasFitPending = true;
    } catch (const std::exception& e) {
        if (!self || request != _openRequests) co_return;
        _initialCanvasFitPending = false;
        emitState(state().copyWith({.isLoading = false,
                                    .errorMessage = QStringLiteral("Error al cargar el visor: ") + failureText(e),
                                    .clearRecentProjectPath = true}));
    }
}

QCoro::Task<bool> ViewerBloc::_writeDueDraft() {
    QPointer<ViewerBloc> self(this);
    // Edits made while a draft is written are written after it, until none is left.
    while (_draftDue && !_imagePath.isEmpty() && !state().frame->elements().empty()) {
        _draftDue = false;
        const FramePtr frame = state().frame;
        const QString path = _imagePath;
        const double zoom = state().canvasZoom;
        try {
            co_await _persistence.saveRecoveryDraft(frame, path, zoom);
        } catch (const std::exception& e) {
            if (!self) co_return false;
            _draftDue = true;  // still in no draft: the next autosave tries again
            emitState(state().copyWith(
                {.errorMessage = QStringLiteral("Error al guardar borrador: ") + failureText(e)}));
            co_return false;
        }
        if (!self) co_return false;
    }
    co_return true;
}

FramePtr ViewerBloc::_constrainImagesToCanvas(const FramePtr& frame, double s) const {
    Elements list = frame->elements();
    const QRectF workspace(QPointF(0, 0), frame->canvasSize());
    for (size_t i = 0; i < list.size(); ++i) {
        const auto* image = std::get_if<ImageFrameComponent>(&list[i]);
        if (!image || image->parentId()) continue;
        const QString id = image->id;
        const DisplaySnapshot snapshot = _captureSubtreeDisplaySnapshot(frame, list, id, s);
        list[i] = ImageFrameComponentService::constrainToCanvas(*image, workspace, 1);
        _restoreSubtreeDisplaySnapshot(list, id, snapshot, s);
    }
    return frame->copyWith(std::nullopt, std::move(list));
}

bool ViewerBloc::_shouldNormalizeInitiallyForCanvas(const FramePtr& frame) {
    const QRectF e =
        ViewerDocumentGraphService::resolveExportRect(ViewerDocumentGraphService::build(frame), std::nullopt);
    if (e.left() >= e.right() || e.top() >= e.bottom()) return false;
    const QRectF grown = e.adjusted(-1, -1, 1, 1);
    const QRectF workspace(QPointF(0, 0), frame->canvasSize());
    const bool overlaps = grown.right() > workspace.left() && workspace.right() > grown.left() &&
                          grown.bottom() > workspace.top() && workspace.bottom() > grown.top();
    // Only content lying wholly outside the canvas is pulled in.
    return !overlaps;
}

void ViewerBloc::_onCanvasResized(const ViewerCanvasResized& event) {
    const QSizeF size(std::clamp(event.size.width(), 320.0, 12000.0), std::clamp(event.size.height(), 220.0, 12000.0));
    FramePtr frame = state().frame->copyWith(size, std::nullopt);
    if (_initialCanvasFitPending) {
        if (_shouldNormalizeInitiallyForCanvas(frame)) frame = _constrainImagesToCanvas(frame, state().canvasZoom);
        _initialCanvasFitPending = false;
    }
    emitState(state().copyWith({.frame = frame}));
}

QCoro::Task<> ViewerBloc::_onImageAdded(ViewerImageAdded event) {
    QPointer<ViewerBloc> self(this);
    // The picture was asked for on the document then shown: another one opened while it was
    // read or decoded must not receive it.
    const quint64 document = _document;
    emitState(state().copyWith({.isLoading = true, .clearErrorMessage = true}));
    try {
        const ViewerImageFrameDefaults defaults = frameDefaults(event);
        const QByteArray bytes = co_await _files.readFileAsBytes(event.imagePath);
        if (!self || document != _document) co_return;
        QImage decoded = co_await ImageDecoder::decodeInBackground(bytes);
        if (!self || document != _document) co_return;
        auto bitmap = std::make_shared<const QImage>(std::move(decoded));
        if (bitmap->isNull()) throw Failure(QStringLiteral("No se pudo decodificar la imagen %1").arg(event.imagePath));

        const ViewerState& s = state();
        const QSizeF imageSize(bitmap->width(), bitmap->height());
        const ViewerImageInsertionPlan plan =
            ViewerImageInsertionService::plan(event.dropPoint, s.frame, imageSize, s.selectedElementId, s.canvasZoom);
        ImageFrameComponent image;
        image.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        image.position = plan.position;
        image.zIndex = nextZ(s.frame->elements());
        image.path = event.imagePath;
        image.contentSize = plan.frameSize;
        image.style = defaults.toStyle();
        image.transform = {plan.position, plan.frameSize, QPointF(0, 0)};
        image.image = std::move(bitmap);
        image.parentImageId = plan.parentImageId;
        const double displayScale = plan.parentImageId ? 1.0 : s.canvasZoom;
        image = ImageFrameComponentService::constrainToCanvas(image, plan.bounds, displayScale);
        const FramePtr previous = s.frame;
        _commitFrame(_appended(image), previous,
                     {.activeTool = AnnotationType::selection, .isLoading = false, .selectedElementId = image.id});
    } catch (const std::exception& e) {
        if (!self || document != _document) co_return;
        emitState(state().copyWith(
            {.isLoading = false, .errorMessage = QStringLiteral("No se pudo agregar imagen: ") + failureText(e)}));
    }
}

QCoro::Task<> ViewerBloc::close() {
    _closed = true;
    _autoSaveTimer.stop();
    QPointer<ViewerBloc> self(this);
    // After a save or a draft write already under way: a save that completes after the last
    // draft would delete it, edits made during the save included.
    async::TurnQueue::Turn turn = co_await _documentFiles.next();
    if (!self || !turn) co_return;
    if (!_hasUnsavedChanges || _imagePath.isEmpty() || state().frame->elements().empty()) co_return;
    _draftDue = false;
    try {
        co_await _persistence.saveRecoveryDraft(state().frame, _imagePath, state().canvasZoom);
    } catch (const std::exception&) {
        // Closing goes on: the last autosaved draft, if any, is still there.
    }
}

}  // namespace zentrova
