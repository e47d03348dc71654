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

void paintInto(QImage& target, const FramePtr& frame, const QRectF& rect) {
    QPainter painter(&target);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.scale(ViewerCompositionRenderer::kScale, ViewerCompositionRenderer::kScale);
    painter.translate(-rect.left(), -rect.top());
    ViewerCompositionHelper::paintFrame(painter, frame, 1.0, true);
}

}  // namespace

QSize ViewerCompositionRenderer::outputSize(const QRectF& rect) {
    return {std::max(1, static_cast<int>(std::ceil(rect.width() * kScale))),
            std::max(1, static_cast<int>(std::ceil(rect.height() * kScale)))};
}

QByteArray ViewerCompositionRenderer::renderPng(const FramePtr& frame, const QRectF& rect) {
    const QSize size = outputSize(rect);
    const bool opaque = coversOpaquely(frame, rect);
    const qsizetype stride = static_cast<qsizetype>(size.width()) * 4;
    // Compositions are rendered at twice the canvas resolution: a 4K capture makes a buffer
    // of some 130 MB, which in large pages costs tens instead of thousands of page faults.
    platform::LargeBuffer buffer;
    try {
        buffer = platform::LargeBuffer::allocate(static_cast<size_t>(stride) * size.height());
    } catch (const std::exception&) {
        return {};
    }
    QImage image(buffer.data(), size.width(), size.height(), stride,
                 opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (!opaque) image.fill(Qt::transparent);
    paintInto(image, frame, rect);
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
