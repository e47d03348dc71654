#pragma once

#include "features/capture/presentation/CaptureState.h"

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace zentrova {

class CaptureBloc;

// The card that shows a new capture for 3 seconds, with a close button and "Abrir
// Editor". It is a window of its own that never takes the focus, placed beside the
// floating panel (the panel's window is only as large as the panel) and kept on the
// panel's display.
class CaptureThumbnailOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAutoCloseMs = 3000;
    static constexpr int kPopMs = 400;
    static constexpr int kCardWidth = 160;
    static constexpr int kImageHeight = 100;
    static constexpr int kButtonHeight = 32;

    // `panel` is the floating window the card is placed against.
    CaptureThumbnailOverlay(CaptureBloc& capture, QWidget* panel);
    ~CaptureThumbnailOverlay() override;

    const std::optional<CaptureSuccessViewer>& shown() const { return _shown; }

    // Where the card goes: 20 units from the panel's right, 100 above its bottom, held inside
    // the usable area of the panel's display.
    static QRect _cardGeometry(const QRect& panel, const QRect& display);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _onCaptureState();
    void _close();
    void _openEditor();
    void _place();
    QRectF _closeButtonRect() const;

    CaptureBloc& _capture;
    QPointer<QWidget> _panel;
    std::optional<CaptureSuccessViewer> _shown;
    QImage _image;
    QPushButton* _openButton = nullptr;
    QVariantAnimation _pop;
    QTimer _autoClose;
    bool _closing = false;
};

}  // namespace zentrova
