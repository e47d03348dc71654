#pragma once

#include <QByteArray>
#include <QString>

namespace zentrova {

// Twice Qt's default ceiling for a decoded image (128 MB): an encoded capture, a sidecar or a
// draft is far smaller.
inline constexpr qint64 kRegularFileReadLimit = 256LL * 1024 * 1024;

// Reads a file named by a path that came from outside (a record, a sidecar's place) whole,
// when it is a regular file no larger than `limit`. Throws Failure otherwise: opening a pipe
// waits for a writer, a device never ends, and a sparse file can claim terabytes. Files whose
// size shows as 0 although they hold data (some virtual file systems) are read to their end.
QByteArray readRegularFile(const QString& path, qint64 limit = kRegularFileReadLimit);

}  // namespace zentrova
