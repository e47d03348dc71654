/*
 * Brings a dialog widget into its parent by animating progress from 0 to 1 with an ease-out curve
 * over kDurationMs. Each progress value sets the dialog's opacity and scales its geometry from 98
 * % of the parent's rect, kept centred, up to the full rect. Event filters on the dialog and its
 * current parent reapply the last progress when the dialog is reparented or the parent resizes, so
 * the dialog keeps filling the parent after the animation. start() restarts from zero.
 */
#include "features/floating_button/presentation/ClipDialogEntrance.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

namespace zentrova {

ClipDialogEntrance::ClipDialogEntrance(QWidget* dialog)
    : QObject(dialog), _dialog(dialog), _animation(new QVariantAnimation(this)) {
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(kDurationMs);
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { _apply(value.toDouble()); });
    // Applies the final state once the animation ends, which removes the effect and snaps the
    // dialog to the parent's rect.
    connect(_animation, &QVariantAnimation::finished, this, [this] { _apply(1.0); });
    dialog->installEventFilter(this);
    _watchParent();
}

void ClipDialogEntrance::start() {
    _watchParent();
    _animation->stop();
    // Sets the faded, shrunken state before the first animation tick, so the dialog never flashes
    // at full size.
    _apply(0.0);
    _animation->start();
}

void ClipDialogEntrance::_watchParent() {
    QWidget* parent = _dialog->parentWidget();
    if (parent == _parent) return;
    if (_parent) _parent->removeEventFilter(this);
    _parent = parent;
    if (_parent) _parent->installEventFilter(this);
}

bool ClipDialogEntrance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _dialog && event->type() == QEvent::ParentChange) {
        _watchParent();
        _apply(_progress);
    } else if (watched == _parent && event->type() == QEvent::Resize) {
        _apply(_progress);
    }
    return QObject::eventFilter(watched, event);
}

void ClipDialogEntrance::_apply(double progress) {
    _progress = progress;
    if (progress < 1.0) {
        if (!_opacity) {
            _opacity = new QGraphicsOpacityEffect(_dialog);
            _dialog->setGraphicsEffect(_opacity);  // the dialog owns it from here
        }
        _opacity->setOpacity(progress);
    } else if (_opacity) {
        // Painting through an effect costs every frame; once in, the dialog paints plainly.
        _dialog->setGraphicsEffect(nullptr);
    }
    if (!_parent) return;  // a window of its own keeps the size it is given
    const QRectF full = _parent->rect();
    const double scale = 0.98 + 0.02 * progress;
    QRectF box(0, 0, full.width() * scale, full.height() * scale);
    box.moveCenter(full.center());
    // At 0.5 the scale is 0.99, so a 560x470 parent gives a centred 554.4x465.3 box.
    _dialog->setGeometry(progress < 1.0 ? box.toAlignedRect() & _parent->rect() : _parent->rect());
}

}  // namespace zentrova
