/*
 * Turns the screen's events into new editor states. add hands each event variant to its handler;
 * coroutine handlers go through spawn, and the rest finish at once. Handlers read the current
 * state and build a changed copy of the frame. Passing steps such as zoom, tool or a stroke in
 * progress are emitted directly. Finished changes go to _commitFrame, which pushes the frame from
 * before onto the undo stack, clears redo and restarts the autosave timer. New marks are
 * hit-tested against the top image under the pointer and stored in that image's coordinates when
 * one is found.
 */
#include "features/viewer/presentation/ViewerBloc.h"

#include "features/viewer/domain/FrameGeometry.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/domain/ViewerDocumentGraphService.h"

#include <QSet>
#include <QUuid>

namespace zentrova {
namespace {

// Ids for new elements are a random UUID as text, without the surrounding braces.
QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// These tools act on a tap and never start a dragged mark, so _onAnnotationStarted ignores a press
// made while one of them is active.
bool isTapTool(AnnotationType tool) {
    return tool == AnnotationType::selection || tool == AnnotationType::text ||
           tool == AnnotationType::richTextPanel || tool == AnnotationType::commentBubble ||
           tool == AnnotationType::eraser;
}

}  // namespace

ViewerBloc::ViewerBloc(ClipboardService& clipboard, ViewerDocumentPersistenceService& persistence,
                       FileSystemService& files, ISettingsRepository& settings, ShareService& share, QObject* parent)
    : Bloc<ViewerState>(ViewerState{}, parent),
      _clipboard(clipboard),
      _persistence(persistence),
      _files(files),
      _settings(settings),
      _share(share) {
    // The timer is single-shot and restarted by each _scheduleAutoSave, so a burst of edits yields
    // one ViewerAutoSaveRequested, kAutoSaveDelayMs after the last of them.
    _autoSaveTimer.setSingleShot(true);
    _autoSaveTimer.setInterval(kAutoSaveDelayMs);
    connect(&_autoSaveTimer, &QTimer::timeout, this, [this] {
        // Checked again on firing, so a timeout that arrives after close() adds nothing.
        if (!_closed) add(ViewerAutoSaveRequested{});
    });
}

void ViewerBloc::add(const ViewerEvent& event) {
    // The observer runs before dispatch, so it sees the event even when the handler then ignores
    // it.
    if (_eventObserver) _eventObserver(event);
    std::visit(
        [this](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            // Handlers that return QCoro tasks are handed to spawn with the event's name; all
            // others complete before add returns.
            if constexpr (std::is_same_v<E, ViewerStarted>) spawn(_onStarted(e), "ViewerStarted");
            else if constexpr (std::is_same_v<E, ViewerToolChanged>) _onToolChanged(e);
            else if constexpr (std::is_same_v<E, ViewerStepMarkerResetRequested>) _onStepMarkerResetRequested();
            else if constexpr (std::is_same_v<E, ViewerPropertiesChanged>) _onPropertiesChanged(e);
            else if constexpr (std::is_same_v<E, ViewerCanvasResized>) _onCanvasResized(e);
            else if constexpr (std::is_same_v<E, ViewerZoomChanged>) _onZoomChanged(e);
            else if constexpr (std::is_same_v<E, ViewerAnnotationStarted>) _onAnnotationStarted(e);
            else if constexpr (std::is_same_v<E, ViewerAnnotationUpdated>) _onAnnotationUpdated(e);
            else if constexpr (std::is_same_v<E, ViewerAnnotationFinished>) _onAnnotationFinished();
            else if constexpr (std::is_same_v<E, ViewerTextAdded>) _onTextAdded(e);
            else if constexpr (std::is_same_v<E, ViewerRichTextPanelAdded>) _onRichTextPanelAdded(e);
            else if constexpr (std::is_same_v<E, ViewerImageAdded>) spawn(_onImageAdded(e), "ViewerImageAdded");
            else if constexpr (std::is_same_v<E, ViewerElementSelected>) _onElementSelected(e);
            // What is left of a drag ended by an undo or another document moves nothing.
            else if constexpr (std::is_same_v<E, ViewerElementMoved>) {
                if (!_dragCancelled) _onElementMoved(e);
            }
            else if constexpr (std::is_same_v<E, ViewerElementResized>) {
                if (!_dragCancelled) _onElementResized(e);
            }
            else if constexpr (std::is_same_v<E, ViewerElementZOrderChanged>) _onElementZOrderChanged(e);
            else if constexpr (std::is_same_v<E, ViewerElementDeleted>) _onElementDeleted(e);
            else if constexpr (std::is_same_v<E, ViewerSelectedFrameStyleChanged>) _onSelectedFrameStyleChanged(e);
            else if constexpr (std::is_same_v<E, ViewerSelectedElementTextUpdated>) _onSelectedElementTextUpdated(e);
            else if constexpr (std::is_same_v<E, ViewerSelectedElementRichTextUpdated>) {
                _onSelectedElementRichTextUpdated(e);
            }
            else if constexpr (std::is_same_v<E, ViewerInteractionStarted>) _onInteractionStarted();
            else if constexpr (std::is_same_v<E, ViewerInteractionFinished>) _onInteractionFinished();
            else if constexpr (std::is_same_v<E, ViewerPropertyGestureStarted>) _onPropertyGestureStarted();
            else if constexpr (std::is_same_v<E, ViewerPropertyGestureFinished>) _endPropertyGesture();
            else if constexpr (std::is_same_v<E, ViewerUndoRequested>) _onUndoRequested();
            else if constexpr (std::is_same_v<E, ViewerRedoRequested>) _onRedoRequested();
            else if constexpr (std::is_same_v<E, ViewerAutoSaveRequested>) {
                spawn(_onAutoSaveRequested(), "ViewerAutoSaveRequested");
            }
            else if constexpr (std::is_same_v<E, ViewerExportRequested>) spawn(_saveComposition(), "ViewerExportRequested");
            else if constexpr (std::is_same_v<E, ViewerCopyRequested>) spawn(_onCopyRequested(), "ViewerCopyRequested");
            else if constexpr (std::is_same_v<E, ViewerShareRequested>) spawn(_onShareRequested(), "ViewerShareRequested");
            else if constexpr (std::is_same_v<E, ViewerRecentCapturesRequested>) {
                spawn(_onRecentCapturesRequested(e), "ViewerRecentCapturesRequested");
            }
            else if constexpr (std::is_same_v<E, ViewerRecentCapturesCleared>) _onRecentCapturesCleared();
            else static_assert(sizeof(E) == 0, "every editor event has a handler");
        },
        event);
}

// For example, markers with the texts "1", " 3 " and "x" give a highest value of 3, so this
// returns 4. Non-integer texts count for nothing, and negative values never rise above the
// starting 0.
int ViewerBloc::inferNextStepMarkerNumber(const FrameState& frame) {
    int highest = 0;
    for (const auto& element : frame.elements()) {
        const auto* a = std::get_if<AnnotationElement>(&element);
        if (!a || a->type != AnnotationType::stepMarker) continue;
        bool ok = false;
        const int value = a->text.trimmed().toInt(&ok);
        if (ok) highest = std::max(highest, value);
    }
    return highest + 1;
}

void ViewerBloc::_scheduleAutoSave() {
    _hasUnsavedChanges = true;
    _draftDue = true;
    _switchRefusedFor.clear();  // new edits without a draft are refused a switch once more
    // Once closed, the timer is not restarted, so no draft is scheduled after close.
    if (!_closed) _autoSaveTimer.start();
}

void ViewerBloc::_commitFrame(FramePtr newFrame, FramePtr previousFrame, const Commit& commit) {
    _endPropertyGesture();  // its step comes before this one
    // The stack is copied from the state, because emitState replaces the whole state. The frame
    // from before goes on top, and redo is emptied because it branched from an older frame.
    std::vector<FramePtr> undo = state().undoStack;
    undo.push_back(std::move(previousFrame));
    // Every commit sets clearRecoveredSession and resets isDrawing, so a stroke in progress ends
    // with the step that commits it.
    emitState(state().copyWith({.frame = std::move(newFrame),
                                .activeTool = commit.activeTool,
                                .activeStepMarkerNext = commit.activeStepMarkerNext,
                                .undoStack = std::move(undo),
                                .redoStack = std::vector<FramePtr>{},
                                .isDrawing = false,
                                .isLoading = commit.isLoading,
                                .selectedElementId = commit.selectedElementId,
                                .clearRecoveredSession = true,
                                .clearSelectedElement = commit.clearSelectedElement}));
    _scheduleAutoSave();
}

void ViewerBloc::_onToolChanged(const ViewerToolChanged& event) {
    // Picking any tool but selection drops the selection, so later property changes only set the
    // values for new marks.
    emitState(state().copyWith(
        {.activeTool = event.tool, .clearSelectedElement = event.tool != AnnotationType::selection}));
}

void ViewerBloc::_onStepMarkerResetRequested() {
    // The next marker placed starts again at 1; markers already on the canvas keep their texts.
    emitState(state().copyWith({.activeStepMarkerNext = 1, .clearRecoveredSession = true}));
}

void ViewerBloc::_onPropertiesChanged(const ViewerPropertiesChanged& e) {
    const ViewerState& s = state();
    // The toolbar values always become the ones for new marks. When an annotation is selected, the
    // same values are applied to it as well.
    ViewerState::Changes active{.activeColor = e.color,
                                .activeStrokeWidth = e.strokeWidth,
                                .activeTextSize = e.textSize,
                                .activeOpacity = e.opacity,
                                .activeFontFamily = e.fontFamily,
                                .activeTextBold = e.isBold,
                                .activeTextItalic = e.isItalic,
                                .activeTextShadow = e.hasShadow,
                                .activeTextPanelBackgroundColor = e.panelBackgroundColor,
                                .activeTextPanelBorderColor = e.panelBorderColor,
                                .activeTextPanelBorderWidth = e.panelBorderWidth,
                                .activeTextHighlightColor = e.highlightColor,
                                .activeTextPanelAlignment = e.panelAlignment};
    // The loop has no break, so if ids repeat, the last match is the one used.
    std::optional<size_t> selected;
    if (s.selectedElementId) {
        const auto& elements = s.frame->elements();
        for (size_t i = 0; i < elements.size(); ++i) {
            if (elementId(elements[i]) == *s.selectedElementId) selected = i;
        }
    }
    // With no selection, a selected id missing from the frame, or a selected image, only the
    // active values change and nothing enters the history.
    if (!selected || !std::holds_alternative<AnnotationElement>(s.frame->elements()[*selected])) {
        emitState(s.copyWith(active));
        return;
    }
    std::vector<CanvasElement> elements = s.frame->elements();
    const auto& a = std::get<AnnotationElement>(elements[*selected]);
    AnnotationElement changed = a.copyWith({.backgroundColor = e.panelBackgroundColor,
                                      .color = e.color,
                                      .fontFamily = e.fontFamily,
                                      .hasShadow = e.hasShadow,
                                      .isBold = e.isBold,
                                      .isItalic = e.isItalic,
                                      .opacity = e.opacity,
                                      .panelAlignment = e.panelAlignment,
                                      .panelBorderColor = e.panelBorderColor,
                                      .panelBorderWidth = e.panelBorderWidth,
                                      .strokeWidth = e.strokeWidth,
                                      .textSize = e.textSize});
    if (changed == a) {
        // Only the values for new marks change (a highlight colour picked for words of a panel,
        // which the panel's editor applies as a step of its own): nothing to undo.
        emitState(s.copyWith(active));
        return;
    }
    elements[*selected] = std::move(changed);
    // The edited frame goes into the same Changes, so one emitState carries both the new active
    // values and the frame.
    active.frame = s.frame->copyWith(std::nullopt, std::move(elements));
    // A slider held down sends a change for every step; its release records them as one.
    if (_propertyGestureStartFrame || _interactionStartFrame) {
        emitState(s.copyWith(active));
        return;
    }
    // Outside a gesture, each change is its own undo step and is recorded the way _commitFrame
    // does it: the frame from before goes onto undo, redo is cleared and a draft is scheduled.
    std::vector<FramePtr> undo = s.undoStack;
    undo.push_back(s.frame);
    active.undoStack = std::move(undo);
    active.redoStack = std::vector<FramePtr>{};
    active.clearRecoveredSession = true;
    emitState(s.copyWith(active));
    _scheduleAutoSave();
}

void ViewerBloc::_onZoomChanged(const ViewerZoomChanged& event) {
    // Zoom is held between 0.1 and 3.0, so a request of 5 becomes 3.0. A change smaller than 0.001
    // emits no state.
    const double zoom = std::clamp(event.zoom, 0.1, 3.0);
    if (std::abs(zoom - state().canvasZoom) >= 0.001) emitState(state().copyWith({.canvasZoom = zoom}));
}

QPointF ViewerBloc::_storeAnnotationPoint(const std::vector<CanvasElement>& elements,
                                          const std::optional<QString>& imageId, QPointF point,
                                          AnnotationCoordinateSpace space) const {
    // Without an image id the point stays in display coordinates. An id whose image is no longer
    // in the list falls back the same way.
    if (!imageId || imageId->isEmpty()) return point;
    const ImageFrameComponent* image = ViewerCompositionHelper::findImage(elements, *imageId);
    if (!image) return point;
    // The conversion needs the current zoom, because display points are scaled by it. Workspace
    // marks keep the point exactly as given.
    const double s = state().canvasZoom;
    switch (space) {
    case AnnotationCoordinateSpace::imageFrame:
        return ViewerCompositionHelper::canvasPointToImageFrame(*image, point, &elements, s);
    case AnnotationCoordinateSpace::imageContent:
        return ViewerCompositionHelper::canvasPointToImageContent(*image, point, &elements, s);
    case AnnotationCoordinateSpace::workspace: break;
    }
    return point;
}

std::optional<QString> ViewerBloc::_findTopImageIdAtPoint(QPointF point) const {
    // The graph is rebuilt from the shown frame on every call, so it matches the frame as it is at
    // that moment.
    const auto document = ViewerDocumentGraphService::build(state().frame);
    const auto image = ViewerDocumentGraphService::topImageAtPoint(document, point, state().canvasZoom);
    return image ? std::optional<QString>(image->id) : std::nullopt;
}

AnnotationElement ViewerBloc::_newAnnotation(AnnotationType type) const {
    const ViewerState& s = state();
    // Opacity starts at 1 and the font at a fixed family, whatever the active values are. Callers
    // then override what their type needs, such as highlighter opacity or a panel's font.
    AnnotationElement a;
    a.id = newId();
    a.type = type;
    a.color = s.activeColor;
    a.strokeWidth = s.activeStrokeWidth;
    a.textSize = s.activeTextSize;
    a.opacity = 1.0;
    a.fontFamily = QStringLiteral("Segoe UI");
    // nextZ places the new element above the existing ones; _appended then normalizes the z values
    // of the whole list.
    a.zIndex = nextZ(s.frame->elements());
    return a;
}

FramePtr ViewerBloc::_appended(const CanvasElement& element) const {
    std::vector<CanvasElement> elements = state().frame->elements();
    elements.push_back(element);
    // A new frame is built from a copy of the list, so the shown frame stays unchanged and can
    // serve as the undo entry.
    return state().frame->copyWith(std::nullopt, normalizeZ(elements));
}

void ViewerBloc::_onAnnotationStarted(const ViewerAnnotationStarted& event) {
    const ViewerState& s = state();
    if (isTapTool(s.activeTool)) return;
    const auto imageId = _findTopImageIdAtPoint(event.point);
    // A press over an image attaches the mark to the top-most image there and stores its points in
    // that image's content coordinates; elsewhere they stay in workspace coordinates.
    const auto space = imageId ? AnnotationCoordinateSpace::imageContent : AnnotationCoordinateSpace::workspace;
    const QPointF p = _storeAnnotationPoint(s.frame->elements(), imageId, event.point, space);

    AnnotationElement a = _newAnnotation(s.activeTool);
    a.attachedImageId = imageId;
    a.coordinateSpace = space;
    a.position = p;
    if (s.activeTool == AnnotationType::stepMarker) {
        // A marker is complete with the press.
        a.text = QString::number(s.activeStepMarkerNext);
        const FramePtr previous = s.frame;
        // The marker is committed at once and the counter advances: with activeStepMarkerNext at
        // 4, this marker reads "4" and the next one gets 5.
        _commitFrame(_appended(a), previous,
                     {.activeStepMarkerNext = s.activeStepMarkerNext + 1, .selectedElementId = a.id});
        return;
    }
    // Only highlighter and blur take the active opacity; other drawn marks stay fully opaque.
    if (a.type == AnnotationType::highlighter || a.type == AnnotationType::blur) a.opacity = s.activeOpacity;
    // The start and end are the same at the press, and a pencil's path begins with that single
    // point.
    a.endPosition = p;
    a.points = {p};
    // The frame from before the stroke is kept so the whole drag, however many updates it has,
    // becomes one undo step when it finishes. Updates emit frames without touching the history.
    _drawingStartFrame = s.frame;
    emitState(s.copyWith({.frame = _appended(a), .isDrawing = true, .selectedElementId = a.id}));
}

void ViewerBloc::_onAnnotationUpdated(const ViewerAnnotationUpdated& event) {
    const ViewerState& s = state();
    // This acts only while a stroke is in progress. The mark being drawn is taken to be the list's
    // last element, because the press appended it.
    if (!s.isDrawing || s.frame->elements().empty()) return;
    const auto* mark = std::get_if<AnnotationElement>(&s.frame->elements().back());
    if (!mark) return;
    // Each new point uses the attachment and coordinate space the mark got at the press, so a drag
    // that leaves the image still stores points in that image's coordinates.
    const QPointF p = _storeAnnotationPoint(s.frame->elements(), mark->attachedId(), event.point, mark->coordinateSpace);
    AnnotationElement extended = *mark;
    // A pencil keeps every point of its path, while other shapes only move their end. For example,
    // a shape dragged from (10,10) to (50,40) ends with endPosition (50,40), whatever points came
    // in between.
    if (mark->type == AnnotationType::pencil) {
        extended.points.push_back(p);
    } else {
        extended.endPosition = p;
    }
    std::vector<CanvasElement> elements = s.frame->elements();
    elements.back() = extended;
    emitState(s.copyWith({.frame = s.frame->copyWith(std::nullopt, std::move(elements))}));
}

void ViewerBloc::_onAnnotationFinished() {
    const ViewerState& s = state();
    if (!s.isDrawing) return;
    // Without a saved start frame, the shown frame is used as the one from before, so that undo
    // step restores the same frame.
    FramePtr previous = _drawingStartFrame ? _drawingStartFrame : s.frame;
    // Cleared before the commit so a later finish cannot reuse this stroke's start frame.
    _drawingStartFrame.reset();
    _commitFrame(s.frame, previous, {});
}

void ViewerBloc::_onTextAdded(const ViewerTextAdded& event) {
    const ViewerState& s = state();
    // Text made only of spaces adds nothing and records no step.
    const QString text = event.text.trimmed();
    if (text.isEmpty()) return;
    const auto imageId = _findTopImageIdAtPoint(event.point);
    const auto space = imageId ? AnnotationCoordinateSpace::imageContent : AnnotationCoordinateSpace::workspace;
    // Only the comment-bubble tool keeps its own type; any other active tool produces plain text.
    AnnotationElement a = _newAnnotation(s.activeTool == AnnotationType::commentBubble ? AnnotationType::commentBubble
                                                                                       : AnnotationType::text);
    a.text = text;
    a.attachedImageId = imageId;
    a.coordinateSpace = space;
    a.position = _storeAnnotationPoint(s.frame->elements(), imageId, event.point, space);
    const FramePtr previous = s.frame;
    // After the text is placed, the tool returns to selection with the new element selected.
    _commitFrame(_appended(a), previous, {.activeTool = AnnotationType::selection, .selectedElementId = a.id});
}

QRectF ViewerBloc::_initialRichTextPanelRect(QPointF point, const QRectF& bounds) {
    // On bounds smaller than the panel the upper bounds win: the panel fits the bounds.
    const double left = clampRange(point.x(), bounds.left(), bounds.right() - 380);
    const double top = clampRange(point.y(), bounds.top(), bounds.bottom() - 220);
    // The default panel is 380 by 220 and shrinks to fit smaller bounds. For example, a point at
    // (900, 50) in bounds of 1000 by 800 at the origin gives left 620, top 50 and a size of 380 by
    // 220, so the panel ends at the right edge.
    const double width = clampRange(380, 220, bounds.width());
    const double height = clampRange(220, 140, bounds.height());
    return {left, top, width, height};
}

void ViewerBloc::_onRichTextPanelAdded(const ViewerRichTextPanelAdded& event) {
    const ViewerState& s = state();
    const auto& elements = s.frame->elements();
    const auto imageId = _findTopImageIdAtPoint(event.point);
    // Panels on an image are stored in its frame coordinates, unlike the marks placed by press or
    // text, which use its content coordinates.
    const auto space = imageId ? AnnotationCoordinateSpace::imageFrame : AnnotationCoordinateSpace::workspace;
    const ImageFrameComponent* image = imageId ? ViewerCompositionHelper::findImage(elements, *imageId) : nullptr;
    // The panel is sized and clamped in display coordinates, either to the image's visible content
    // area or to the whole canvas from the origin.
    const QRectF bounds = image ? ViewerCompositionHelper::imageContentViewportRect(*image, &elements, s.canvasZoom)
                                : QRectF(QPointF(0, 0), s.frame->canvasSize());
    const QRectF box = _initialRichTextPanelRect(event.point, bounds);

    AnnotationElement a = _newAnnotation(AnnotationType::richTextPanel);
    a.richTextDelta = AnnotationElement::emptyRichTextDelta();
    a.fontFamily = s.activeFontFamily;
    a.isBold = s.activeTextBold;
    a.isItalic = s.activeTextItalic;
    a.hasShadow = s.activeTextShadow;
    a.backgroundColor = s.activeTextPanelBackgroundColor;
    a.panelBorderColor = s.activeTextPanelBorderColor;
    a.panelBorderWidth = s.activeTextPanelBorderWidth;
    a.panelAlignment = s.activeTextPanelAlignment;
    a.attachedImageId = imageId;
    a.coordinateSpace = space;
    // The two corners are converted one by one, so the stored rectangle is the display box mapped
    // into the chosen space.
    a.position = _storeAnnotationPoint(elements, imageId, box.topLeft(), space);
    a.endPosition = _storeAnnotationPoint(elements, imageId, box.bottomRight(), space);
    const FramePtr previous = s.frame;
    _commitFrame(_appended(a), previous, {.activeTool = AnnotationType::selection, .selectedElementId = a.id});
}

}  // namespace zentrova
