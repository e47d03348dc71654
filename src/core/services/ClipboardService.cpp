/*
 * Puts image bytes on the clipboard in two forms. PNG bytes are checked for completeness and
 * handed over unchanged; other formats are decoded now and re-encoded as PNG. The bitmap form is
 * built lazily by a callback from `buildWindowsClipboardDib`. `copyImageFileToClipboard` only
 * reads a file and delegates; platform errors come out as Failure.
 */
#include "core/services/ClipboardService.h"

#include "core/services/PngEncoder.h"
#include "core/services/PngIntegrity.h"
#include "core/utils/Failure.h"
#include "platform/Clipboard.h"
#include "platform/PlatformError.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <cstring>

namespace zentrova {
namespace {

void put32(char* at, quint32 value) { qToLittleEndian(value, at); }
void put16(char* at, quint16 value) { qToLittleEndian(value, at); }

}  // namespace

QByteArray ClipboardService::buildWindowsClipboardDib(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);  // B, G, R, A in memory, not premultiplied
    const int width = image.width();
    const int height = image.height();
    const qsizetype pixelBytes = static_cast<qsizetype>(width) * height * 4;
    // For example, a 2 by 3 image needs 24 pixel bytes, so the buffer holds 64 bytes.
    QByteArray dib(40 + pixelBytes, Qt::Uninitialized);
    char* h = dib.data();
    put32(h + 0, 40);
    put32(h + 4, static_cast<quint32>(width));
    // A positive height marks the rows as stored bottom-up, which is why the loop below walks them
    // from the last.
    put32(h + 8, static_cast<quint32>(height));
    put16(h + 12, 1);
    put16(h + 14, 32);
    // Compression 0 means uncompressed pixels.
    put32(h + 16, 0);
    put32(h + 20, static_cast<quint32>(width * 4 * height));
    put32(h + 24, 3780);
    put32(h + 28, 3780);
    // Zero colours used and important: there is no palette at 32 bits per pixel.
    put32(h + 32, 0);
    put32(h + 36, 0);
    char* out = h + 40;
    // At 4 bytes per pixel a row of this format has exactly width * 4 bytes, so rows pack with no
    // padding.
    for (int y = height - 1; y >= 0; --y, out += width * 4) std::memcpy(out, image.constScanLine(y), width * 4);
    return dib;
}

QCoro::Task<> ClipboardService::copyImageToClipboard(QByteArray bytes) {
    if (bytes.isEmpty()) co_return;
    QBuffer probe(&bytes);
    probe.open(QIODevice::ReadOnly);
    QImageReader reader(&probe);
    // This only inspects the header, so a truncated file can pass here.
    if (!reader.canRead() || !reader.size().isValid()) {
        throw Failure("No se pudo decodificar la imagen para el portapapeles");
    }
    const bool isPng = reader.format() == "png";
    // The PNG is served as it is, so it must be whole: the reader above only saw its header.
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    if (isPng && !pngIsWhole(data, static_cast<size_t>(bytes.size()))) {
        throw Failure("No se pudo decodificar la imagen para el portapapeles");
    }
    QImage decoded;
    // A non-PNG input is fully decoded now, so a bad image fails before the clipboard is touched.
    if (!isPng) {
        decoded = QImage::fromData(bytes);
        if (decoded.isNull()) throw Failure("No se pudo decodificar la imagen para el portapapeles");
    }
    // The bitmap is built from the PNG only when a program asks for it.
    auto makeDib = [bytes, decoded]() -> std::string {
        const QImage image = decoded.isNull() ? QImage::fromData(bytes) : decoded;
        return buildWindowsClipboardDib(image).toStdString();
    };
    std::string png;
    if (isPng) {
        png = bytes.toStdString();
    } else {
        // RGB32 forces alpha to 255 and gives 4 bytes per pixel, which is the layout the encoder
        // is given here.
        const QImage rgb = decoded.convertToFormat(QImage::Format_RGB32);
        png = PngEncoder::encodeBgrx(rgb.constBits(), rgb.width(), rgb.height(), rgb.bytesPerLine());
    }
    try {
        platform::setClipboardImage(makeDib, png);
    } catch (const platform::PlatformError& e) {
        throw Failure(e.what());
    }
}

QCoro::Task<> ClipboardService::copyImageFileToClipboard(QString path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    co_await copyImageToClipboard(file.readAll());
}

}  // namespace zentrova
