#include "features/viewer/presentation/toolbar/ViewerToolbarLabeledSlider.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace zentrova {

namespace {

// Tells when a press begins and when the last button is let go, around what the slider does
// with them: the step a groove press makes already belongs to the hold.
class HeldSlider : public QSlider {
public:
    // `onPress` answers whether the press began a hold.
    HeldSlider(std::function<bool()> onPress, std::function<void()> onRelease, QWidget* parent)
        : QSlider(Qt::Horizontal, parent), _onPress(std::move(onPress)), _onRelease(std::move(onRelease)) {}

    // Stops what a press left running (the groove's repeating steps) without a release.
    void drop() {
        setRepeatAction(QAbstractSlider::SliderNoAction);
        const QSignalBlocker quiet(this);  // the value stays where the hold left it
        setSliderDown(false);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const bool began = _onPress();
        QSlider::mousePressEvent(event);
        if (began && !event->isAccepted()) _onRelease();  // a press the slider refused holds nothing
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QSlider::mouseReleaseEvent(event);
        if (event->buttons() == Qt::NoButton) _onRelease();
    }

private:
    std::function<bool()> _onPress;
    std::function<void()> _onRelease;
};

}  // namespace

ViewerToolbarLabeledSlider::ViewerToolbarLabeledSlider(std::function<QString(double)> labelFor, double minimum,
                                                       double maximum, int steps, double value,
                                                       std::function<void(double)> onChanged, int width,
                                                       QWidget* parent)
    : QWidget(parent), _labelFor(std::move(labelFor)), _onChanged(std::move(onChanged)), _minimum(minimum),
      _maximum(maximum), _steps(std::max(1, steps)) {
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _label = new QLabel(_labelFor(value), this);
    QFont font = _label->font();
    font.setPixelSize(10);
    _label->setFont(font);
    _label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,180);"));
    _slider = new HeldSlider([this] { return _hold(); }, [this] { _letGo(); }, this);
    _slider->setFixedHeight(26);
    _slider->setRange(0, _steps);
    _slider->setPageStep(1);
    _slider->setFocusPolicy(Qt::NoFocus);  // the page keeps the keyboard for its shortcuts
    _slider->setAccessibleName(_labelFor(value).trimmed());
    const double clamped = std::clamp(std::isfinite(value) ? value : minimum, minimum, maximum);
    _slider->setValue(static_cast<int>(std::lround((clamped - minimum) / (maximum - minimum) * _steps)));
    column->addWidget(_label);
    column->addWidget(_slider);
    connect(_slider, &QSlider::valueChanged, this, [this](int step) {
        const double v = _valueAt(step);
        _label->setText(_labelFor(v));
        if (_onChanged) _onChanged(v);
    });
}

ViewerToolbarLabeledSlider::~ViewerToolbarLabeledSlider() { _letGo(); }

void ViewerToolbarLabeledSlider::hideEvent(QHideEvent* event) {
    _letGo();
    QWidget::hideEvent(event);
}

bool ViewerToolbarLabeledSlider::_hold() {
    if (_held) return false;
    _held = true;
    Q_EMIT dragStarted();
    return true;
}

void ViewerToolbarLabeledSlider::_letGo() {
    if (!_held) return;
    _held = false;
    // Gone or hidden before the release: nothing of the press may keep stepping.
    static_cast<HeldSlider*>(_slider)->drop();
    Q_EMIT dragFinished();
}

double ViewerToolbarLabeledSlider::_valueAt(int step) const {
    return _minimum + (_maximum - _minimum) * step / _steps;
}

QString ViewerToolbarLabeledSlider::label() const { return _label->text(); }

double ViewerToolbarLabeledSlider::value() const { return _valueAt(_slider->value()); }

}  // namespace zentrova
