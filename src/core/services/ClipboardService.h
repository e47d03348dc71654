#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zentrova {

// Puts images on the system clipboard: as a device-independent bitmap (what Windows
// programs paste, and "image/bmp" on Linux) and, when the bytes are PNG, as those very
// bytes ("image/png"), so pasting costs no new encoding.
class ClipboardService {
public:
    virtual ~ClipboardService() = default;

    // Empty bytes do nothing. Throws Failure.
    virtual QCoro::Task<> copyImageToClipboard(QByteArray bytes);
    virtual QCoro::Task<> copyImageFileToClipboard(QString path);

    // 40-byte BITMAPINFOHEADER (96 dpi) and 32-bit pixels, bottom row first, blue, green,
    // red, alpha (255 for an image without alpha).
    static QByteArray buildWindowsClipboardDib(const QImage& image);
};

}  // namespace zentrova
