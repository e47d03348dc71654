// The painting half of ViewerCompositionHelper: one routine for the canvas on screen and for
// exported compositions. Stroke widths, text sizes and marker radii stay in canvas units at
// every zoom; only positions follow the geometry of the document.
#include "core/utils/DrawingHelpers.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/domain/ViewerDocumentGraphService.h"
#include "features/viewer/presentation/ScaledImageCache.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zentrova {
namespace {

QColor argb(std::uint32_t value) { return QColor::fromRgba(value); }

QColor withAlpha(std::uint32_t value, double alpha) {
    QColor c = argb(value);
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// A text laid out in lines of at most `width`, cut after `maxLines` (no ellipsis).
struct TextBlock {
    std::unique_ptr<QTextLayout> layout;
    QSizeF size;

    TextBlock(const QString& text, const QFont& font, double width, int maxLines)
        : layout(std::make_unique<QTextLayout>(text, font)) {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(Qt::LeftToRight);
        layout->setTextOption(option);
        layout->beginLayout();
        double y = 0, widest = 0;
        for (int n = 0; n < maxLines; ++n) {
            QTextLine line = layout->createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout->endLayout();
        size = QSizeF(widest, y);
    }

    void draw(QPainter& canvas, QPointF at, const QColor& colour) const {
        canvas.save();
        canvas.setPen(colour);
        for (int i = 0; i < layout->lineCount(); ++i) layout->lineAt(i).draw(&canvas, at);
        canvas.restore();
    }
};

// What a mark can cover once painted, generously: marks wholly outside the visible area
// are skipped, which matters when only a band or an exposed part of the canvas is painted.
std::optional<QRectF> paintedExtent(const AnnotationElement& a) {
    const double w = a.strokeWidth;
    const double f = std::max(a.textSize, 12.0);
    switch (a.type) {
    case AnnotationType::arrow:
    case AnnotationType::rectangle:
    case AnnotationType::circle:
    case AnnotationType::highlighter:
    case AnnotationType::blur: {
        if (!a.endPosition) return QRectF();
        const double grow = w + 16;  // the stroke and an arrow head
        return ViewerCompositionHelper::normalizedRect(a.position, *a.endPosition).adjusted(-grow, -grow, grow, grow);
    }
    case AnnotationType::pencil: {
        if (a.points.empty()) return QRectF();
        return ViewerCompositionHelper::pointsBounds(a.points).adjusted(-w - 2, -w - 2, w + 2, w + 2);
    }
    // Texts wrap at their box width and stop after a few lines.
    case AnnotationType::text: return QRectF(a.position, QSizeF(600, 6 * 2 * f)).adjusted(-8, -8, 8, 8);
    case AnnotationType::commentBubble:
        return QRectF(a.position, QSizeF(460 + 28, 4 * 2 * f + 20 + 16)).adjusted(-8, -8, 8, 8);
    case AnnotationType::stepMarker: {
        const double half = 20 + 10 * static_cast<double>(a.text.size());
        return QRectF(a.position - QPointF(half, half), QSizeF(2 * half, 2 * half));
    }
    case AnnotationType::richTextPanel: {
        const QRectF box = a.endPosition ? ViewerCompositionHelper::normalizedRect(a.position, *a.endPosition)
                                         : QRectF(a.position, QSizeF(ViewerCompositionHelper::kDefaultPanelWidth,
                                                                     ViewerCompositionHelper::kDefaultPanelHeight));
        return box.adjusted(-16, -16, 16, 28);  // border, and a shadow below
    }
    case AnnotationType::eraser:
    case AnnotationType::selection: break;
    }
    return std::nullopt;
}

// The part of the canvas the painter can reach, in canvas units.
QRectF visibleArea(const QPainter& canvas) {
    const QPaintDevice* device = canvas.device();
    QRectF area = canvas.worldTransform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    if (canvas.hasClipping()) area &= canvas.clipBoundingRect();
    return area;
}

QFont fontOf(double pixelSize, int weight) {
    QFont font;
    font.setPixelSize(std::max(1, static_cast<int>(std::round(pixelSize))));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

}  // namespace

void ViewerCompositionHelper::paintFrame(QPainter& canvas, const FramePtr& frame, double contentZoom, bool forExport,
                                         const std::optional<QString>& hiddenElementId) {
    const double zoom = forExport ? 1.0 : contentZoom;
    const QRectF whole(QPointF(0, 0), frame->canvasSize());
    if (forExport) {
        canvas.fillRect(whole, argb(frame->backgroundColor()));
    } else {
        canvas.fillRect(whole, argb(0xFF1A1D22));
        canvas.save();
        canvas.setPen(QPen(argb(0x22FFFFFF), 1.0));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(whole);
        canvas.restore();
    }
    const auto& elements = frame->elements();
    const bool hiding = !forExport && hiddenElementId && !hiddenElementId->isEmpty();
    const QRectF visible = visibleArea(canvas);
    for (const auto& element : ViewerDocumentGraphService::build(frame).orderedElements()) {
        if (hiding && elementId(element) == *hiddenElementId) continue;
        if (const auto* image = std::get_if<ImageFrameComponent>(&element)) {
            const double border = std::max(image->style.borderWidth, 0.0);
            const QRectF extent = imageFrameRect(*image, &elements, zoom).adjusted(-border, -border, border, border);
            if (extent.intersects(visible)) _drawImage(canvas, elements, *image, forExport, zoom);
        } else if (const auto* annotation = std::get_if<AnnotationElement>(&element)) {
            const AnnotationElement projected = projectAnnotation(elements, *annotation, zoom);
            const auto extent = paintedExtent(projected);
            if (!extent || extent->intersects(visible)) _drawAnnotation(canvas, projected, *annotation);
        }
    }
}

void ViewerCompositionHelper::_drawImage(QPainter& canvas, const Elements& elements, const ImageFrameComponent& image,
                                         bool forExport, double zoom) {
    const QRectF frameRect = imageFrameRect(image, &elements, zoom);
    const QRectF viewport = imageContentViewportRect(image, &elements, zoom);
    const QRectF target = imageDrawRect(image, &elements, zoom);
    const double o = std::clamp(image.style.backgroundOpacity, 0.0, 1.0);
    // An almost transparent frame would let the workspace show through: it is filled dark.
    canvas.fillRect(frameRect, o > 0.01 ? withAlpha(image.style.backgroundColor, o) : argb(0xFF101010));
    if (image.image && !image.image->isNull()) {
        canvas.save();
        canvas.setClipRect(viewport, Qt::IntersectClip);
        const QTransform& device = canvas.transform();
        if (!forExport && device.type() <= QTransform::TxScale) {
            // On screen the picture is scaled once to its size in pixels and then copied.
            const QRectF pixels = device.mapRect(target);
            const QSize size = pixels.size().toSize();
            if (!size.isEmpty()) {
                const QImage scaled = ScaledImageCache::scaled(*image.image, size);
                canvas.resetTransform();
                canvas.drawImage(pixels.topLeft().toPoint(), scaled);
            }
        } else {
            canvas.drawImage(target, *image.image, QRectF(QPointF(0, 0), QSizeF(image.image->size())));
        }
        canvas.restore();
    }
    if (image.style.borderWidth > 0) {
        canvas.save();
        canvas.setPen(QPen(argb(image.style.borderColor), image.style.borderWidth));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(frameRect);
        canvas.restore();
    }
}

void ViewerCompositionHelper::_drawAnnotation(QPainter& canvas, const AnnotationElement& a,
                                              const AnnotationElement& annotation) {
    const QPen stroke(argb(a.color), a.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const double o = std::clamp(a.opacity, 0.05, 1.0);
    switch (a.type) {
    case AnnotationType::arrow:
        if (a.endPosition) DrawingHelpers::drawArrow(canvas, a.position, *a.endPosition, stroke);
        break;
    case AnnotationType::rectangle:
        if (a.endPosition) DrawingHelpers::drawRectangle(canvas, a.position, *a.endPosition, stroke);
        break;
    case AnnotationType::circle:
        if (a.endPosition) DrawingHelpers::drawCircle(canvas, a.position, *a.endPosition, stroke);
        break;
    case AnnotationType::highlighter:
        if (a.endPosition) canvas.fillRect(normalizedRect(a.position, *a.endPosition), withAlpha(a.color, o));
        break;
    case AnnotationType::pencil:
        if (a.points.size() >= 2) {
            canvas.save();
            canvas.setPen(stroke);
            canvas.drawPolyline(a.points.data(), static_cast<int>(a.points.size()));
            canvas.restore();
        }
        break;
    case AnnotationType::text: _drawText(canvas, a); break;
    case AnnotationType::richTextPanel: _drawRichTextPanel(canvas, a, annotation); break;
    case AnnotationType::commentBubble: _drawCommentBubble(canvas, a); break;
    case AnnotationType::blur:
        if (a.endPosition) _drawPixelateMask(canvas, normalizedRect(a.position, *a.endPosition), a.color, o);
        break;
    case AnnotationType::stepMarker: _drawStepMarker(canvas, a); break;
    case AnnotationType::eraser:
    case AnnotationType::selection: break;
    }
}

void ViewerCompositionHelper::_drawText(QPainter& canvas, const AnnotationElement& a) {
    const TextBlock block(a.text, fontOf(std::max(a.textSize, 12.0), QFont::DemiBold), 600, 6);
    block.draw(canvas, a.position, argb(a.color));
}

void ViewerCompositionHelper::_drawCommentBubble(QPainter& canvas, const AnnotationElement& a) {
    const TextBlock block(a.text, fontOf(std::max(a.textSize, 12.0), QFont::DemiBold), 460, 4);
    const QRectF box(a.position, QSizeF(block.size.width() + 28, block.size.height() + 20));
    const double b = box.bottom(), x = box.left();
    canvas.save();
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(argb(a.color));
    canvas.drawRoundedRect(box, 12, 12);
    canvas.drawPolygon(QPolygonF{QPointF(x + 18, b - 4), QPointF(x + 8, b + 12), QPointF(x + 30, b - 2)});
    canvas.restore();
    block.draw(canvas, QPointF(x + 14, a.position.y() + 10), Qt::white);
}

void ViewerCompositionHelper::_drawPixelateMask(QPainter& canvas, const QRectF& rect, std::uint32_t colour,
                                                double opacity) {
    // A veil and a checkerboard: the pixels beneath are never read, so nothing of them leaks.
    canvas.fillRect(rect, withAlpha(0xFF000000, 0.18 * opacity + 0.18));
    // The board is one tile of 2 x 2 cells repeated from the mask's corner: one fill, however
    // many cells. Its cells are sampled, never smoothed, so their edges stay sharp at any scale.
    constexpr int kCell = 10;
    QImage tile(2 * kCell, 2 * kCell, QImage::Format_ARGB32_Premultiplied);
    tile.fill(withAlpha(colour, 0.22));
    {
        QPainter cells(&tile);
        cells.setCompositionMode(QPainter::CompositionMode_Source);
        cells.fillRect(0, 0, kCell, kCell, withAlpha(0xFF000000, 0.36));
        cells.fillRect(kCell, kCell, kCell, kCell, withAlpha(0xFF000000, 0.36));
    }
    QBrush board(tile);
    board.setTransform(QTransform::fromTranslate(rect.left(), rect.top()));
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.fillRect(rect, board);
    canvas.restore();
    canvas.save();
    canvas.setPen(QPen(withAlpha(colour, 0.85), 1.4));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(rect);
    canvas.restore();
}

void ViewerCompositionHelper::_drawStepMarker(QPainter& canvas, const AnnotationElement& a) {
    canvas.save();
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(argb(a.color));
    canvas.drawEllipse(a.position, 16, 16);
    canvas.restore();
    const TextBlock block(a.text, fontOf(13, QFont::Bold), 1e6, 1);
    block.draw(canvas, a.position - QPointF(block.size.width() / 2, block.size.height() / 2), Qt::white);
}

}  // namespace zentrova
