#pragma once

#include "core/utils/Bloc.h"
#include "features/viewer/presentation/ViewerEvent.h"
#include "features/viewer/presentation/ViewerState.h"

#include <QTimer>

#include <optional>

namespace zentrova {

class ClipboardService;
class FileSystemService;
class ISettingsRepository;
class ShareService;
class ViewerDocumentPersistenceService;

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

    bool hasUnsavedChanges() const { return _hasUnsavedChanges; }

    // One more than the largest integer step-marker text, never below 1.
    static int inferNextStepMarkerNumber(const FrameState& frame);

private:
    struct Commit {
        std::optional<int> activeStepMarkerNext{};
        std::optional<AnnotationType> activeTool{};
        bool clearSelectedElement = false;
        std::optional<bool> isLoading{};
        std::optional<QString> selectedElementId{};
    };
    void _commitFrame(FramePtr newFrame, FramePtr previousFrame, const Commit& commit);
    void _scheduleAutoSave();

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
    void _onElementZOrderChanged(const ViewerElementZOrderChanged& event);
    void _onElementDeleted(const ViewerElementDeleted& event);
    void _onSelectedElementTextUpdated(const ViewerSelectedElementTextUpdated& event);
    void _onSelectedElementRichTextUpdated(const ViewerSelectedElementRichTextUpdated& event);
    // The index of the selected annotation in the frame's list, when one is selected.
    std::optional<size_t> _selectedAnnotationIndex() const;
    void _onInteractionStarted();
    void _onInteractionFinished();
    void _onUndoRequested();
    void _onRedoRequested();
    // Undo and redo: the last frame of one stack is shown, the shown one goes onto the other.
    void _stepThroughHistory(std::vector<FramePtr> ViewerState::*from, std::vector<FramePtr> ViewerState::*to);
    void _onRecentCapturesCleared();
    void _notYetHandled(const char* name);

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

    QTimer _autoSaveTimer;
    bool _hasUnsavedChanges = false;
    FramePtr _drawingStartFrame;
    FramePtr _interactionStartFrame;
};

}  // namespace zentrova
