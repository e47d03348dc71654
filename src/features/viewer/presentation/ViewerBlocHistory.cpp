#include "features/viewer/presentation/ViewerBloc.h"

#include "features/viewer/data/ViewerDocumentPersistenceService.h"

#include <QPointer>

namespace zentrova {

void ViewerBloc::_onInteractionStarted() {
    _endPropertyGesture();
    _dragCancelled = false;
    if (!_interactionStartFrame) _interactionStartFrame = state().frame;
}

void ViewerBloc::_onInteractionFinished() {
    _dragCancelled = false;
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

void ViewerBloc::_onPropertyGestureStarted() {
    // One left open (its control went without a word) is closed first, as it was.
    _endPropertyGesture();
    _propertyGestureStartFrame = state().frame;
}

void ViewerBloc::_endPropertyGesture() {
    FramePtr started = std::move(_propertyGestureStartFrame);
    _propertyGestureStartFrame.reset();
    if (!started || started == state().frame) return;  // nothing changed while it was held
    std::vector<FramePtr> undo = state().undoStack;
    undo.push_back(started);
    emitState(state().copyWith(
        {.undoStack = std::move(undo), .redoStack = std::vector<FramePtr>{}, .clearRecoveredSession = true}));
    _scheduleAutoSave();
}

bool ViewerBloc::_abandonGesture() {
    // What a held toolbar control changed is the user's: it stays, as one step of its own.
    _endPropertyGesture();
    const ViewerState& s = state();
    FramePtr before = s.isDrawing ? _drawingStartFrame : FramePtr();
    if (_interactionStartFrame) {
        before = _interactionStartFrame;
        _dragCancelled = true;
    }
    _drawingStartFrame.reset();
    _interactionStartFrame.reset();
    if (!before && !s.isDrawing) return false;
    const bool changed = before && before != s.frame;
    // The selection named the mark being drawn, which goes.
    emitState(s.copyWith({.frame = before ? before : s.frame, .isDrawing = false, .clearSelectedElement = s.isDrawing}));
    return changed;
}

void ViewerBloc::_stepThroughHistory(std::vector<FramePtr> ViewerState::*from, std::vector<FramePtr> ViewerState::*to) {
    // Undo or redo in the middle of a drag first drops what the drag did so far (the mark
    // being drawn, the move or resize under way), then steps from the frame before it.
    const bool abandoned = _abandonGesture();
    _richTextRunFrame.reset();  // typing after an undo or a redo is a step of its own
    const ViewerState& s = state();
    if ((s.*from).empty()) {
        if (abandoned) _scheduleAutoSave();
        return;
    }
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
    const quint64 document = _document;
    _autoSaveInFlight = true;
    ++_fileWritesInFlight;
    emitState(state().copyWith({.isAutoSaving = true, .clearErrorMessage = true}));
    try {
        // After any save or draft write of the document already under way, so that writes
        // land in the order of the edits and a save's removal of the draft is not undone.
        async::TurnQueue::Turn turn = co_await _documentFiles.next();
        if (!self || !turn) co_return;
        // Nothing to write when another document is shown now (the previous one's draft was
        // written as it left) or when a save or the close has already taken these edits.
        if (document == _document && _draftDue) {
            _draftDue = false;
            co_await _persistence.saveRecoveryDraft(state().frame, _imagePath, state().canvasZoom);
            if (!self) co_return;
            // The draft has the changes; the final image still lacks them.
            _hasUnsavedChanges = true;
        }
        emitState(state().copyWith({.isAutoSaving = --_fileWritesInFlight > 0}));
    } catch (const std::exception& e) {
        if (!self) co_return;
        if (document == _document) _draftDue = true;  // still in no draft: the next write tries again
        emitState(state().copyWith({.isAutoSaving = --_fileWritesInFlight > 0,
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
