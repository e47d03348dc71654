#include "core/services/FileNaming.h"

#include <cstdio>

namespace zentrova::FileNaming {

std::string defaultFileName(const std::tm& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

std::string defaultFileNameNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return defaultFileName(local);
}

std::string sanitize(const std::string& name) {
    std::string safe = name;
    for (char& c : safe) {
        switch (c) {
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*': c = '_'; break;
        default: break;
        }
    }
    return safe;
}

std::string uniquePath(const std::string& path, const std::function<bool(const std::string&)>& exists) {
    if (!exists(path)) return path;
    const auto slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const auto backslash = name.find_last_of('\\'); backslash != std::string::npos) name = name.substr(backslash + 1);
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos) name = name.substr(0, dot);
    const auto dot = path.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : path.substr(dot);
    for (int n = 1;; ++n) {
        const std::string candidate = parent + "/" + name + " _(" + std::to_string(n) + ")" + extension;
        if (!exists(candidate)) return candidate;
    }
}

}  // namespace zentrova::FileNaming
