#include "features/history/presentation/HistoryThumbnailLoader.h"

#include "features/history/presentation/HistoryPaths.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QThreadPool>

#include <mutex>
#include <utility>
#include <vector>

#include <QCoreApplication>

namespace zentrova {

namespace {

// Never destroyed, hence never joined: destroying a pool waits for its workers, and one stuck
// reading a hung disk would keep the window, or the process, from closing. Two workers: the
// machine's interface thread keeps a core while thumbnails stream in.
// At the application's end, queued work is dropped and the running work gets a moment to end:
// a decoder still inside an image plugin while Qt unloads it would crash the exit.
QThreadPool* endingWithTheApplication(QThreadPool* pool) {
    static std::vector<QThreadPool*> pools;
    pools.push_back(pool);
    if (pools.size() == 1) {
        qAddPostRoutine([] {
            for (QThreadPool* p : pools) p->clear();
            for (QThreadPool* p : pools) p->waitForDone(2000);
        });
    }
    return pool;
}

QThreadPool& workers() {
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(2);
        return endingWithTheApplication(created);
    }();
    return *pool;
}

// The checks before a capture opens: never behind the thumbnails, whose workers a hung disk
// may hold, nor behind each other.
QThreadPool& openChecks() {
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(16);
        created->setExpiryTimeout(5000);
        return endingWithTheApplication(created);
    }();
    return *pool;
}

}  // namespace

struct HistoryThumbnailLoader::Shared {
    std::mutex mutex;
    HistoryThumbnailLoader* owner = nullptr;  // none once the loader has gone
    FileCheck fileCheck = &HistoryThumbnailLoader::stampOf;
    Decoder decoder = [](const QString& path, int width) { return HistoryThumbnailLoader::decode(path, width); };

    bool alive() {
        const std::lock_guard lock(mutex);
        return owner != nullptr;
    }
    // Runs `deliver(loader)` on the loader's thread if the loader is still there. Posted
    // under the lock, so the loader cannot go in between; once it goes, Qt drops what was
    // posted to it.
    template <typename Deliver>
    void post(Deliver deliver) {
        const std::lock_guard lock(mutex);
        if (!owner) return;
        HistoryThumbnailLoader* const to = owner;
        QMetaObject::invokeMethod(
            to, [to, deliver = std::move(deliver)]() mutable { deliver(*to); }, Qt::QueuedConnection);
    }
};

HistoryThumbnailLoader::HistoryThumbnailLoader(QObject* parent)
    : QObject(parent), _shared(std::make_shared<Shared>()) {
    _shared->owner = this;
}

HistoryThumbnailLoader::~HistoryThumbnailLoader() {
    const std::lock_guard lock(_shared->mutex);
    _shared->owner = nullptr;
}

void HistoryThumbnailLoader::setFileCheck(FileCheck check) { _shared->fileCheck = std::move(check); }

void HistoryThumbnailLoader::setDecoder(Decoder decoder) { _shared->decoder = std::move(decoder); }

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

HistoryThumbnailLoader::FileStamp HistoryThumbnailLoader::stampOf(const QString& path) {
    if (!isLocalFilePath(path)) return {};
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return {info.isFile() ? FileStamp::Kind::regular : FileStamp::Kind::other, info.lastModified(), info.size()};
}

void HistoryThumbnailLoader::request(const QString& path, int width) {
    if (_pending.contains(path)) return;
    _pending.insert(path);
    std::optional<Decoded> known;
    if (const auto cached = _decoded.constFind(path); cached != _decoded.constEnd()) {
        known = Decoded{QImage(), cached->stamp, cached->width};  // compared on the worker
    }
    workers().start([shared = _shared, path, width, known] {
        if (!shared->alive()) return;  // queued before the loader went
        // Taken before reading: a write that lands during the decode shows as a change next time.
        const FileStamp stamp = shared->fileCheck(path);
        std::optional<Decoded> fresh;
        if (!known || known->stamp != stamp || known->width != width) {
            fresh = Decoded{shared->decoder(path, width), stamp, width};
        }
        shared->post([path, fresh = std::move(fresh)](HistoryThumbnailLoader& loader) mutable {
            loader._deliver(path, std::move(fresh));
        });
    });
}

void HistoryThumbnailLoader::_deliver(const QString& path, std::optional<Decoded> fresh) {
    _pending.remove(path);
    if (!fresh) return;  // unchanged: the picture shown stays
    _decoded.insert(path, std::move(*fresh));
    Q_EMIT thumbnailReady(path);
}

void HistoryThumbnailLoader::whenOpenable(const QString& path, std::function<void()> open) {
    openChecks().start([shared = _shared, path, open = std::move(open)] {
        if (!shared->alive()) return;
        if (shared->fileCheck(path).kind == FileStamp::Kind::other) return;
        shared->post([open](HistoryThumbnailLoader&) { open(); });
    });
}

std::optional<QImage> HistoryThumbnailLoader::thumbnail(const QString& path) const {
    const auto it = _decoded.constFind(path);
    if (it == _decoded.constEnd()) return std::nullopt;
    return it->image;
}

}  // namespace zentrova
