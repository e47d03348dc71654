#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zentrova {

// The history's thumbnails, decoded on worker threads and kept by path, so that fifty
// full-size captures never hold up the interface thread and a filter or a deletion redraws
// the grid without decoding anything again. Each one is announced as soon as it is decoded.
// A file that cannot be read gives a null image (the broken-image icon). The interface
// thread never touches the disk here: a hung mount must not freeze the window.
class HistoryThumbnailLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int kDecodeWidth = 400;

    // What a file on disk is, as far as the cache and the editor care.
    struct FileStamp {
        enum class Kind { missing, regular, other };
        Kind kind = Kind::missing;
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const FileStamp&) const = default;
    };
    using FileCheck = std::function<FileStamp(const QString& path)>;
    using Decoder = std::function<QImage(const QString& path, int width)>;

    explicit HistoryThumbnailLoader(QObject* parent = nullptr);
    // Returns at once: a worker stuck on a hung disk finishes on its own, and what it
    // decoded then goes nowhere.
    ~HistoryThumbnailLoader() override;

    // Queues the decode of `path` at `width` pixels unless it is queued already. A picture
    // already decoded stays shown; the worker decodes again only when the file changed since
    // (an editor may have saved over a capture) or a different width is asked for. Requests
    // are served in the order made: the grid asks for its cells top to bottom.
    void request(const QString& path, int width = kDecodeWidth);
    // None while the first decode is pending; a null image when the file could not be read.
    std::optional<QImage> thumbnail(const QString& path) const;
    // Calls `open` on this thread unless `path` names something on disk that is not a
    // regular file (a pipe or a device, whose read never ends). A missing file still opens:
    // the editor says what is wrong with it. Checked on a worker, ahead of queued decodes.
    void whenOpenable(const QString& path, std::function<void()> open);

    // Replace how files are checked and pictures decoded, before the first request.
    void setFileCheck(FileCheck check);
    void setDecoder(Decoder decoder);

    // The picture of the file at `path` at most `width` pixels wide, or a null image. Only a
    // regular file of this machine named by an absolute path is opened: a record of the store
    // may name a device, a pipe (whose read would never end) or a network path.
    static QImage decode(const QString& path, int width = kDecodeWidth);
    static FileStamp stampOf(const QString& path);

Q_SIGNALS:
    void thumbnailReady(const QString& path);

private:
    struct Decoded {
        QImage image;
        FileStamp stamp;  // the file as it was when read
        int width = kDecodeWidth;
    };
    struct Shared;
    void _deliver(const QString& path, std::optional<Decoded> fresh);

    // Held by the queued jobs too, which outlive the loader when a worker is stuck.
    std::shared_ptr<Shared> _shared;
    QHash<QString, Decoded> _decoded;
    QSet<QString> _pending;
};

}  // namespace zentrova
