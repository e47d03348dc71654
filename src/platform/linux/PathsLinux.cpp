#include "platform/Paths.h"
#include "platform/PlatformError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zentrova::platform {
namespace {

std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A private folder must be a real directory (not a link someone planted), owned by us
// and closed to group and others.
void ensurePrivateDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        throw PlatformError("no se pudo crear " + path + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        throw PlatformError("no se pudo leer " + path + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        throw PlatformError(path + " no es una carpeta propia del usuario");
    }
    if ((st.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        throw PlatformError("no se pudo proteger " + path + ": " + std::strerror(errno));
    }
}

// The home folder the user database gives for this account.
std::string accountHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (!found || !found->pw_dir || found->pw_dir[0] != '/') {
        throw PlatformError("no se encuentra la carpeta personal del usuario " + std::to_string(::getuid()) +
                            " (HOME no esta definida)");
    }
    return found->pw_dir;
}

}  // namespace

std::string userDataDir() {
    if (auto appData = envOrEmpty("APPDATA"); !appData.empty()) return appData;
    if (auto xdg = envOrEmpty("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') return xdg;
    auto home = envOrEmpty("HOME");
    // Started without HOME (a cron job, a service): the account's home still names one place
    // per user, where the current folder would give each launch folder a store of its own.
    if (home.empty() || home.front() != '/') home = accountHome();
    return home + "/.local/share";
}

std::string privateRuntimeDir() {
    std::string base = envOrEmpty("XDG_RUNTIME_DIR");
    std::string dir;
    if (!base.empty() && base.front() == '/') {
        dir = base + "/zentrova";
    } else {
        // Without a session runtime folder, fall back to a per-user folder in the shared
        // temporary folder, checked for ownership and mode before it is trusted.
        dir = tempDir() + "/zentrova-" + std::to_string(::getuid());
    }
    ensurePrivateDirectory(dir);
    return dir;
}

std::string tempDir() {
    auto tmp = envOrEmpty("TMPDIR");
    return tmp.empty() ? std::string("/tmp") : tmp;
}

char pathSeparator() { return '/'; }

std::string joinPath(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (base.back() == '/') return base + name;
    return base + "/" + name;
}

void createDirectories(const std::string& path) {
    if (path.empty()) return;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            throw PlatformError("no se pudo crear " + partial + ": " + std::strerror(errno));
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw PlatformError(path + " no es una carpeta");
    }
}

}  // namespace zentrova::platform
