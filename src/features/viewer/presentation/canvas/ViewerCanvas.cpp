/*
 * Paints the bloc's current frame with a ViewerCanvasPainter and turns left-button mouse input
 * into bloc events. The press, move, release and double-click handlers tell a tap, a drag that
 * passes kPanSlop and a double click apart, then hand off to the tap, double-tap and pan routines.
 * A pan start picks a mode, either drawing, moving or resizing, and keeps the dragged id, grip
 * offset, start point, start rect and handle in fields until _onPanEnd sends the finishing event
 * and _resetDrag clears them. The zoom and the hidden element come from setView; every state
 * change rebuilds the painter but repaints only when it differs.
 */
#include "features/viewer/presentation/canvas/ViewerCanvas.h"

#include "core/utils/Detached.h"
#include "core/utils/EventLog.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerBloc.h"
#include "features/viewer/presentation/canvas/ViewerCanvasTextActions.h"
#include "features/viewer/presentation/page/ViewerDialogs.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace zentrova {

using Service = ViewerCanvasInteractionService;

// Qt is told not to clear the background before painting. Move events arrive only while a button
// is held. The first sync sizes the widget and builds the painter before any state change is
// signalled.
ViewerCanvas::ViewerCanvas(ViewerBloc& bloc, ViewerDialogs& dialogs, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _dialogs(dialogs) {
    setObjectName(QStringLiteral("viewerCanvas"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    connect(&_bloc, &BlocBase::stateChanged, this, &ViewerCanvas::_syncWithState);
    _syncWithState();
}

// An unchanged view returns early, so no painter is rebuilt for it.
void ViewerCanvas::setView(double zoom, std::optional<QString> hiddenElementId) {
    if (zoom == _zoom && hiddenElementId == _hiddenElementId) return;
    _zoom = zoom;
    _hiddenElementId = std::move(hiddenElementId);
    _syncWithState();
}

void ViewerCanvas::setRichTextEditCallback(std::function<void(const QString&)> callback) {
    _onEditRichText = std::move(callback);
}

// The widget is fixed to the frame's canvas size. The new painter replaces the old one, and a
// repaint is queued, only when there is no painter yet or shouldRepaint reports a difference.
void ViewerCanvas::_syncWithState() {
    const ViewerState& state = _bloc.state();
    const QSize size = state.frame->canvasSize().toSize();
    if (this->size() != size) setFixedSize(size);
    ViewerCanvasPainter next(state.frame, state.selectedElementId, _zoom, _hiddenElementId);
    if (!_painter || next.shouldRepaint(*_painter)) {
        _painter = std::move(next);
        update();
    }
}

void ViewerCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!_painter) return;
    _painter->paint(painter, size());
    // Once a frame holding an image has been painted, the event is logged a single time; after
    // that the flag stays true and the elements are not scanned again.
    if (!_imageShown) {
        const auto& elements = _bloc.state().frame->elements();
        _imageShown = std::any_of(elements.begin(), elements.end(),
                                  [](const CanvasElement& e) { return std::holds_alternative<ImageFrameComponent>(e); });
        if (_imageShown) logEvent(QStringLiteral("canvas-image-shown"));
    }
}

bool ViewerCanvas::_stillShown() const { return isVisible(); }

// --- telling gestures apart --------------------------------------------------------------

void ViewerCanvas::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts a gesture, and each press starts as a possible tap.
    if (event->button() != Qt::LeftButton) return;
    _pressPoint = event->position();
    _panning = false;
}

void ViewerCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!_pressPoint) return;
    const QPointF point = event->position();
    if (!_panning) {
        // Movement shorter than kPanSlop from the press point is still a tap. Once it passes the
        // slop, the pan starts from the press point rather than the current one, so the drag
        // includes the first few units.
        if (QLineF(*_pressPoint, point).length() < kPanSlop) return;
        _panning = true;
        _onPanStart(*_pressPoint);
    }
    _onPanUpdate(point);
}

void ViewerCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // A drag ends as a pan and a swallowed release ends as nothing; only then is this a tap,
    // placed at the press point and not the release point.
    if (event->button() != Qt::LeftButton || !_pressPoint) return;
    const QPointF pressed = *_pressPoint;
    _pressPoint.reset();
    if (_panning) {
        _panning = false;
        _onPanEnd();
        return;
    }
    if (_swallowRelease) {  // the second click of a double click
        _swallowRelease = false;
        return;
    }
    _onTapDown(pressed);
}

// Qt sends a press, a release, a double click and a second release. Setting the press point lets a
// drag after the double click pan, and the flag keeps the second release from also becoming a tap.
void ViewerCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    _pressPoint = event->position();
    _panning = false;
    _swallowRelease = true;
    _onDoubleTapDown(event->position());
}

// --- taps ------------------------------------------------------------------------------

bool ViewerCanvas::_ensureEditableZoom(const ViewerState& state) {
    // Below 0.75 the gesture only asks for zoom 0.75 and returns true, so the caller drops it: at
    // zoom 0.5 the first click just zooms in and the next one edits.
    if (state.canvasZoom >= 0.75) return false;
    _bloc.add(ViewerZoomChanged{0.75});
    return true;
}

void ViewerCanvas::_onTapDown(QPointF point) {
    const ViewerState state = _bloc.state();
    // Selecting works at any zoom, because it runs before the zoom check; a tap on empty space
    // sends nullopt and clears the selection.
    if (state.activeTool == AnnotationType::selection) {
        const auto hit = Service::hitTest(state.frame, point, _zoom);
        _bloc.add(ViewerElementSelected{hit ? std::optional<QString>(elementId(*hit)) : std::nullopt});
        return;
    }
    if (_ensureEditableZoom(state)) return;
    switch (state.activeTool) {
    case AnnotationType::eraser:
        // The eraser takes marks and added images; a click that reaches only the capture
        // being edited (the locked base) erases nothing.
        if (const auto hit = Service::hitTest(state.frame, point, _zoom)) {
            const auto* image = std::get_if<ImageFrameComponent>(&*hit);
            if (!image || !image->isLockedBase) _bloc.add(ViewerElementDeleted{elementId(*hit)});
        }
        break;
    case AnnotationType::richTextPanel: _bloc.add(ViewerRichTextPanelAdded{point}); break;
    case AnnotationType::text:
    // The prompt runs as a detached coroutine, so this handler returns at once.
    case AnnotationType::commentBubble: runDetached(_promptForText(point), "ViewerCanvas::_promptForText"); break;
    case AnnotationType::stepMarker: {
        const auto hit = Service::hitTest(state.frame, point, _zoom);
        const auto* marker = hit ? std::get_if<AnnotationElement>(&*hit) : nullptr;
        // Tapping an existing marker selects it instead of placing a new marker on top of it.
        if (marker && marker->type == AnnotationType::stepMarker) {
            _bloc.add(ViewerElementSelected{marker->id});
        } else {
            _bloc.add(ViewerAnnotationStarted{point});
        }
        break;
    }
    default: break;  // the drawing tools draw by dragging
    }
}

QCoro::Task<> ViewerCanvas::_promptForText(QPointF point) {
    QPointer<ViewerCanvas> self(this);
    const std::optional<QString> text = co_await _dialogs.promptText(this, QString(), QStringLiteral("Agregar texto"));
    // The QPointer catches a canvas destroyed while the dialog was open, and _stillShown catches
    // one that was hidden. In either case the answer is dropped.
    if (!self || !self->_stillShown()) co_return;
    // Blank or cancelled input sends the tool back to selection; otherwise the text is added
    // trimmed.
    if (text && !text->trimmed().isEmpty()) {
        _bloc.add(ViewerTextAdded{point, text->trimmed()});
    } else {
        _bloc.add(ViewerToolChanged{AnnotationType::selection});
    }
}

void ViewerCanvas::_onDoubleTapDown(QPointF point) {
    const ViewerState state = _bloc.state();
    const auto hit = Service::hitTest(state.frame, point, _zoom);
    const auto* annotation = hit ? std::get_if<AnnotationElement>(&*hit) : nullptr;
    // A double click on a rich-text panel selects it and opens its editor through the callback;
    // any other double click goes to ViewerCanvasTextActions.
    if (annotation && annotation->type == AnnotationType::richTextPanel) {
        _bloc.add(ViewerElementSelected{annotation->id});
        if (_onEditRichText) _onEditRichText(annotation->id);
        return;
    }
    runDetached(ViewerCanvasTextActions::handleDoubleTapDown(this, _bloc, _dialogs, point, state, _zoom),
                "ViewerCanvasTextActions::handleDoubleTapDown");
}

// --- drags -----------------------------------------------------------------------------

void ViewerCanvas::_startMove(const CanvasElement& element, QPointF point) {
    const auto& elements = _bloc.state().frame->elements();
    _dragMode = _DragMode::moveElement;
    _draggedElementId = elementId(element);
    _activeHandle = ViewerImageResizeHandle::none;
    if (const auto* image = std::get_if<ImageFrameComponent>(&element)) {
        // The grip offset is the pointer minus the element's displayed top-left corner, so during
        // the move the element keeps the same spot under the pointer.
        _dragGrabOffset = point - ViewerCompositionHelper::imageFrameRect(*image, &elements, _zoom).topLeft();
    } else {
        const auto& annotation = std::get<AnnotationElement>(element);
        _dragGrabOffset = point - ViewerCompositionHelper::projectAnnotation(elements, annotation, _zoom).position;
    }
    _bloc.add(ViewerInteractionStarted{});
}

void ViewerCanvas::_startResize(const CanvasElement& element, ViewerImageResizeHandle handle, QPointF point) {
    const auto& elements = _bloc.state().frame->elements();
    _dragMode = _DragMode::resizeElement;
    _draggedElementId = elementId(element);
    _activeHandle = handle;
    // Each update measures from this start point and start rect, so the resize is recomputed from
    // the start every time and never accumulates.
    _dragStartPoint = point;
    if (const auto* image = std::get_if<ImageFrameComponent>(&element)) {
        _dragStartRect = ViewerCompositionHelper::imageFrameRect(*image, &elements, _zoom);
    } else {
        // The mark's own bounds, not the selection outline 4 units outside them: the editor
        // fits the mark to the rectangle it is sent, so starting from the outline would
        // grow the mark by 8 units at every touch of a handle.
        _dragStartRect = ViewerCompositionHelper::elementBounds(element, elements, _zoom);
    }
    _bloc.add(ViewerInteractionStarted{});
}

void ViewerCanvas::_onPanStart(QPointF point) {
    const ViewerState state = _bloc.state();
    // Drags need the same minimum zoom as taps. Text, panel, comment and eraser tools ignore
    // drags, step markers drag only existing markers, and every other tool starts drawing.
    if (_ensureEditableZoom(state)) return;
    const auto& elements = state.frame->elements();
    switch (state.activeTool) {
    case AnnotationType::text:
    case AnnotationType::richTextPanel:
    case AnnotationType::commentBubble:
    case AnnotationType::eraser: return;
    case AnnotationType::stepMarker: {
        const auto hit = Service::hitTest(state.frame, point, _zoom);
        const auto* marker = hit ? std::get_if<AnnotationElement>(&*hit) : nullptr;
        if (!marker || marker->type != AnnotationType::stepMarker) return;
        _bloc.add(ViewerElementSelected{marker->id});
        _startMove(*hit, point);
        return;
    }
    case AnnotationType::selection: break;
    default:
        _dragMode = _DragMode::draw;
        _bloc.add(ViewerAnnotationStarted{point});
        return;
    }

    // Under the selection tool the order is: a mark that is hit, by its handle or its body; the
    // selected image, by a handle or from inside; the top image's handle; the top image's body.
    // When nothing is hit, the selection is cleared.
    const auto selected = Service::selectedElement(state);
    const ImageFrameComponent* selectedImage = selected ? std::get_if<ImageFrameComponent>(&*selected) : nullptr;
    const auto hit = Service::hitTest(state.frame, point, _zoom);
    // Marks in front win over image handles.
    if (hit && std::holds_alternative<AnnotationElement>(*hit)) {
        _bloc.add(ViewerElementSelected{elementId(*hit)});
        const auto handle = Service::hitTestElementResizeHandle(*hit, elements, point, _zoom);
        if (handle != ViewerImageResizeHandle::none) {
            _startResize(*hit, handle, point);
        } else {
            _startMove(*hit, point);
        }
        return;
    }
    if (selectedImage) {
        const auto handle = Service::hitTestFrameResizeHandles(*selectedImage, elements, point, _zoom);
        if (handle != ViewerImageResizeHandle::none) {
            _startResize(*selected, handle, point);
            return;
        }
        // The selected image moves even where another image lies in front of it.
        if (Service::isInsideImageFrame(*selectedImage, point, elements, _zoom)) {
            _startMove(*selected, point);
            return;
        }
    }
    if (const auto resize = Service::hitTopImageResizeHandle(state.frame, point, _zoom)) {
        _bloc.add(ViewerElementSelected{resize->image.id});
        _startResize(resize->image, resize->handle, point);
        return;
    }
    if (const auto image = Service::hitTopImageFrame(state.frame, point, _zoom)) {
        _bloc.add(ViewerElementSelected{image->id});
        _startMove(*image, point);
        return;
    }
    _bloc.add(ViewerElementSelected{std::nullopt});
}

void ViewerCanvas::_onPanUpdate(QPointF point) {
    const ViewerState& state = _bloc.state();
    switch (_dragMode) {
    case _DragMode::none: return;
    case _DragMode::draw:
        // Points are sent only while the bloc reports that drawing is under way.
        if (state.isDrawing) _bloc.add(ViewerAnnotationUpdated{point});
        return;
    case _DragMode::moveElement:
    case _DragMode::resizeElement: break;
    }
    // The element is looked up again by id on each move, because every event may replace the
    // frame; if it has gone, the move does nothing.
    if (!_draggedElementId) return;
    const auto& elements = state.frame->elements();
    const CanvasElement* element = nullptr;
    for (const auto& candidate : elements) {
        if (elementId(candidate) == *_draggedElementId) {
            element = &candidate;
            break;
        }
    }
    if (!element) return;
    const auto* image = std::get_if<ImageFrameComponent>(element);
    // An image's displayed corner is converted into its logical position relative to its parent;
    // an annotation is moved by its display corner as it is.
    if (_dragMode == _DragMode::moveElement) {
        const QPointF topLeft = point - _dragGrabOffset;
        if (image) {
            _bloc.add(ViewerElementMoved{
                image->id, ViewerCompositionHelper::logicalFrameTopLeftFromDisplayTopLeft(topLeft, elements,
                                                                                          image->parentId(), _zoom)});
        } else {
            _bloc.add(ViewerElementMoved{*_draggedElementId, topLeft});
        }
        return;
    }
    const QPointF delta = point - _dragStartPoint;
    const QSizeF canvas = state.frame->canvasSize();
    if (image) {
        if (_activeHandle == ViewerImageResizeHandle::none) return;
        const QRectF display = Service::computeResizedRect(delta, canvas, _activeHandle, _dragStartRect);
        const QRectF logical =
            ViewerCompositionHelper::logicalFrameRectFromDisplayRect(display, elements, image->parentId(), _zoom);
        _bloc.add(ViewerElementResized{image->id, logical.size(), logical.topLeft()});
        return;
    }
    // An annotation dragged without a handle is resized from its bottom-right corner, while an
    // image with no handle is left alone.
    const auto handle = _activeHandle == ViewerImageResizeHandle::none ? ViewerImageResizeHandle::bottomRight
                                                                       : _activeHandle;
    const QRectF rect = Service::computeResizedRect(delta, canvas, handle, _dragStartRect);
    _bloc.add(ViewerElementResized{*_draggedElementId, rect.size(), rect.topLeft()});
}

void ViewerCanvas::_onPanEnd() {
    // Only the mode that was started gets its finishing event; a drag in no mode sends nothing,
    // and every drag state is reset afterwards.
    if (_dragMode == _DragMode::draw && _bloc.state().isDrawing) {
        _bloc.add(ViewerAnnotationFinished{});
    } else if (_dragMode == _DragMode::moveElement || _dragMode == _DragMode::resizeElement) {
        _bloc.add(ViewerInteractionFinished{});
    }
    _resetDrag();
}

void ViewerCanvas::_resetDrag() {
    _dragMode = _DragMode::none;
    _draggedElementId.reset();
    _dragGrabOffset = {};
    _dragStartPoint = {};
    _dragStartRect = {};
    _activeHandle = ViewerImageResizeHandle::none;
}

}  // namespace zentrova
