#pragma once

#include "features/viewer/presentation/ViewerCanvasPainter.h"
#include "features/viewer/presentation/ViewerState.h"
#include "features/viewer/presentation/canvas/ViewerCanvasInteractionService.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zentrova {

class ViewerBloc;
class ViewerDialogs;

// The editing surface: exactly the frame's canvas size, painting the frame and turning
// pointer gestures into editor events according to the active tool. Positions are canvas
// units (widget coordinates).
class ViewerCanvas : public QWidget {
    Q_OBJECT
public:
    enum class _DragMode { none, draw, moveElement, resizeElement };
    // A press that moves this far (in units) before its release is a drag, not a tap.
    static constexpr double kPanSlop = 3;

    ViewerCanvas(ViewerBloc& bloc, ViewerDialogs& dialogs, QWidget* parent = nullptr);

    // What the page decides: the zoom shown and the element left out while it is edited
    // elsewhere.
    void setView(double zoom, std::optional<QString> hiddenElementId);
    void setRichTextEditCallback(std::function<void(const QString&)> callback);
    double zoom() const { return _zoom; }

    // The gestures, also reachable by tests that need exact canvas positions.
    void _onTapDown(QPointF point);
    void _onDoubleTapDown(QPointF point);
    void _onPanStart(QPointF point);
    void _onPanUpdate(QPointF point);
    void _onPanEnd();
    bool _ensureEditableZoom(const ViewerState& state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void _syncWithState();
    QCoro::Task<> _promptForText(QPointF point);
    void _startMove(const CanvasElement& element, QPointF point);
    void _startResize(const CanvasElement& element, ViewerImageResizeHandle handle, QPointF point);
    void _resetDrag();
    bool _stillShown() const;

    ViewerBloc& _bloc;
    ViewerDialogs& _dialogs;
    double _zoom = 1.0;
    std::optional<QString> _hiddenElementId;
    std::function<void(const QString&)> _onEditRichText;
    std::optional<ViewerCanvasPainter> _painter;

    // The drag under way.
    _DragMode _dragMode = _DragMode::none;
    std::optional<QString> _draggedElementId;
    QPointF _dragGrabOffset;
    QPointF _dragStartPoint;
    QRectF _dragStartRect;
    ViewerImageResizeHandle _activeHandle = ViewerImageResizeHandle::none;

    // Telling taps from drags.
    std::optional<QPointF> _pressPoint;
    bool _panning = false;
    bool _swallowRelease = false;
    bool _imageShown = false;  // for the event log: the first frame that shows an image
};

}  // namespace zentrova
