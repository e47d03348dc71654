#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace zentrova {

class HistoryThumbnailLoader;

// One capture of the history grid: its picture filling the cell (the broken-image icon when
// the file cannot be read), darkened towards the bottom under the file name, and a round
// delete button at the top right. A click anywhere else opens the capture.
class _HistoryGridItem : public QWidget {
    Q_OBJECT
public:
    _HistoryGridItem(QString path, HistoryThumbnailLoader& thumbnails, std::function<void()> open,
                     std::function<void()> remove, QWidget* parent = nullptr);

    const QString& path() const { return _path; }
    // Whether the picture has been decoded; whether it turned out unreadable.
    bool hasPicture() const;
    bool isBroken() const;
    QAbstractButton* deleteButton() const { return _deleteButton; }
    // Whether the cell has drawn its picture (or its icon) on the screen.
    bool hasPaintedPicture() const { return _picturePainted; }

Q_SIGNALS:
    // Once, when the cell has first drawn its picture or its icon.
    void picturePainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString _path;
    QString _fileName;
    HistoryThumbnailLoader& _thumbnails;
    std::function<void()> _open;
    std::function<void()> _remove;
    QAbstractButton* _deleteButton;
    bool _pressed = false;
    bool _picturePainted = false;
};

}  // namespace zentrova
