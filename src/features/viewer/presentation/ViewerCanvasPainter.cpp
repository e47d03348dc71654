#include "features/viewer/presentation/ViewerCanvasPainter.h"

#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerFrameRaster.h"

#include <QPainter>

namespace zentrova {

namespace {
constexpr std::uint32_t kAccent = 0xFF40C4FF;

// Whether two frames paint the same once the hidden element is left out: typing into the panel
// being edited in place makes a new frame on every key, and none of them changes the canvas.
bool paintsTheSame(const FramePtr& a, const FramePtr& b, const std::optional<QString>& hidden) {
    if (a == b) return true;
    if (!a || !b || !hidden || a->canvasSize() != b->canvasSize() || a->backgroundColor() != b->backgroundColor() ||
        a->elements().size() != b->elements().size()) {
        return false;
    }
    for (size_t i = 0; i < a->elements().size(); ++i) {
        const CanvasElement& x = a->elements()[i];
        const CanvasElement& y = b->elements()[i];
        const auto* panelX = std::get_if<AnnotationElement>(&x);
        const auto* panelY = std::get_if<AnnotationElement>(&y);
        if (panelX && panelY && panelX->id == *hidden && panelY->id == *hidden) {
            // Only its text may differ; where it lies and how it looks still matter (the
            // selection is drawn around it).
            AnnotationElement sameText = *panelY;
            sameText.text = panelX->text;
            sameText.richTextDelta = panelX->richTextDelta;
            if (!(sameText == *panelX)) return false;
        } else if (!(x == y)) {
            return false;
        }
    }
    return true;
}
}  // namespace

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
    if (!paintsTheSame(last.frame.lock(), _frame, _hiddenElementId) || last.zoom != _zoom || last.hidden != _hiddenElementId || last.ratio != ratio ||
        last.image.deviceIndependentSize().toSize() != size) {
        last = {_frame, _zoom, _hiddenElementId, ratio,
                ViewerFrameRaster::render(_frame, _zoom, _hiddenElementId, size, ratio)};
    } else {
        last.frame = _frame;  // the same picture; the next comparison starts from this frame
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
    return previous._selectedElementId != _selectedElementId || previous._zoom != _zoom ||
           previous._hiddenElementId != _hiddenElementId ||
           !paintsTheSame(previous._frame, _frame, _hiddenElementId);
}

}  // namespace zentrova
