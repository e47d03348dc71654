#include "platform/Clipboard.h"
#include "platform/PlatformError.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>

namespace zentrova::platform {
namespace {

// Serves the PNG bytes as they are, and a BMP only when asked: most programs take the
// PNG, and building a bitmap of a large capture would cost a full decode.
class CaptureMimeData : public QMimeData {
public:
    CaptureMimeData(std::function<std::string()> makeDib, std::string png)
        : _makeDib(std::move(makeDib)), _png(QByteArray::fromStdString(png)) {}

    QStringList formats() const override { return {QStringLiteral("image/png"), QStringLiteral("image/bmp")}; }
    bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

protected:
    QVariant retrieveData(const QString& mime, QMetaType) const override {
        if (mime == QLatin1String("image/png")) return _png;
        if (mime == QLatin1String("image/bmp")) {
            if (_bmp.isEmpty()) _bmp = bmpFile(QByteArray::fromStdString(_makeDib()));
            return _bmp;
        }
        return {};
    }

private:
    // A BMP file is the DIB behind a 14-byte file header.
    static QByteArray bmpFile(const QByteArray& dib) {
        QByteArray file(14, '\0');
        file[0] = 'B';
        file[1] = 'M';
        qToLittleEndian(static_cast<quint32>(14 + dib.size()), file.data() + 2);
        qToLittleEndian(static_cast<quint32>(14 + 40), file.data() + 10);
        return file + dib;
    }

    std::function<std::string()> _makeDib;
    QByteArray _png;
    mutable QByteArray _bmp;
};

}  // namespace

void setClipboardImage(std::function<std::string()> makeDib, std::string png) {
    if (!qGuiApp || !QGuiApplication::clipboard()) throw PlatformError("No se pudo abrir el portapapeles de Windows");
    QGuiApplication::clipboard()->setMimeData(new CaptureMimeData(std::move(makeDib), std::move(png)));
}

}  // namespace zentrova::platform
