/*
 * Reads a whole file after checking that the path names a regular file within the limit. It then
 * reads in 1 MiB chunks and checks the running total against the limit again, because the size
 * checked first may differ from what is actually read.
 */
#include "core/utils/RegularFileReader.h"

#include "core/utils/Failure.h"

#include <QFile>
#include <QFileInfo>

namespace zentrova {

QByteArray readRegularFile(const QString& path, qint64 limit) {
    const auto notAFile = [&path] { return Failure(QStringLiteral("%1: no es un archivo").arg(path)); };
    const auto tooLarge = [&path] { return Failure(QStringLiteral("%1: archivo demasiado grande").arg(path)); };
    const QFileInfo info(path);
    // A missing path passes this check; the open below then fails and reports Qt's own error text.
    if (info.exists() && !info.isFile()) throw notAFile();
    if (info.size() > limit) throw tooLarge();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    // What was opened may not be what was looked at: the file itself is asked again.
    if (file.isSequential()) throw notAFile();
    QByteArray bytes;
    // At most the limit is reserved; a size that shows as 0 reserves nothing, and the loop still
    // reads to the end.
    bytes.reserve(std::min(file.size(), limit));
    constexpr qint64 kChunk = 1 << 20;
    while (true) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty()) break;
        if (bytes.size() + chunk.size() > limit) throw tooLarge();
        bytes += chunk;
    }
    if (file.error() != QFileDevice::NoError) throw Failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return bytes;
}

}  // namespace zentrova
