#pragma once

#include <memory>
#include <optional>
#include <string>

namespace zentrova::platform {

// Shows a folder in the desktop's file manager (Windows: explorer.exe; Linux: xdg-open), without waiting for it.
// The folder goes to the file manager as its one argument, never through a shell. Only an existing folder of this
// machine, named by an absolute path, is ever handed over: a folder path comes from the shared store, which any
// process of the user can write, and a file manager handed an address or a network path would open or fetch it.
class FolderOpener {
public:
    virtual ~FolderOpener() = default;
    // True when the file manager was started with `folder`; false when `folder` was refused (nothing is started)
    // or the file manager could not be started. Never throws: its caller ignores the outcome.
    virtual bool openFolder(const std::string& folder) = 0;
};

// The system's file manager. Never null.
std::unique_ptr<FolderOpener> createFolderOpener();

// The form of `folder` handed to a file manager, or none when it is not an existing local folder named by an
// absolute path (Windows: a drive letter path; network and device paths are refused before anything is touched).
std::optional<std::string> folderToOpen(const std::string& folder);

// Starts `program` (an absolute path) detached with folderToOpen(`folder`) as its only argument, when that is not
// none. What createFolderOpener() does with the system's file manager; tests hand a stand-in.
bool openFolderWith(const std::string& program, const std::string& folder);

}  // namespace zentrova::platform
