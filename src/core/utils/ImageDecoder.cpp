#include "core/utils/ImageDecoder.h"

#include "core/utils/Background.h"
#include "platform/LargeBuffer.h"

#include <QBuffer>
#include <QImageReader>

namespace zentrova {

namespace {
constexpr qint64 kLargePixels = 1 << 20;

// The buffer below is sized from the file's header before anything is decoded, which skips
// the reader's own allocation check: a header of a few bytes could ask for gigabytes. The
// same limit as the reader's applies (128 MB by default, which a 7680 x 4320 capture fits).
bool withinAllocationLimit(QSize size) {
    const qint64 limitMb = QImageReader::allocationLimit();
    return limitMb <= 0 || qint64(size.width()) * size.height() * 4 <= (limitMb << 20);
}

void releaseBuffer(void* buffer) { delete static_cast<platform::LargeBuffer*>(buffer); }
}  // namespace

QImage ImageDecoder::decode(const QByteArray& bytes) {
    QByteArray data = bytes;  // shared, not copied
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    QImage image;
    if (size.isValid() && qint64(size.width()) * size.height() >= kLargePixels &&
        (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32)) {
        if (!withinAllocationLimit(size)) return {};
        auto* buffer = new platform::LargeBuffer(
            platform::LargeBuffer::allocate(static_cast<std::size_t>(size.width()) * size.height() * 4));
        // The reader decodes into an image of its own size and format as it stands.
        image = QImage(buffer->data(), size.width(), size.height(), size.width() * 4, format, releaseBuffer, buffer);
    }
    if (!reader.read(&image)) return {};
    return image;
}

QCoro::Task<QImage> ImageDecoder::decodeInBackground(QByteArray bytes) {
    return async::inBackground([bytes] { return decode(bytes); });
}

}  // namespace zentrova
