#pragma once

#include <QAbstractButton>

namespace zentrova {

// A round button of the recording HUD with a white icon drawn as strokes; the stop button is
// dark red so that it reads as the one that ends the recording.
class RecordingHudButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Icon { pause, play, stop };
    static constexpr int kDiameter = 30;
    static constexpr int kIconSize = 18;

    RecordingHudButton(Icon icon, bool destructive, QWidget* parent = nullptr);

    Icon icon() const { return _icon; }
    void setIcon(Icon icon);
    bool isDestructive() const { return _destructive; }

    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon _icon;
    bool _destructive;
};

}  // namespace zentrova
