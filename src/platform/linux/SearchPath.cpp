// Plain C++: no Qt in the platform's Linux backends.
#include "platform/linux/SearchPath.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrova::platform {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> findOnSearchPath(const std::string& name) {
    // Looked up on every use: the desktop session may change the search path.
    const char* searchPath = std::getenv("PATH");
    if (!searchPath) return std::nullopt;
    const std::string entries(searchPath);
    std::string::size_type start = 0;
    while (start <= entries.size()) {
        auto end = entries.find(':', start);
        if (end == std::string::npos) end = entries.size();
        if (end > start && entries[start] == '/') {
            std::string candidate = entries.substr(start, end - start);
            if (candidate.back() != '/') candidate += '/';
            candidate += name;
            if (isExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace zentrova::platform
