#include "features/viewer/presentation/toolbar/ViewerToolbarLabeledSlider.h"

#include <QBoxLayout>
#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace zentrova {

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
    _slider = new QSlider(Qt::Horizontal, this);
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
    connect(_slider, &QSlider::sliderPressed, this, &ViewerToolbarLabeledSlider::dragStarted);
    connect(_slider, &QSlider::sliderReleased, this, &ViewerToolbarLabeledSlider::dragFinished);
}

double ViewerToolbarLabeledSlider::_valueAt(int step) const {
    return _minimum + (_maximum - _minimum) * step / _steps;
}

QString ViewerToolbarLabeledSlider::label() const { return _label->text(); }

double ViewerToolbarLabeledSlider::value() const { return _valueAt(_slider->value()); }

bool ViewerToolbarLabeledSlider::isDragging() const { return _slider->isSliderDown(); }

}  // namespace zentrova
