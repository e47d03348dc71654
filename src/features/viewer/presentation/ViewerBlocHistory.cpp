#include "features/viewer/presentation/ViewerBloc.h"

#include "features/viewer/data/ViewerDocumentPersistenceService.h"

#include <QPointer>

namespace zentrova {

void ViewerBloc::_onInteractionStarted() {
    if (!_interactionStartFrame) _interactionStartFrame = state().frame;
}

void ViewerBloc::_onInteractionFinished() {
    FramePtr started = std::move(_interactionStartFrame);
    _interactionStartFrame.reset();
    if (!started || started == state().frame) return;  // nothing changed during the drag
    std::vector<FramePtr> undo = state().undoStack;
    undo.push_back(started);
    emitState(state().copyWith(
        {.undoStack = std::move(undo), .redoStack = std::vector<FramePtr>{}, .clearRecoveredSession = true}));
    _scheduleAutoSave();
}

void ViewerBloc::_onUndoRequested() { _stepThroughHistory(&ViewerState::undoStack, &ViewerState::redoStack); }

void ViewerBloc::_onRedoRequested() { _stepThroughHistory(&ViewerState::redoStack, &ViewerState::undoStack); }

void ViewerBloc::_stepThroughHistory(std::vector<FramePtr> ViewerState::*from, std::vector<FramePtr> ViewerState::*to) {
    const ViewerState& s = state();
    if ((s.*from).empty()) return;
    std::vector<FramePtr> source = s.*from;
    const FramePtr restored = source.back();
    source.pop_back();
    std::vector<FramePtr> target = s.*to;
    target.push_back(s.frame);
    ViewerState next = s.copyWith({.frame = restored,
                                   .activeStepMarkerNext = inferNextStepMarkerNumber(*restored),
                                   .clearRecoveredSession = true,
                                   .clearSelectedElement = true});
    next.*from = std::move(source);
    next.*to = std::move(target);
    emitState(std::move(next));
    _scheduleAutoSave();
}

QCoro::Task<> ViewerBloc::_onAutoSaveRequested() {
    if (_imagePath.isEmpty()) co_return;
    if (_autoSaveInFlight) {
        // The write under way may miss the latest state: one more follows it.
        _autoSaveQueued = true;
        co_return;
    }
    QPointer<ViewerBloc> self(this);
    _autoSaveInFlight = true;
    emitState(state().copyWith({.isAutoSaving = true, .clearErrorMessage = true}));
    try {
        co_await _persistence.saveRecoveryDraft(state().frame, _imagePath, state().canvasZoom);
        if (!self) co_return;
        // The draft has the changes; the final image still lacks them.
        _hasUnsavedChanges = true;
        emitState(state().copyWith({.isAutoSaving = false}));
    } catch (const std::exception& e) {
        if (!self) co_return;
        emitState(state().copyWith({.isAutoSaving = false,
                                    .errorMessage = QStringLiteral("Error al guardar borrador: ") +
                                                    QString::fromUtf8(e.what())}));
    }
    _autoSaveInFlight = false;
    if (_autoSaveQueued) {
        _autoSaveQueued = false;
        if (!_closed) add(ViewerAutoSaveRequested{});
    }
}

}  // namespace zentrova
