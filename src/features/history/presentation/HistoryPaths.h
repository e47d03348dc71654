#pragma once

#include <QString>

namespace zentrova {

// Whether a recorded capture path names a file of this machine by an absolute path, and may
// be opened or handed to a new editor process. A record comes from the shared store, which
// any process of the user can write: an address ("https://..."), a network path
// ("\\host\share\a.png", "//host/share") or a relative path read against whatever folder the
// process runs in is not a capture this system made.
bool isLocalFilePath(const QString& path);

// The last segment of a path after its last slash or backslash.
QString captureFileName(const QString& path);

}  // namespace zentrova
