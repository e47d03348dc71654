/*
 * Renders a frame into a premultiplied ARGB image split into horizontal bands of rows. Each band
 * is a global thread-pool task that paints the whole frame through
 * ViewerCompositionHelper::paintFrame onto its own slice of the shared pixels. The caller blocks
 * on a semaphore until every band has finished.
 */
#include "features/viewer/presentation/ViewerFrameRaster.h"

#include "features/viewer/domain/ViewerCompositionHelper.h"

#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace zentrova {

QImage ViewerFrameRaster::render(const FramePtr& frame, double zoom, const std::optional<QString>& hiddenElementId,
                                 QSize size, qreal pixelRatio, int bands) {
    // The image is sized in device pixels: a 100×50 canvas at ratio 2 gives 200×100.
    size = (QSizeF(size) * pixelRatio).toSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    if (bands <= 0) bands = std::clamp(QThread::idealThreadCount(), 1, 4);
    // No band is cut thinner than 64 rows where that can be avoided: 200 rows allow at most 3
    // bands, and under 128 rows there is only one.
    bands = std::clamp(bands, 1, std::max(1, size.height() / 64));
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore done;
    const int rows = (size.height() + bands - 1) / bands;
    int started = 0;
    for (int top = 0; top < size.height(); top += rows, ++started) {
        const int height = std::min(rows, size.height() - top);
        pool->start([&, top, height] {
            // A band is an image over the shared pixels: no copy, and no painter crosses bands.
            QImage band(image.bits() + static_cast<qsizetype>(top) * image.bytesPerLine(), size.width(), height,
                        image.bytesPerLine(), image.format());
            QPainter painter(&band);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                                   QPainter::TextAntialiasing);
            // Translating before scaling shifts by device pixels, so image row `top` lands on the
            // band's row 0.
            painter.translate(0, -top);
            painter.scale(pixelRatio, pixelRatio);
            ViewerCompositionHelper::paintFrame(painter, frame, zoom, false, hiddenElementId);
            painter.end();
            done.release();
        });
    }
    // Waits for one release per started task, so the locals the tasks capture by reference outlive
    // them all.
    done.acquire(started);
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

}  // namespace zentrova
