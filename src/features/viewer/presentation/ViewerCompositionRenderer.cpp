#include "features/viewer/presentation/ViewerCompositionRenderer.h"

#include "core/services/PngEncoder.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "platform/LargeBuffer.h"

#include <QPainter>

#include <cmath>

namespace zentrova {
namespace {

// Opaque when the frame's opaque background lies under every output pixel: the background
// fills the canvas rectangle and everything else is painted over it.
bool coversOpaquely(const FramePtr& frame, const QRectF& rect) {
    const QRectF canvas(QPointF(0, 0), frame->canvasSize());
    return (frame->backgroundColor() >> 24) == 0xFF && canvas.contains(rect);
}

void paintInto(QImage& target, const FramePtr& frame, const QRectF& rect, double scale) {
    QPainter painter(&target);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.translate(-rect.left(), -rect.top());
    ViewerCompositionHelper::paintFrame(painter, frame, 1.0, true);
}

// The document's own capture: the root image loaded as the document's base, else the
// first root image, else the first image of all.
const ImageFrameComponent* baseCapture(const FramePtr& frame) {
    const ImageFrameComponent* firstRoot = nullptr;
    const ImageFrameComponent* first = nullptr;
    for (const auto& element : frame->elements()) {
        const auto* image = std::get_if<ImageFrameComponent>(&element);
        if (!image) continue;
        if (!first) first = image;
        if (image->parentId()) continue;
        if (image->isLockedBase) return image;
        if (!firstRoot) firstRoot = image;
    }
    return firstRoot ? firstRoot : first;
}

}  // namespace

ViewerCompositionRenderer::Resolution ViewerCompositionRenderer::resolutionFor(const FramePtr& frame) {
    const ImageFrameComponent* base = baseCapture(frame);
    if (!base || !base->image || base->image->isNull()) return {};
    const double scale = base->image->width() / base->contentSize.width();
    if (!std::isfinite(scale) || scale <= 0) return {};
    const QPointF anchor = ViewerCompositionHelper::imageDrawRect(*base, &frame->elements(), 1).topLeft();
    if (!std::isfinite(anchor.x()) || !std::isfinite(anchor.y())) return {};
    return {scale, anchor};
}

std::optional<QSize> ViewerCompositionRenderer::outputSize(const QRectF& rect, double scale) {
    // A snapped rectangle spans whole pixels up to rounding: a hair over is not one more.
    double width = std::ceil(rect.width() * scale - 1e-6);
    double height = std::ceil(rect.height() * scale - 1e-6);
    // Checked as doubles: a cast of an out-of-range value to int is undefined.
    if (!std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
    width = std::max(1.0, width);
    height = std::max(1.0, height);
    if (!(width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels)) return std::nullopt;
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

QByteArray ViewerCompositionRenderer::renderPng(const FramePtr& frame, const QRectF& rect, double scale) {
    const std::optional<QSize> pixels = outputSize(rect, scale);
    if (!pixels) return {};
    const QSize size = *pixels;
    const bool opaque = coversOpaquely(frame, rect);
    const qsizetype stride = static_cast<qsizetype>(size.width()) * 4;
    // A 4K composition makes a buffer of 33 MB or more, which in large pages costs tens
    // instead of thousands of page faults.
    platform::LargeBuffer buffer;
    try {
        buffer = platform::LargeBuffer::allocate(static_cast<size_t>(stride) * size.height());
    } catch (const std::exception&) {
        return {};
    }
    QImage image(buffer.data(), size.width(), size.height(), stride,
                 opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (!opaque) image.fill(Qt::transparent);
    paintInto(image, frame, rect, scale);
    std::string png;
    try {
        if (opaque) {
            png = PngEncoder::encodeBgrx(image.constBits(), size.width(), size.height(), static_cast<int>(stride));
        } else {
            // PNG stores straight alpha.
            image.convertTo(QImage::Format_ARGB32);
            png = PngEncoder::encodeBgra(image.constBits(), size.width(), size.height(),
                                         static_cast<int>(image.bytesPerLine()));
        }
    } catch (const std::exception&) {
        return {};
    }
    return QByteArray(png.data(), static_cast<qsizetype>(png.size()));
}

}  // namespace zentrova
