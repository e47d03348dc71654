#pragma once

#include "features/floating_button/presentation/FloatingButtonState.h"

#include <QPoint>
#include <QWidget>

namespace zentrova {

// What the floating window shows: the panel in the chosen colour, laid out along the
// docking axis. Dragging it moves the window; the shell docks it when the drag ends.
class FloatingButtonBody : public QWidget {
    Q_OBJECT
public:
    explicit FloatingButtonBody(QWidget* parent = nullptr);

    void setState(const FloatingButtonState& state);

Q_SIGNALS:
    void dragStarted();
    // The window's wanted top-left, in desktop coordinates.
    void dragMoved(QPoint topLeft);
    void dragFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    FloatingButtonState _state;
    std::optional<QPoint> _grabOffset;  // pointer position within the window when the drag began
    bool _dragging = false;
};

}  // namespace zentrova
