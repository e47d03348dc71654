#pragma once

#include <QWidget>

class QLabel;

namespace zentrova {

class RecordingHudButton;

// What the floating window shows while a recording runs: a dot (red while recording, amber
// while paused), the elapsed time, the title, and the pause and stop buttons, in one row of
// 440 x 52.
class VideoRecordingHud : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 52;
    static constexpr int kDotSize = 10;
    static constexpr QRgb kRecordingDot = 0xFFE25252;
    static constexpr QRgb kPausedDot = 0xFFE0B74C;

    explicit VideoRecordingHud(QWidget* parent = nullptr);

    void setValues(qint64 elapsedMs, bool paused, bool busy);
    // "MM:SS": the minutes within the hour and the seconds within the minute.
    static QString formatDuration(qint64 ms);

    bool isPaused() const { return _paused; }
    QColor dotColor() const;
    QRectF dotRect() const;
    QLabel* timeLabel() const { return _time; }
    QLabel* titleLabel() const { return _title; }
    RecordingHudButton* pauseButton() const { return _pause; }
    RecordingHudButton* stopButton() const { return _stop; }

Q_SIGNALS:
    void pauseClicked();
    void stopClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Taken here, so that the window the HUD sits in is not dragged along with them.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void _applyTitleColour();

    QWidget* _dot;
    QLabel* _time;
    QLabel* _title;
    RecordingHudButton* _pause;
    RecordingHudButton* _stop;
    bool _paused = false;
    bool _busy = false;
};

}  // namespace zentrova
