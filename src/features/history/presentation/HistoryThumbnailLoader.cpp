#include "features/history/presentation/HistoryThumbnailLoader.h"

#include "features/history/presentation/HistoryPaths.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>

namespace zentrova {

HistoryThumbnailLoader::HistoryThumbnailLoader(QObject* parent) : QObject(parent) {
    // Two workers: the machine's interface thread keeps a core while thumbnails stream in.
    _pool.setMaxThreadCount(2);
}

HistoryThumbnailLoader::~HistoryThumbnailLoader() {
    _pool.clear();
    _pool.waitForDone();
}

QImage HistoryThumbnailLoader::decode(const QString& path, int width) {
    if (!isLocalFilePath(path)) return {};
    const QFileInfo info(path);
    if (!info.isFile()) return {};  // a folder, a device or a pipe, or nothing at all
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid()) return {};
    if (size.width() > width) reader.setScaledSize(size.scaled(width, size.height(), Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Some readers ignore the scaled size: the cache holds small pictures whatever the format.
    if (image.width() > width) image = image.scaledToWidth(width, Qt::SmoothTransformation);
    return image;
}

HistoryThumbnailLoader::FileStamp HistoryThumbnailLoader::_stampOf(const QString& path) {
    if (!isLocalFilePath(path)) return {};
    const QFileInfo info(path);
    return info.exists() ? FileStamp{info.lastModified(), info.size()} : FileStamp{};
}

void HistoryThumbnailLoader::request(const QString& path) {
    if (_pending.contains(path)) return;
    const auto cached = _decoded.constFind(path);
    if (cached != _decoded.constEnd() && cached->stamp == _stampOf(path)) return;
    _pending.insert(path);
    QPointer<HistoryThumbnailLoader> self(this);
    _pool.start([self, path] {
        // Taken before reading: a write that lands during the decode shows as a change next time.
        const FileStamp stamp = _stampOf(path);
        QImage image = decode(path);
        // Delivered on the interface thread; the loader waits for its workers before it goes,
        // so `self` is either there or being destroyed, which the guard sees.
        QMetaObject::invokeMethod(
            self.data(),
            [self, path, decoded = Decoded{std::move(image), stamp}] {
                if (!self) return;
                self->_pending.remove(path);
                self->_decoded.insert(path, decoded);
                Q_EMIT self->thumbnailReady(path);
            },
            Qt::QueuedConnection);
    });
}

std::optional<QImage> HistoryThumbnailLoader::thumbnail(const QString& path) const {
    const auto it = _decoded.constFind(path);
    if (it == _decoded.constEnd()) return std::nullopt;
    return it->image;
}

}  // namespace zentrova
