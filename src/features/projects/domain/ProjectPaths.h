#pragma once

#include <QString>

namespace zentrova::ProjectPaths {

// Trimmed, backslashes turned into slashes, trailing slashes removed; letter case kept.
// C:\Shots\ becomes C:/Shots; C:\ becomes C:.
QString normalizePath(const QString& path);

// Whether two paths name one folder: normalised forms compared as the platform's file
// system compares names (ignoring letter case on Windows, exactly on Linux).
bool samePath(const QString& a, const QString& b);

// The key under which two paths of one folder coincide (see samePath).
QString comparisonKey(const QString& path);

// The last segment of the normalised path, trimmed; the normalised path when that is empty.
QString nameFromPath(const QString& path);

// The normalised path up to, not including, its last slash; empty without a slash or
// when the only slash is the first character.
QString parentPath(const QString& path);

}  // namespace zentrova::ProjectPaths
