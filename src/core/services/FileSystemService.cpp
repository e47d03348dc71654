#include "core/services/FileSystemService.h"
#include "core/utils/RegularFileReader.h"

#include "core/services/FileNaming.h"

#include "core/utils/Background.h"
#include "core/utils/Failure.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace zentrova {
namespace {

void makeParentDirectory(const QString& path) {
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent)) throw Failure(QStringLiteral("No se pudo crear la carpeta %1").arg(parent));
}

// A link to nothing holds its name as much as a file does: the no-replace write refuses it.
bool nameTaken(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    return info.exists() || info.isSymLink();
}

platform::WriteOutcome writeAtomically(const QString& path, const QByteArray& bytes, bool replace) {
    try {
        return platform::writeFileAtomically(QFile::encodeName(path).toStdString(), bytes.toStdString(), replace);
    } catch (const platform::PlatformError& e) {
        throw Failure(e.what());
    }
}

// Decodes and re-encodes as JPEG. Throws Failure: `undecodable` when the bytes are not an
// image, and its own text when JPEG cannot hold the image (wider or taller than 65500
// pixels, for one).
QByteArray encodeJpeg(const QByteArray& bytes, int quality, const char* undecodable) {
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) throw Failure(undecodable);
    if (image.hasAlphaChannel()) {
        // JPEG has no alpha: flatten onto white rather than let transparent pixels turn black.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", quality) || jpeg.isEmpty()) throw Failure("No se pudo codificar la imagen como JPG");
    return jpeg;
}

}  // namespace

QString FileSystemService::generateDefaultFileName() {
    return QString::fromStdString(FileNaming::defaultFileNameNow());
}

QString FileSystemService::formatDefaultFileName(const QDateTime& t) {
    std::tm local{};
    local.tm_year = t.date().year() - 1900;
    local.tm_mon = t.date().month() - 1;
    local.tm_mday = t.date().day();
    local.tm_hour = t.time().hour();
    local.tm_min = t.time().minute();
    local.tm_sec = t.time().second();
    return QString::fromStdString(FileNaming::defaultFileName(local));
}

QString FileSystemService::sanitizeFileName(const QString& name) {
    return QString::fromStdString(FileNaming::sanitize(name.toStdString()));
}

QString FileSystemService::ensureUniqueFilename(const QString& path) {
    return QString::fromStdString(FileNaming::uniquePath(path.toStdString(), nameTaken));
}

bool FileSystemService::isSupportedImageFile(const QString& path) {
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")) ||
           lower.endsWith(QLatin1String(".png"));
}

QCoro::Task<QString> FileSystemService::createDirectory(QString path) {
    if (!QDir().mkpath(path)) throw Failure(QStringLiteral("No se pudo crear la carpeta %1").arg(path));
    co_return path;
}

bool FileSystemService::directoryExists(const QString& path) const { return QFileInfo(path).isDir(); }

QCoro::Task<QString> FileSystemService::saveRawPngBytes(QByteArray bytes, QString basePath, bool overwrite) {
    const QString path = basePath + QStringLiteral(".png");
    makeParentDirectory(path);
    if (overwrite) {
        writeAtomically(path, bytes, true);
        co_return path;
    }
    // The free name is claimed by the write itself, so a file that appears meanwhile (a
    // capture of another process in the same second) is never overwritten; the capture
    // then takes the next number.
    const auto claim = [&bytes](const std::string& candidate) {
        return writeAtomically(QString::fromStdString(candidate), bytes, false) == platform::WriteOutcome::Written;
    };
    co_return QString::fromStdString(FileNaming::claimFreePath(path.toStdString(), nameTaken, claim));
}

QString FileSystemService::encodeJpegOnWorker(const QByteArray& bytes, const QString& path, int quality) {
    try {
        const QByteArray jpeg = encodeJpeg(bytes, quality, "No se pudo decodificar imagen para JPG");
        makeParentDirectory(path);
        writeAtomically(path, jpeg, true);
    } catch (const Failure& e) {
        return e.message();
    }
    return {};
}

QCoro::Task<QString> FileSystemService::saveAsJpg(QByteArray bytes, QString basePath, int quality) {
    const QString path = basePath + QStringLiteral(".jpg");
    // A named callable: g++ 12 destroys temporaries of a co_await expression twice.
    auto encode = [this, bytes, path, quality] { return encodeJpegOnWorker(bytes, path, quality); };
    const QString error = co_await async::inBackground(std::move(encode));
    if (!error.isEmpty()) throw Failure(error);

    const QFileInfo written(path);
    if (!written.exists() || written.size() == 0) {
        const QByteArray jpeg = encodeJpeg(bytes, quality, "No se pudo decodificar la imagen capturada");
        makeParentDirectory(path);
        writeAtomically(path, jpeg, true);
    }
    co_return path;
}

QCoro::Task<QString> FileSystemService::saveImageBytes(SavedImageFormat format, QByteArray bytes, QString basePath,
                                                       int quality) {
    if (format == SavedImageFormat::png) {
        const QString path = co_await saveRawPngBytes(std::move(bytes), std::move(basePath), true);
        co_return path;
    }
    const QString path = co_await saveAsJpg(std::move(bytes), std::move(basePath), quality);
    co_return path;
}

QByteArray FileSystemService::readFile(const QString& path) const {
    // The path may come from a record any process of the user can write.
    return readRegularFile(path);
}

QCoro::Task<QByteArray> FileSystemService::readFileAsBytes(QString path) {
    // On a worker: a picture on a slow disk or a network share must not freeze the editor.
    auto read = [this, path] { return readFile(path); };
    QByteArray bytes = co_await async::inBackground(std::move(read));
    co_return bytes;
}

QStringList FileSystemService::listImagesNewestFirst(const QString& folder) {
    // One pass that reads each file's time once, rather than once per comparison.
    auto entries = platform::listPlainFiles(QFile::encodeName(folder).toStdString());
    std::erase_if(entries, [](const platform::FileEntry& e) {
        return !isSupportedImageFile(QString::fromStdString(e.name));
    });
    std::sort(entries.begin(), entries.end(), [](const platform::FileEntry& a, const platform::FileEntry& b) {
        return a.modifiedNs != b.modifiedNs ? a.modifiedNs > b.modifiedNs : a.name < b.name;
    });
    QStringList paths;
    paths.reserve(static_cast<qsizetype>(entries.size()));
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const auto& e : entries) paths << prefix + QFile::decodeName(QByteArray::fromStdString(e.name));
    return paths;
}

QCoro::Task<QStringList> FileSystemService::listJpgFiles(QString folder) { co_return listImagesNewestFirst(folder); }

}  // namespace zentrova
