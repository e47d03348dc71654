#include "features/viewer/presentation/strip/RecentStripThumbnailTile.h"

#include "features/viewer/presentation/canvas/ViewerCanvasDropTarget.h"
#include "features/viewer/presentation/toolbar/ViewerIcons.h"

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent>

#include <utility>

namespace zentrova {

namespace {

QImage decodeAtWidth(const QString& path, int width) {
    // A capture replaced by a pipe or a device since the folder was listed is not read: opening a
    // pipe waits for a writer that may never come, and every later tile would wait behind it.
    if (!QFileInfo(path).isFile()) return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > width) reader.setScaledSize(size.scaled(width, 100000, Qt::KeepAspectRatio));
    return reader.read();
}

// Thumbnails decode one at a time on a thread of their own: the threads that render the
// canvas must never wait behind a strip of captures being decoded.
QThreadPool* thumbnailPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(1);
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return pool;
}

QRectF coverSource(QSize image, QSizeF box) {
    const double scale = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    return {QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown};
}

}  // namespace

RecentStripThumbnailTile::RecentStripThumbnailTile(QString path, bool active, std::function<void()> open,
                                                   std::function<void()> insert, QWidget* parent)
    : QWidget(parent), _path(std::move(path)), _active(active), _open(std::move(open)), _insert(std::move(insert)) {
    setObjectName(QStringLiteral("recentStripThumbnail"));
    setFixedWidth(136 + 8);
    setCursor(Qt::OpenHandCursor);
    setToolTip(_path);
    _insertButton = new QToolButton(this);
    _insertButton->setObjectName(QStringLiteral("thumbnailInsert"));
    _insertButton->setToolTip(QStringLiteral("Insertar en la imagen"));
    _insertButton->setFocusPolicy(Qt::NoFocus);
    _insertButton->setIcon(ViewerIcons::icon(ViewerIcon::plus, Qt::white, 14));
    _insertButton->setFixedSize(22, 22);
    _insertButton->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,150); border-radius: 11px; }"
                                                "QToolButton:hover { background: rgba(64,196,255,200); }"));
    _insertButton->move(4 + 136 - 4 - 22, 8 + 4);
    connect(_insertButton, &QToolButton::clicked, this, [this] { _insert(); });
    _openTimer.setSingleShot(true);
    _openTimer.setInterval(QApplication::doubleClickInterval());
    connect(&_openTimer, &QTimer::timeout, this, [this] { _open(); });
    // Started a moment later: the capture just opened is drawn on the canvas first.
    _decode(kDecodeDelayMs);
}

RecentStripThumbnailTile::FileStamp RecentStripThumbnailTile::_stampOf(const QString& path) {
    const QFileInfo info(path);
    return {info.lastModified(), info.exists() ? info.size() : -1};
}

void RecentStripThumbnailTile::_decode(int delayMs) {
    // Decoding happens off the interface thread so a folder of large captures scrolls in at once.
    // One decode gives both pictures: the drag preview, and the tile scaled down from it.
    struct Decoded {
        QImage tile;
        QImage preview;
        FileStamp stamp;
    };
    const int generation = ++_decodeGeneration;
    _decoding = true;
    auto* watcher = new QFutureWatcher<Decoded>(this);
    connect(watcher, &QFutureWatcher<Decoded>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != _decodeGeneration) return;  // a newer decode is on its way
        const Decoded decoded = watcher->result();
        _thumbnail = decoded.tile;
        _preview = decoded.preview;
        _decodedStamp = decoded.stamp;
        _decoding = false;
        update();
        if (_recheckAfterDecode) {
            _recheckAfterDecode = false;
            refreshIfFileChanged();
        }
    });
    QTimer::singleShot(delayMs, watcher, [watcher, p = _path] {
        watcher->setFuture(QtConcurrent::run(thumbnailPool(), [p] {
            // Taken before reading: a write that lands during the decode shows as a change.
            const FileStamp stamp = _stampOf(p);
            const QImage preview = decodeAtWidth(p, kPreviewDecodeWidth);
            const QImage tile = preview.width() > kDecodeWidth
                                    ? preview.scaledToWidth(kDecodeWidth, Qt::SmoothTransformation)
                                    : preview;
            return Decoded{tile, preview, stamp};
        }));
    });
}

void RecentStripThumbnailTile::refreshIfFileChanged() {
    if (_decoding) {
        // The decode under way may have read the file before it changed.
        _recheckAfterDecode = true;
        return;
    }
    if (_decodedStamp && *_decodedStamp == _stampOf(_path)) return;
    _decode(0);
}

void RecentStripThumbnailTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (_dragging) painter.setOpacity(0.35);
    const QRectF body = QRectF(rect()).adjusted(4, 8, -4, -8);
    QPainterPath clip;
    clip.addRoundedRect(body, 6, 6);
    painter.fillPath(clip, QColor(255, 255, 255, 10));
    if (!_thumbnail.isNull()) {
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(body, _thumbnail, coverSource(_thumbnail.size(), body.size()));
        painter.restore();
    }
    painter.setPen(QPen(_active ? QColor::fromRgba(0xFF40C4FF) : QColor(Qt::transparent), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body.adjusted(1, 1, -1, -1), 6, 6);
}

void RecentStripThumbnailTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) _pressPoint = event->position().toPoint();
}

void RecentStripThumbnailTile::mouseMoveEvent(QMouseEvent* event) {
    if (!_pressPoint) return;
    if ((event->position().toPoint() - *_pressPoint).manhattanLength() < QApplication::startDragDistance()) return;
    const QPoint grab = *_pressPoint;
    _pressPoint.reset();
    _startDrag(grab);
}

void RecentStripThumbnailTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_pressPoint) return;
    _pressPoint.reset();
    if (_inDoubleClick) {  // the release that ends a double click
        _inDoubleClick = false;
        return;
    }
    // Opened only once no second click has come within the interval.
    if (rect().contains(event->position().toPoint())) _openTimer.start();
}

void RecentStripThumbnailTile::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    _openTimer.stop();  // the first click of the two opens nothing
    _pressPoint = event->position().toPoint();
    _inDoubleClick = true;
    _insert();
}

QMimeData* RecentStripThumbnailTile::dragPayload(const QString& path, QPoint hotSpot) {
    auto* data = new QMimeData();
    // Not plain text: the canvas must not take text dragged from any other program for a path.
    data->setData(ViewerCanvasDropTarget::kCaptureMimeType, path.toUtf8());
    data->setData(ViewerCanvasDropTarget::kAnchorMimeType,
                  QByteArray::number(hotSpot.x()) + ',' + QByteArray::number(hotSpot.y()));
    return data;
}

void RecentStripThumbnailTile::_startDrag(QPoint grabPoint) {
    // The preview is the image in a 140 x 92 rounded box, held where the tile was grabbed:
    // the canvas takes the preview's top-left corner as the drop point.
    const QImage& source = _preview.isNull() ? _thumbnail : _preview;
    const qreal ratio = devicePixelRatioF();
    QPixmap preview(kPreviewSize * ratio);
    preview.setDevicePixelRatio(ratio);
    preview.fill(Qt::transparent);
    {
        QPainter painter(&preview);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(kPreviewSize)), 8, 8);
        painter.setClipPath(clip);
        painter.fillRect(QRect(QPoint(0, 0), kPreviewSize), QColor(30, 30, 30));
        if (!source.isNull()) {
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(kPreviewSize)), source,
                              coverSource(source.size(), QSizeF(kPreviewSize)));
        }
    }
    const QRectF body = QRectF(rect()).adjusted(4, 8, -4, -8);
    const QPoint hotSpot(
        qBound(0, qRound((grabPoint.x() - body.left()) * kPreviewSize.width() / body.width()), kPreviewSize.width()),
        qBound(0, qRound((grabPoint.y() - body.top()) * kPreviewSize.height() / body.height()),
               kPreviewSize.height()));
    QMimeData* data = dragPayload(_path, hotSpot);
    QPointer<RecentStripThumbnailTile> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(preview);
    drag->setHotSpot(hotSpot);
    _dragging = true;
    update();
    drag->exec(Qt::CopyAction);
    if (!self) return;
    _dragging = false;
    update();
}

}  // namespace zentrova
