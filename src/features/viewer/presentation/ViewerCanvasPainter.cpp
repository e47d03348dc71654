#include "features/viewer/presentation/ViewerCanvasPainter.h"

#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerFrameRaster.h"

#include <QPainter>

namespace zentrova {

namespace {
constexpr std::uint32_t kAccent = 0xFF40C4FF;
}

void ViewerCanvasPainter::paint(QPainter& canvas, QSizeF) const {
    // The frame comes from the worker threads as an image, kept while only the selection
    // changes; the outline and the selection are drawn over it here.
    const qreal ratio = canvas.device() ? canvas.device()->devicePixelRatioF() : 1.0;
    const QSize size = _frame->canvasSize().toSize();
    struct Raster {
        std::weak_ptr<const FrameState> frame;
        double zoom = 0;
        std::optional<QString> hidden;
        qreal ratio = 0;
        QImage image;
    };
    static Raster last;  // painting happens on the interface thread only
    if (last.frame.lock() != _frame || last.zoom != _zoom || last.hidden != _hiddenElementId || last.ratio != ratio ||
        last.image.deviceIndependentSize().toSize() != size) {
        last = {_frame, _zoom, _hiddenElementId, ratio,
                ViewerFrameRaster::render(_frame, _zoom, _hiddenElementId, size, ratio)};
    }
    canvas.drawImage(QPointF(0, 0), last.image);
    _drawFrameOutline(canvas, _frame->canvasSize());
    if (!_selectedElementId) return;
    for (const auto& element : _frame->elements()) {
        if (elementId(element) == *_selectedElementId) {
            _drawSelection(canvas, element);
            return;
        }
    }
}

void ViewerCanvasPainter::_drawFrameOutline(QPainter& canvas, QSizeF canvasSize) const {
    canvas.save();
    canvas.setPen(QPen(QColor::fromRgba(0x3DFFFFFF), 1.0));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRectF(QPointF(0, 0), canvasSize));
    canvas.restore();
}

void ViewerCanvasPainter::_drawSelection(QPainter& canvas, const CanvasElement& element) const {
    const QRectF r = ViewerCompositionHelper::elementBounds(element, _frame->elements(), _zoom).adjusted(-4, -4, 4, 4);
    canvas.save();
    canvas.setPen(QPen(QColor::fromRgba(kAccent), 1.8));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(r);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(QColor::fromRgba(kAccent));
    for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        canvas.drawEllipse(corner, 6, 6);
    }
    const QPointF c = r.center();
    for (const QPointF& middle : {QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()), QPointF(r.left(), c.y()),
                                  QPointF(r.right(), c.y())}) {
        canvas.drawEllipse(middle, 5, 5);
    }
    canvas.restore();
}

bool ViewerCanvasPainter::shouldRepaint(const ViewerCanvasPainter& previous) const {
    return previous._frame != _frame || previous._selectedElementId != _selectedElementId ||
           previous._zoom != _zoom || previous._hiddenElementId != _hiddenElementId;
}

}  // namespace zentrova
