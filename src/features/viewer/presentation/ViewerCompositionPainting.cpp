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

// The largest scaled copy of a picture the canvas makes: 2^26 pixels (256 MB), as large as
// an export may be (a 4K capture up to about 2.8 times its size). A picture shown larger than that is
// drawn from its source, only where it shows, on every paint: slower, but bounded in memory.
constexpr double kMaxScaledCopyPixels = 67108864.0;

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

    // Line breaks in `text` start a new line.
    TextBlock(const QString& text, const QFont& font, double width, int maxLines)
        : layout(std::make_unique<QTextLayout>(
              ViewerCompositionHelper::textLines(text, maxLines).join(QChar::LineSeparator), font)) {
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

// Where a picture of `pixels` drawn into `target` lands one to one on whole device pixels,
// if it does.
std::optional<QPoint> wholePixelPlacement(const QTransform& device, const QRectF& target, QSize pixels) {
    if (device.type() > QTransform::TxScale) return std::nullopt;
    const QRectF mapped = device.mapRect(target);
    constexpr double kSlack = 1e-3;  // of a pixel: what rounding leaves of an exact fit
    const auto whole = [](double v) { return std::abs(v) < 1e9 && std::abs(v - std::round(v)) < kSlack; };
    if (std::abs(mapped.width() - pixels.width()) >= kSlack || std::abs(mapped.height() - pixels.height()) >= kSlack ||
        !whole(mapped.left()) || !whole(mapped.top())) {
        return std::nullopt;
    }
    return QPoint(static_cast<int>(std::round(mapped.left())), static_cast<int>(std::round(mapped.top())));
}

// The workspace, or for export the frame's background, under everything else.
void paintBackground(QPainter& canvas, const FramePtr& frame, bool forExport) {
    const QRectF whole(QPointF(0, 0), frame->canvasSize());
    if (forExport) {
        canvas.fillRect(whole, argb(frame->backgroundColor()));
        return;
    }
    canvas.fillRect(whole, argb(0xFF1A1D22));
    canvas.save();
    canvas.setPen(QPen(argb(0x22FFFFFF), 1.0));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(whole);
    canvas.restore();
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
    paintBackground(canvas, frame, forExport);
    const bool hiding = !forExport && hiddenElementId && !hiddenElementId->isEmpty();
    const auto ordered = ViewerDocumentGraphService::build(frame).orderedElements();
    _paintElements(canvas, frame, ordered, ordered.size(), zoom, forExport, hiding ? &*hiddenElementId : nullptr,
                   true);
}

void ViewerCompositionHelper::_paintElements(QPainter& canvas, const FramePtr& frame,
                                             const std::vector<CanvasElement>& ordered, std::size_t count,
                                             double zoom, bool forExport, const QString* hiddenId, bool withMasks) {
    const auto& elements = frame->elements();
    const QRectF visible = visibleArea(canvas);
    for (std::size_t i = 0; i < count && i < ordered.size(); ++i) {
        const CanvasElement& element = ordered[i];
        if (hiddenId && elementId(element) == *hiddenId) continue;
        if (const auto* image = std::get_if<ImageFrameComponent>(&element)) {
            const double border = std::max(image->style.borderWidth, 0.0);
            const QRectF extent = imageFrameRect(*image, &elements, zoom).adjusted(-border, -border, border, border);
            // The layer a mask samples draws its pictures straight from the source: it is
            // tiny, and its scaled copies have no place in the canvas's cache.
            if (extent.intersects(visible)) _drawImage(canvas, elements, *image, forExport || !withMasks, zoom);
        } else if (const auto* annotation = std::get_if<AnnotationElement>(&element)) {
            const AnnotationElement projected = projectAnnotation(elements, *annotation, zoom);
            const auto extent = paintedExtent(projected);
            if (extent && !extent->intersects(visible)) continue;
            if (!withMasks) {
                _drawAnnotation(canvas, projected, *annotation, zoom);
                continue;
            }
            const PaintBeneath beneath = [&, i](QPainter& layer) {
                paintBackground(layer, frame, forExport);
                _paintElements(layer, frame, ordered, i, zoom, forExport, hiddenId, false);
            };
            _drawAnnotation(canvas, projected, *annotation, zoom, &beneath);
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
        const QRectF pixels = device.mapRect(target);
        // A picture shown far larger than any screen (a document can give its content any
        // size) is not scaled whole: that copy alone could take more memory than the machine
        // has. It is drawn from the source instead, only where the clip lets it show.
        const bool copyFits = pixels.width() * pixels.height() <= kMaxScaledCopyPixels;
        if (!forExport && device.type() <= QTransform::TxScale && copyFits) {
            // On screen the picture is scaled once to its size in pixels and then copied.
            const QSize size = pixels.size().toSize();
            if (!size.isEmpty()) {
                const QImage scaled = ScaledImageCache::scaled(*image.image, size);
                canvas.resetTransform();
                canvas.drawImage(pixels.topLeft().toPoint(), scaled);
            }
        } else if (const auto at = wholePixelPlacement(device, target, image.image->size())) {
            // An export at the picture's own resolution copies its pixels as they are.
            canvas.resetTransform();
            canvas.drawImage(*at, *image.image);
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
                                              const AnnotationElement& annotation, double zoom,
                                              const PaintBeneath* beneath) {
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
        if (a.endPosition && beneath) {
            _drawPixelateMask(canvas, normalizedRect(a.position, *a.endPosition), a.color, o, zoom, *beneath);
        }
        break;
    case AnnotationType::stepMarker: _drawStepMarker(canvas, a); break;
    case AnnotationType::eraser:
    case AnnotationType::selection: break;
    }
}

void ViewerCompositionHelper::_drawText(QPainter& canvas, const AnnotationElement& a) {
    const TextBlock block(a.text, fontOf(std::max(a.textSize, 12.0), QFont::DemiBold), 600, kTextMaxLines);
    block.draw(canvas, a.position, argb(a.color));
}

void ViewerCompositionHelper::_drawCommentBubble(QPainter& canvas, const AnnotationElement& a) {
    const TextBlock block(a.text, fontOf(std::max(a.textSize, 12.0), QFont::DemiBold), 460, kBubbleMaxLines);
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
                                                double opacity, double zoom, const PaintBeneath& beneath) {
    // What lies beneath becomes a coarse mosaic: one colour per cell, the average of the
    // cell, so no text or face under the mask can be read back from the picture. Cells
    // never shrink below their size in canvas units, whatever the zoom.
    const double cell = kMaskCell * std::max(1.0, zoom);
    const QRectF shown = visibleArea(canvas) & rect;
    if (!shown.isEmpty() && std::isfinite(rect.width()) && std::isfinite(rect.height())) {
        // The cells are worked out in blocks fixed to the mask's corner, so a canvas painted
        // in bands gets the very same cells as one painted whole.
        constexpr double kBlock = 32;   // cells a side
        constexpr int kSamples = 4;     // samples a side averaged into a cell
        const double columns = std::ceil(rect.width() / cell), rows = std::ceil(rect.height() / cell);
        const auto blockRange = [&](double from, double to, double origin, double total) {
            const double first = std::clamp(std::floor((from - origin) / cell), 0.0, total);
            const double last = std::clamp(std::ceil((to - origin) / cell), 0.0, total);
            return std::pair{std::floor(first / kBlock), std::ceil(last / kBlock)};
        };
        const auto [bx0, bx1] = blockRange(shown.left(), shown.right(), rect.left(), columns);
        const auto [by0, by1] = blockRange(shown.top(), shown.bottom(), rect.top(), rows);
        canvas.save();
        // Each device pixel belongs to exactly one cell and takes its colour as it is: the
        // picture beneath shows through nowhere, not even at a cell's edge.
        canvas.setRenderHint(QPainter::Antialiasing, false);
        canvas.setCompositionMode(QPainter::CompositionMode_Source);
        // Every edge is worked out from the mask's corner and its index, so that neighbouring
        // cells meet exactly, without a gap of a pixel in between.
        const auto edgeX = [&](double column) { return rect.left() + column * cell; };
        const auto edgeY = [&](double row) { return rect.top() + row * cell; };
        for (double by = by0; by < by1; ++by) {
            for (double bx = bx0; bx < bx1; ++bx) {
                const double column0 = bx * kBlock, row0 = by * kBlock;
                const int across = static_cast<int>(std::min(kBlock, columns - column0));
                const int down = static_cast<int>(std::min(kBlock, rows - row0));
                if (across <= 0 || down <= 0) continue;
                const QPointF origin(edgeX(column0), edgeY(row0));
                QImage samples(across * kSamples, down * kSamples, QImage::Format_ARGB32_Premultiplied);
                if (samples.isNull()) continue;
                samples.fill(Qt::transparent);
                {
                    QPainter layer(&samples);
                    layer.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                                         QPainter::TextAntialiasing);
                    layer.scale(kSamples / cell, kSamples / cell);
                    layer.translate(-origin);
                    beneath(layer);
                }
                const QImage cells = samples.scaled(across, down, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                for (int y = 0; y < down; ++y) {
                    for (int x = 0; x < across; ++x) {
                        const QRectF r = QRectF(QPointF(edgeX(column0 + x), edgeY(row0 + y)),
                                                QPointF(edgeX(column0 + x + 1), edgeY(row0 + y + 1))) &
                                         rect;
                        if (r.intersects(shown)) canvas.fillRect(r, QColor::fromRgba(cells.pixel(x, y)));
                    }
                }
            }
        }
        canvas.restore();
    }
    canvas.fillRect(rect, withAlpha(0xFF000000, 0.18 * opacity + 0.18));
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
