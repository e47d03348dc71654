#pragma once

#include "core/utils/Bloc.h"
#include "core/utils/TurnQueue.h"
#include "features/settings/domain/SettingsEntity.h"
#include "features/viewer/presentation/ViewerEvent.h"
#include "features/viewer/presentation/ViewerState.h"

#include <QHash>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>

namespace zentrova {

class ClipboardService;
class FileSystemService;
class ISettingsRepository;
class ShareService;
class ViewerDocumentPersistenceService;
struct ViewerDocumentSavePlan;

// The editor's state machine: the screen sends events, and only this changes the document.
// Every undoable change passes through _commitFrame, which also schedules the recovery
// draft written 280 ms after the last change.
class ViewerBloc : public Bloc<ViewerState> {
    Q_OBJECT
public:
    static constexpr int kAutoSaveDelayMs = 280;

    ViewerBloc(ClipboardService& clipboard, ViewerDocumentPersistenceService& persistence, FileSystemService& files,
               ISettingsRepository& settings, ShareService& share, QObject* parent = nullptr);

    void add(const ViewerEvent& event);
    // Sees every event before it is handled: the event log and the screen tests use it.
    void setEventObserver(std::function<void(const ViewerEvent&)> observer) { _eventObserver = std::move(observer); }

    // Ends the state machine: no further autosave, and a last draft when the document has
    // changes the final image lacks. Failures of that draft are ignored.
    QCoro::Task<> close();

    bool hasUnsavedChanges() const { return _hasUnsavedChanges; }
    const QString& imagePath() const { return _imagePath; }

    // One more than the largest integer step-marker text, never below 1.
    static int inferNextStepMarkerNumber(const FrameState& frame);

private:
    std::function<void(const ViewerEvent&)> _eventObserver;

    struct Commit {
        std::optional<int> activeStepMarkerNext{};
        std::optional<AnnotationType> activeTool{};
        bool clearSelectedElement = false;
        std::optional<bool> isLoading{};
        std::optional<QString> selectedElementId{};
    };
    void _commitFrame(FramePtr newFrame, FramePtr previousFrame, const Commit& commit);
    void _scheduleAutoSave();

    // Opening and the canvas.
    QCoro::Task<> _onStarted(ViewerStarted event);
    // Writes the draft of the document shown while edits no draft holds remain; false when a
    // write failed. Called with the document's file turn held.
    QCoro::Task<bool> _writeDueDraft();
    // Ends a drawing, move or resize under way, showing the frame from before it again; what
    // is left of a move or resize is then ignored. True when that changed the frame shown.
    bool _abandonGesture();
    void _onCanvasResized(const ViewerCanvasResized& event);
    QCoro::Task<> _onImageAdded(ViewerImageAdded event);
    FramePtr _constrainImagesToCanvas(const FramePtr& frame, double s) const;
    static bool _shouldNormalizeInitiallyForCanvas(const FramePtr& frame);

    void _onToolChanged(const ViewerToolChanged& event);
    void _onStepMarkerResetRequested();
    void _onPropertiesChanged(const ViewerPropertiesChanged& event);
    void _onZoomChanged(const ViewerZoomChanged& event);
    void _onAnnotationStarted(const ViewerAnnotationStarted& event);
    void _onAnnotationUpdated(const ViewerAnnotationUpdated& event);
    void _onAnnotationFinished();
    void _onTextAdded(const ViewerTextAdded& event);
    void _onRichTextPanelAdded(const ViewerRichTextPanelAdded& event);
    void _onElementSelected(const ViewerElementSelected& event);
    void _onElementMoved(const ViewerElementMoved& event);
    void _onElementResized(const ViewerElementResized& event);
    void _onSelectedFrameStyleChanged(const ViewerSelectedFrameStyleChanged& event);
    void _onElementZOrderChanged(const ViewerElementZOrderChanged& event);
    void _onElementDeleted(const ViewerElementDeleted& event);
    void _onSelectedElementTextUpdated(const ViewerSelectedElementTextUpdated& event);
    void _onSelectedElementRichTextUpdated(const ViewerSelectedElementRichTextUpdated& event);
    // The index of the selected annotation in the frame's list, when one is selected.
    std::optional<size_t> _selectedAnnotationIndex() const;
    void _onInteractionStarted();
    void _onInteractionFinished();
    void _onPropertyGestureStarted();
    // Records what the held toolbar control changed as one undo step and closes its gesture;
    // nothing when none is open. Every other change to the history calls this first.
    void _endPropertyGesture();
    void _onUndoRequested();
    void _onRedoRequested();
    // Undo and redo: the last frame of one stack is shown, the shown one goes onto the other.
    void _stepThroughHistory(std::vector<FramePtr> ViewerState::*from, std::vector<FramePtr> ViewerState::*to);
    QCoro::Task<> _onRecentCapturesRequested(ViewerRecentCapturesRequested event);
    void _onRecentCapturesCleared();

    // Drafts, saving and output.
    QCoro::Task<> _onAutoSaveRequested();
    QCoro::Task<> _saveComposition();
    QCoro::Task<> _onCopyRequested();
    QCoro::Task<> _onShareRequested();
    // Renders the whole content and hands the PNG to `deliver`, with isLoading around it.
    QCoro::Task<> _deliverComposition(std::function<QCoro::Task<>(QByteArray)> deliver, QString errorPrefix);
    // Renders the frame at its capture's own resolution, cropped to what the export covers, as PNG.
    static QCoro::Task<QByteArray> _generateCompositionBytes(FramePtr frame, std::optional<QString> focusImageId);
    // Out to whole pixels at `scale` pixels per unit, counted from `anchor`.
    static QRectF _snapExportRect(const QRectF& r, double scale = 2, QPointF anchor = {});
    // The save repoints the images showing the file it overwrites at untouched copies: old
    // path to new path, by image id and, for images of other ids, by path alone.
    struct SavePathMap {
        QHash<QString, QString> byId;
        QHash<QString, QString> byPath;
        bool empty() const { return byPath.isEmpty(); }
    };
    static SavePathMap _savePathMap(const FramePtr& saved, const FramePtr& planned);
    static FramePtr _repointImages(const FramePtr& frame, const SavePathMap& map);
    // Adds the copies made for images only the history still shows (image id to copy).
    static void _addHistoryCopies(SavePathMap& map, const QHash<QString, QString>& copies, const QString& source);
    static SavedImageFormat _resolveSaveImageFormat(const QString& imagePath, const ViewerDocumentSavePlan& plan);

    // Manipulation: stored coordinates of edited display values, and keeping what hangs on
    // an image where the user sees it while the image moves or changes size.
    using Elements = std::vector<CanvasElement>;
    struct DisplaySnapshot {
        std::map<QString, QRectF> frames;                  // nested images: display frame rectangles
        std::map<QString, AnnotationElement> annotations;  // attached marks: display projections
        bool empty() const { return frames.empty() && annotations.empty(); }
    };
    static const ImageFrameComponent* _findImageById(const Elements& list, const QString& id);
    double _displayScaleForImage(const ImageFrameComponent& image) const;
    QRectF _movementBoundsForImage(const Elements& list, const ImageFrameComponent& image) const;
    QRectF _movementBoundsForAnnotation(const Elements& list, const AnnotationElement& a) const;
    static QPointF _clampPointToBounds(QPointF point, const QRectF& bounds);
    static AnnotationElement _translateAnnotation(const AnnotationElement& a, QPointF delta);
    static void _translateImageDependents(Elements& list, QPointF delta, const QString& imageId);
    static void _constrainImageChildren(Elements& list, const QString& imageId);
    static AnnotationElement _storeProjectedAnnotation(const Elements& list, const AnnotationElement& edited,
                                                       const AnnotationElement& before, double s);
    static DisplaySnapshot _captureSubtreeDisplaySnapshot(const FramePtr& frame, const Elements& list,
                                                          const QString& imageId, double s);
    static void _restoreSubtreeDisplaySnapshot(Elements& list, const QString& imageId, const DisplaySnapshot& snapshot,
                                               double s);
    static void _restoreImageDescendantDisplaySnapshot(Elements& list, const QString& parentId,
                                                       const DisplaySnapshot& snapshot, double s);
    static void _restoreAttachedAnnotationDisplaySnapshot(Elements& list, const DisplaySnapshot& snapshot, double s);
    static void _replaceElement(Elements& list, const CanvasElement& element);

    QPointF _storeAnnotationPoint(const std::vector<CanvasElement>& elements, const std::optional<QString>& imageId,
                                  QPointF point, AnnotationCoordinateSpace space) const;
    std::optional<QString> _findTopImageIdAtPoint(QPointF point) const;
    AnnotationElement _newAnnotation(AnnotationType type) const;
    FramePtr _appended(const CanvasElement& element) const;
    static QRectF _initialRichTextPanelRect(QPointF point, const QRectF& bounds);

    ClipboardService& _clipboard;
    ViewerDocumentPersistenceService& _persistence;
    FileSystemService& _files;
    ISettingsRepository& _settings;
    ShareService& _share;

    // Saves, draft writes and draft removals of the documents shown, one at a time and in the
    // order they were asked for.
    async::TurnQueue _documentFiles;
    quint64 _openRequests = 0;  // openings asked for: the last one wins
    quint64 _document = 0;      // documents shown: a write asked for under another is dropped
    bool _draftDue = false;     // edits that no draft write has taken yet
    QString _switchRefusedFor;  // an opening refused once because the edits shown had no draft
    int _fileWritesInFlight = 0;  // saves and autosaves begun and not ended: isAutoSaving
    bool _dragCancelled = false;
    QTimer _autoSaveTimer;
    bool _closed = false;
    bool _hasUnsavedChanges = false;
    bool _autoSaveInFlight = false;
    bool _autoSaveQueued = false;
    bool _initialCanvasFitPending = false;
    QString _imagePath;
    QString _folderPath;
    FramePtr _drawingStartFrame;
    FramePtr _interactionStartFrame;
    // The frame the last rich-text change made: a run of typing goes on only from there. Not
    // kept alive by this: a frame no one shows any more ends the run anyway.
    std::weak_ptr<const FrameState> _richTextRunFrame;
    // The frame before a held toolbar control's first change, while it is held: kept apart
    // from the canvas drag's, which an undo drops while this one is kept.
    FramePtr _propertyGestureStartFrame;
};

}  // namespace zentrova
