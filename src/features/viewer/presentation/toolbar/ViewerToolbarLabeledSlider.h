#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

namespace zentrova {

// A small label over a slider of evenly spaced steps. The action runs on every change,
// during a drag too; the label follows the slider while it moves.
//
// A hold is what happens between pressing the slider (its handle or its groove, whose steps
// repeat while held) and letting go of it: dragStarted and dragFinished bracket it once
// each. The hold also ends when the slider disappears or goes away before the release
// arrives (a popup closed by Escape, a window unmapped): no hold outlives its slider.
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
    // True while held, whether by its handle or by its groove.
    bool isDragging() const { return _held; }
    ~ViewerToolbarLabeledSlider() override;

Q_SIGNALS:
    void dragStarted();
    void dragFinished();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    double _valueAt(int step) const;
    bool _hold();  // true when this began a hold
    void _letGo();

    std::function<QString(double)> _labelFor;
    std::function<void(double)> _onChanged;
    double _minimum;
    double _maximum;
    int _steps;
    QLabel* _label;
    QSlider* _slider;
    bool _held = false;
};

}  // namespace zentrova
