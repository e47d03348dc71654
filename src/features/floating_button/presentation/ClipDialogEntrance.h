#pragma once

#include <QObject>
#include <QPointer>

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QWidget;

namespace zentrova {

// Keeps a clip dialog filling the window it is put in, and brings it in by fading in while it
// grows from 98 % to its full size.
class ClipDialogEntrance : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 200;

    explicit ClipDialogEntrance(QWidget* dialog);

    // Starts the entrance; called when the dialog is shown.
    void start();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _apply(double progress);
    void _watchParent();

    QWidget* _dialog;
    QPointer<QWidget> _parent;
    QPointer<QGraphicsOpacityEffect> _opacity;
    QVariantAnimation* _animation;
    double _progress = 1.0;
};

}  // namespace zentrova
