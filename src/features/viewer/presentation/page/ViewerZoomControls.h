#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace zentrova {

class ViewerToolbarToolButton;
class _ZoomActionButton;

// Fit, 100 %, zoom out, the percentage and zoom in, in one rounded box.
class ViewerZoomControls : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> fit, actualSize, zoomIn, zoomOut;
    };
    ViewerZoomControls(Actions actions, QWidget* parent = nullptr);

    // minStepZoom is carried for the steps; it does not change what is shown.
    void setValues(double zoom, double fitZoom, double minStepZoom, bool canZoomOut);

    static QString percentText(double zoom);
    static bool isAmber(double zoom) { return zoom < 0.73; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    _ZoomActionButton* _fit;
    _ZoomActionButton* _actual;
    ViewerToolbarToolButton* _out;
    ViewerToolbarToolButton* _in;
    QLabel* _percent;
};

}  // namespace zentrova
