#pragma once

#include <QWidget>

class QLabel;

namespace zentrova {

class AnimatedCountdownNumber;

// The countdown before a recording starts: the display dimmed, with a card in its middle
// that shows the number and what is about to be recorded.
class VideoCountdownSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 340;

    explicit VideoCountdownSurface(QWidget* parent = nullptr);

    // An empty label shows "Preparando grabación".
    void setCountdown(int seconds, const QString& label);

    AnimatedCountdownNumber* number() const { return _number; }
    QLabel* titleLabel() const { return _title; }
    QLabel* label() const { return _label; }
    QRect cardGeometry() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _paintCamera(QPainter& painter, const QRectF& box) const;

    QWidget* _card;
    QWidget* _camera;
    AnimatedCountdownNumber* _number;
    QLabel* _title;
    QLabel* _label;
};

}  // namespace zentrova
