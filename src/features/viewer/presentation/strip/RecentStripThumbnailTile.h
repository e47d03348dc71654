#pragma once

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;
class QToolButton;

namespace zentrova {

// One recent capture: a click opens it, a double click or the "+" inserts it into the
// document, and dragging it onto the canvas inserts it where it is dropped. A click waits
// out the double-click interval before it opens: the first click of a double click must
// not replace the document (and empty its undo history) just before the insert.
class RecentStripThumbnailTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDecodeWidth = 220;
    static constexpr int kPreviewDecodeWidth = 260;
    static constexpr QSize kPreviewSize{140, 92};
    static constexpr int kDecodeDelayMs = 250;

    RecentStripThumbnailTile(QString path, bool active, std::function<void()> open, std::function<void()> insert,
                             QWidget* parent = nullptr);

    const QString& path() const { return _path; }
    bool isActive() const { return _active; }
    void setActive(bool active) {
        if (_active == active) return;
        _active = active;
        update();
    }
    bool isDragging() const { return _dragging; }
    const QImage& thumbnail() const { return _thumbnail; }
    // What a drag of the capture at `path` carries to the canvas: its path under a type of
    // our own, and where in the preview it was grabbed.
    static QMimeData* dragPayload(const QString& path, QPoint hotSpot);
    // Decodes the picture again when the file changed since it was decoded (a save wrote
    // over it under the same name).
    void refreshIfFileChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct FileStamp {
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp _stampOf(const QString& path);
    void _decode(int delayMs);
    void _startDrag(QPoint grabPoint);

    QString _path;
    bool _active;
    std::function<void()> _open;
    std::function<void()> _insert;
    QImage _thumbnail;
    QImage _preview;  // the picture at the drag preview's width
    QToolButton* _insertButton;
    std::optional<FileStamp> _decodedStamp;  // the file as it was when last decoded
    int _decodeGeneration = 0;                // only the latest decode is shown
    bool _decoding = false;
    bool _recheckAfterDecode = false;
    std::optional<QPoint> _pressPoint;
    bool _dragging = false;
    bool _inDoubleClick = false;  // until the release that ends a double click
    QTimer _openTimer;            // a single click, waiting to be sure it is not a double
};

}  // namespace zentrova
