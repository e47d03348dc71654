#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

namespace zentrova {

// One recent capture: a click opens it, a double click or the "+" inserts it into the
// document, and dragging it onto the canvas inserts it where it is dropped.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void _startDrag(QPoint grabPoint);

    QString _path;
    bool _active;
    std::function<void()> _open;
    std::function<void()> _insert;
    QImage _thumbnail;
    QImage _preview;  // the picture at the drag preview's width
    QToolButton* _insertButton;
    std::optional<QPoint> _pressPoint;
    bool _dragging = false;
    bool _pendingOpen = false;
};

}  // namespace zentrova
