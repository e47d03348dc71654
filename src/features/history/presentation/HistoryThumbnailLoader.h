#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <optional>

namespace zentrova {

// The history's thumbnails, decoded at 400 pixels wide on worker threads and kept by path, so
// that fifty full-size captures never hold up the interface thread and a filter or a deletion
// redraws the grid without decoding anything again. Each one is announced as soon as it is
// decoded. A file that cannot be read gives a null image (the broken-image icon).
class HistoryThumbnailLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int kDecodeWidth = 400;

    explicit HistoryThumbnailLoader(QObject* parent = nullptr);
    // Waits for the decodes under way (at most one per worker) and drops the queued ones.
    ~HistoryThumbnailLoader() override;

    // Queues the decode of `path` unless it is queued already, or decoded from the file as it
    // still is (an editor may have saved over a capture since). Requests are served in the
    // order made: the grid asks for its cells top to bottom.
    void request(const QString& path);
    // None while the decode is pending; a null image when the file could not be read.
    std::optional<QImage> thumbnail(const QString& path) const;

    // The picture of the file at `path` at most `width` pixels wide, or a null image. Only a
    // regular file of this machine named by an absolute path is opened: a record of the store
    // may name a device, a pipe (whose read would never end) or a network path.
    static QImage decode(const QString& path, int width = kDecodeWidth);

Q_SIGNALS:
    void thumbnailReady(const QString& path);

private:
    struct FileStamp {
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const FileStamp&) const = default;
    };
    struct Decoded {
        QImage image;
        FileStamp stamp;  // the file as it was when read
    };
    static FileStamp _stampOf(const QString& path);

    QThreadPool _pool;
    QHash<QString, Decoded> _decoded;
    QSet<QString> _pending;
};

}  // namespace zentrova
