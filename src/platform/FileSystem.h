#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zentrova::platform {

enum class WriteOutcome { Written, AlreadyExists };

// Writes `bytes` to `path` so that the file holds its old content or the new one, never a
// part of either, even when the process dies midway: a temporary file in the same folder,
// flushed to disk, then renamed over the target. Where the file system allows it the
// temporary file has no name while it is written, so a process killed meanwhile leaves no
// file behind in the user's folder. Where a temporary file's name tells its writer (Linux),
// the first write a process makes in a folder removes this user's whose writers no longer
// run: at once when the writer ran on this machine's boot in this pid namespace, else once
// a minute old.
// With `replace` false an existing file is left alone and AlreadyExists is returned. Throws
// PlatformError on failure.
WriteOutcome writeFileAtomically(const std::string& path, const std::string& bytes, bool replace);

struct FileEntry {
    std::string name;
    std::int64_t modifiedNs = 0;  // last modification, nanoseconds since the epoch
};

// The plain files directly inside `directory` (no folders, no links), each with its
// modification time, read in one pass. Empty when the folder does not exist.
std::vector<FileEntry> listPlainFiles(const std::string& directory);

// Whether `path` (UTF-8) names a regular file, links followed.
bool isRegularFile(const std::string& path);

// Whether two paths differing only in letter case name the same file on this platform.
bool pathsAreCaseInsensitive();

}  // namespace zentrova::platform
