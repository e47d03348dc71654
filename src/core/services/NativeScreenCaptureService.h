#pragma once

#include <QByteArray>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zentrova {

namespace platform {
class ScreenGrabber;
}

// Grabs the whole virtual desktop with the mouse cursor, optionally cropped to a
// rectangle in screen coordinates, as PNG bytes. The grabber and the encoder keep their
// buffers between captures.
class NativeScreenCaptureService {
public:
    NativeScreenCaptureService();
    explicit NativeScreenCaptureService(std::unique_ptr<platform::ScreenGrabber> grabber);
    virtual ~NativeScreenCaptureService();

    // Throws Failure with the message of the step that failed.
    virtual QCoro::Task<QByteArray> capturePngBytes(std::optional<QRectF> rect);

    // The crop of `rect` (relative to the image) clamped to the image: edges rounded half
    // away from zero, at least one pixel.
    static QRect cropSafe(QSize image, QRectF rect);

private:
    // The PNG of the area grabbed on its own, or none when it is to be cut from a whole grab.
    std::optional<QByteArray> _captureArea(QRectF rect);
    // What the grabber brings in one request (its strips are about 2 MB).
    static constexpr qint64 kSingleRequestBytes = 2 << 20;

    std::unique_ptr<platform::ScreenGrabber> _grabber;
};

}  // namespace zentrova
