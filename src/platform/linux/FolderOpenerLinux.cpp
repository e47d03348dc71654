// Plain C++: no Qt in the platform's Linux backends.
#include "platform/FolderOpener.h"
#include "platform/Process.h"
#include "platform/linux/SearchPath.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrova::platform {

namespace {

class XdgFolderOpener final : public FolderOpener {
public:
    bool openFolder(const std::string& folder) override {
        try {
            // Checked before the opener is looked for, so that a refused folder never costs a search.
            if (!folderToOpen(folder)) return false;
            const auto program = findOnSearchPath("xdg-open");
            return program && openFolderWith(*program, folder);
        } catch (...) {
            return false;
        }
    }
};

}  // namespace

std::unique_ptr<FolderOpener> createFolderOpener() { return std::make_unique<XdgFolderOpener>(); }

std::optional<std::string> folderToOpen(const std::string& folder) {
    // A relative path would be read against whatever folder this process runs in, and xdg-open takes any text
    // that is not an absolute path for an address or an option. A NUL would cut the path short of what was checked.
    if (folder.empty() || folder.front() != '/' || folder.find('\0') != std::string::npos) return std::nullopt;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return folder;
}

bool openFolderWith(const std::string& program, const std::string& folder) {
    try {
        const auto path = folderToOpen(folder);
        if (!path) return false;
        launchDetached(program, {*path});
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace zentrova::platform
