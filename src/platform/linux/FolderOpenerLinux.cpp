// Plain C++: no Qt in the platform's Linux backends.
#include "platform/FolderOpener.h"
#include "platform/Process.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrova::platform {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The desktop's opener, looked up on every use: the desktop session may change the search path.
std::optional<std::string> findXdgOpen() {
    const char* searchPath = std::getenv("PATH");
    if (!searchPath) return std::nullopt;
    const std::string entries(searchPath);
    std::string::size_type start = 0;
    while (start <= entries.size()) {
        auto end = entries.find(':', start);
        if (end == std::string::npos) end = entries.size();
        // An empty or relative entry would mean the working directory, or a folder under it: whatever lies there
        // is not started.
        if (end > start && entries[start] == '/') {
            std::string candidate = entries.substr(start, end - start);
            if (candidate.back() != '/') candidate += '/';
            candidate += "xdg-open";
            if (isExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

class XdgFolderOpener final : public FolderOpener {
public:
    bool openFolder(const std::string& folder) override {
        try {
            // Checked before the opener is looked for, so that a refused folder never costs a search.
            if (!folderToOpen(folder)) return false;
            const auto program = findXdgOpen();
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
