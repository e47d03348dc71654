#pragma once

#include "features/capture/presentation/CaptureState.h"

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <qcoro/qcorotask.h>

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
    // While a clip session runs, its captures show no card: the card would sit over the
    // application the tester is clicking through, and in the next capture of that area.
    void setSuppressed(bool suppressed);
    // The picture on the card, held at the card's size in device pixels; null until it has
    // been read.
    const QImage& image() const { return _image; }

    // Where the card goes: 20 units from the panel's right, 100 above its bottom, held inside
    // the usable area of the panel's display.
    static QRect _cardGeometry(const QRect& panel, const QRect& display);
    // The image at `path` read straight at the size that fits `box`, keeping its shape;
    // null when it cannot be read. Safe on any thread.
    static QImage _readAtCardSize(const QString& path, QSize box);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _onCaptureState();
    void _forget();
    bool _suppressed = false;
    bool _currentSuppressed = false;  // the capture under way began while suppressed
    QCoro::Task<> _loadImage(QString path, quint64 generation);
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
    quint64 _generation = 0;  // which shown capture a read under way belongs to
};

}  // namespace zentrova
