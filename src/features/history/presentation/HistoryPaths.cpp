#include "features/history/presentation/HistoryPaths.h"

#include <QDir>

namespace zentrova {

bool isLocalFilePath(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(0))) return false;
    const auto isSeparator = [](QChar c) { return c == u'/' || c == u'\\'; };
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) return false;
    // A scheme before "://" names an address, never a file ("C:/..." has no "//").
    if (path.contains(QStringLiteral("://"))) return false;
    // Qt takes ":/..." for a resource built into the program, and calls it absolute.
    if (path.startsWith(u':')) return false;
    return QDir::isAbsolutePath(path);
}

QString captureFileName(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

}  // namespace zentrova
