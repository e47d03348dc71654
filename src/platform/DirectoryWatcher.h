#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentrova::platform {

struct DirectoryEvent {
    // Rescan: the system lost events (its queue overflowed), so anything in the folder may
    // have changed; `path` is the watched folder itself.
    enum class Kind { Created, Modified, Deleted, Moved, Rescan };
    Kind kind = Kind::Modified;
    std::string path;         // full path of the entry (the old path for Moved)
    std::string destination;  // the new path, for Moved only
    bool isDirectory = false;
    bool operator==(const DirectoryEvent&) const = default;
};

// Non-recursive watch of one folder. A rename inside the folder is one Moved event with
// both names; an entry moved out reads as Deleted (a moment later where the system reports
// the two halves of a rename apart), one moved in as Created. A folder given as a bare drive
// ("C:") is watched at the drive's root.
// The callback runs on the watcher's own thread, with the events of one batch.
class DirectoryWatcher {
public:
    using Callback = std::function<void(std::vector<DirectoryEvent>)>;

    // Throws PlatformError when the folder cannot be watched.
    static std::unique_ptr<DirectoryWatcher> start(const std::string& directory, Callback callback);

    virtual ~DirectoryWatcher() = default;

protected:
    DirectoryWatcher() = default;
};

}  // namespace zentrova::platform
