/*
 * Builds file names: a timestamp name from local time, a copy of a name with path-hostile
 * characters replaced, and numbered variants of a path tried in order. uniquePath returns the
 * first variant `exists` rejects, while claimFreePath hands each untaken variant to `claim`, so
 * the name is secured by the write itself and a lost race moves on to the next number. Both loops
 * have no upper bound.
 */
#include "core/services/FileNaming.h"

#include <cstdio>

namespace zentrova::FileNaming {

std::string defaultFileName(const std::tm& t) {
    char buffer[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    std::snprintf(buffer, sizeof(buffer), "%d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

std::string defaultFileNameNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The POSIX reentrant form, which fills `local` instead of returning shared static storage.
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

namespace {

// "NAME _(n).ext" beside the path; the path itself for n = 0.
class NumberedNames {
public:
    // Example: "dir/shot.png" gives parent "dir", name "shot", extension ".png", so n = 2 yields
    // "dir/shot _(2).png"; with no slash, "shot.png" yields "./shot _(1).png" for n = 1.
    explicit NumberedNames(const std::string& path) : _path(path) {
        const auto slash = path.find_last_of('/');
        _parent = slash == std::string::npos ? "." : path.substr(0, slash);
        _name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (const auto backslash = _name.find_last_of('\\'); backslash != std::string::npos) {
            _name = _name.substr(backslash + 1);
        }
        if (const auto dot = _name.find_last_of('.'); dot != std::string::npos) _name = _name.substr(0, dot);
        const auto dot = path.find_last_of('.');
        _extension = dot == std::string::npos ? "" : path.substr(dot);
    }

    std::string operator[](long long n) const {
        if (n == 0) return _path;
        return _parent + "/" + _name + " _(" + std::to_string(n) + ")" + _extension;
    }

private:
    std::string _path, _parent, _name, _extension;
};

}  // namespace

std::string uniquePath(const std::string& path, const std::function<bool(const std::string&)>& exists) {
    const NumberedNames names(path);
    // n starts at 0, so the unchanged path is tried first.
    for (long long n = 0;; ++n) {
        std::string candidate = names[n];
        if (!exists(candidate)) return candidate;
    }
}

std::string claimFreePath(const std::string& path, const std::function<bool(const std::string&)>& taken,
                          const std::function<bool(const std::string&)>& claim) {
    const NumberedNames names(path);
    for (long long n = 0;; ++n) {
        std::string candidate = names[n];
        // `claim` runs only for names `taken` does not report.
        if (!taken(candidate) && claim(candidate)) return candidate;
    }
}

}  // namespace zentrova::FileNaming
