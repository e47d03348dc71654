#pragma once

#include "features/settings/domain/SettingsEntity.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace zentrova {

// The one place where image files are named, written, listed and read. Failures of the
// file system reach the caller as Failure with the system's text.
class FileSystemService {
public:
    virtual ~FileSystemService() = default;

    // YYYYMMDD_HHMMSS of the local time.
    static QString generateDefaultFileName();
    static QString formatDefaultFileName(const QDateTime& localTime);

    // Each of < > : " / \ | ? * becomes an underscore.
    static QString sanitizeFileName(const QString& name);

    // The path itself when free; otherwise "NAME _(n).ext" beside it, the first n free.
    static QString ensureUniqueFilename(const QString& path);

    static bool isSupportedImageFile(const QString& path);

    QCoro::Task<QString> createDirectory(QString path);
    bool directoryExists(const QString& path) const;

    // Writes PNG bytes unchanged to base + ".png": under a free name unless `overwrite`.
    QCoro::Task<QString> saveRawPngBytes(QByteArray bytes, QString basePath, bool overwrite = false);

    // Re-encodes the image as JPEG at `quality` on a background worker into base + ".jpg",
    // replacing an existing file.
    QCoro::Task<QString> saveAsJpg(QByteArray bytes, QString basePath, int quality);

    QCoro::Task<QString> saveImageBytes(SavedImageFormat format, QByteArray bytes, QString basePath, int quality);

    // Reads the whole file on a background worker. Throws Failure.
    QCoro::Task<QByteArray> readFileAsBytes(QString path);
    // The same, for callers that are not coroutines. Throws Failure. Virtual so that tests can
    // stand in for a slow disk.
    virtual QByteArray readFile(const QString& path) const;

    // The folder's images (.png, .jpg, .jpeg, any case), newest first; empty when the
    // folder does not exist.
    QCoro::Task<QStringList> listJpgFiles(QString folder);
    static QStringList listImagesNewestFirst(const QString& folder);

protected:
    // The JPEG job; a seam for tests that need the worker to leave no file behind.
    virtual QString encodeJpegOnWorker(const QByteArray& bytes, const QString& path, int quality);
};

}  // namespace zentrova
