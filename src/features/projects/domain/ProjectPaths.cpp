#include "features/projects/domain/ProjectPaths.h"

#include "platform/FileSystem.h"

namespace zentrova::ProjectPaths {

QString normalizePath(const QString& path) {
    QString normalized = path.trimmed();
    if (normalized.isEmpty()) return normalized;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // White space left before a trailing slash goes with it: kept, it would be trimmed the
    // next time the stored path is read, and the project would change folder between two
    // reads ("QA /" must be "QA" at once, not "QA " first).
    while (normalized.endsWith(QLatin1Char('/')) || (!normalized.isEmpty() && normalized.back().isSpace())) {
        normalized.chop(1);
    }
    return normalized;
}

QString comparisonKey(const QString& path) {
    static const bool ignoreCase = platform::pathsAreCaseInsensitive();
    const QString normalized = normalizePath(path);
    return ignoreCase ? normalized.toLower() : normalized;
}

bool samePath(const QString& a, const QString& b) { return comparisonKey(a) == comparisonKey(b); }

QString nameFromPath(const QString& path) {
    const QString normalized = normalizePath(path);
    const QString last = normalized.section(QLatin1Char('/'), -1).trimmed();
    return last.isEmpty() ? normalized : last;
}

QString parentPath(const QString& path) {
    const QString normalized = normalizePath(path);
    const qsizetype slash = normalized.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return {};
    return normalized.left(slash);
}

}  // namespace zentrova::ProjectPaths
