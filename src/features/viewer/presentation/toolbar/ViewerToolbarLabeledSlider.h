#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

namespace zentrova {

// A small label over a slider of evenly spaced steps. The action runs on every change,
// during a drag too; the label follows the slider while it moves.
class ViewerToolbarLabeledSlider : public QWidget {
    Q_OBJECT
public:
    // `value` may lie outside the range: the label tells it as it is, the slider stands at
    // the nearest end.
    ViewerToolbarLabeledSlider(std::function<QString(double)> labelFor, double minimum, double maximum, int steps,
                               double value, std::function<void(double)> onChanged, int width,
                               QWidget* parent = nullptr);

    QString label() const;
    double value() const;
    QSlider* slider() const { return _slider; }
    bool isDragging() const;

Q_SIGNALS:
    void dragStarted();
    void dragFinished();

private:
    double _valueAt(int step) const;

    std::function<QString(double)> _labelFor;
    std::function<void(double)> _onChanged;
    double _minimum;
    double _maximum;
    int _steps;
    QLabel* _label;
    QSlider* _slider;
};

}  // namespace zentrova
