#pragma once

#include <QAbstractButton>
#include <QTimer>

namespace zentrova {

// A round button of the floating panel, with its icon drawn as a few strokes so that it
// stays sharp at any scale.
class PanelButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Icon { viewer, camera, video, screen, region, clip, power, none };

    PanelButton(Icon icon, int diameter, QWidget* parent = nullptr);

    void setIcon(Icon icon);
    void setSelected(bool selected);  // filled blue: the chosen mode
    void setRunning(bool running);    // a red ring: the mode's activity runs
    void setDot(bool dot);            // a small white dot at the upper right
    void setSpinner(bool spinning);   // a small turning arc at the upper right: work under way
    bool showsSpinner() const { return _spinner.isActive(); }
    void setBadge(const QString& label, bool active, bool empty);  // a quick project slot

    QSize sizeHint() const override { return {_diameter, _diameter}; }

Q_SIGNALS:
    void secondaryClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _drawIcon(QPainter& painter, const QRectF& box) const;

    Icon _icon;
    int _diameter;
    bool _selected = false;
    bool _running = false;
    bool _dot = false;
    QTimer _spinner;
    int _spinnerAngle = 0;
    bool _isBadge = false;
    bool _badgeActive = false;
    bool _badgeEmpty = false;
    bool _secondaryPressed = false;
    QString _label;
};

}  // namespace zentrova
