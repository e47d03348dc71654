#pragma once

#include <string>

namespace zentrova::platform {

enum class WriteOutcome { Written, AlreadyExists };

// Writes `bytes` to `path` so that the file holds its old content or the new one, never a
// part of either, even when the process dies midway: a temporary file in the same folder,
// flushed to disk, then renamed over the target. With `replace` false an existing file is
// left alone and AlreadyExists is returned. Throws PlatformError on failure.
WriteOutcome writeFileAtomically(const std::string& path, const std::string& bytes, bool replace);

// Whether two paths differing only in letter case name the same file on this platform.
bool pathsAreCaseInsensitive();

}  // namespace zentrova::platform
