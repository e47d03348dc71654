#include "platform/FileSystem.h"
#include "platform/PlatformError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrova::platform {
namespace {

std::string errorText(const std::string& what) { return what + ": " + std::strerror(errno); }

// The process's umask, read without changing it (umask() would race with other threads).
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            std::string value;
            status >> value;
            return static_cast<mode_t>(std::stoul(value, nullptr, 8));
        }
        status.ignore(1 << 16, '\n');
    }
    return 022;
}

void syncDirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

WriteOutcome writeFileAtomically(const std::string& path, const std::string& bytes, bool replace) {
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !replace) return WriteOutcome::AlreadyExists;

    const auto slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = (dir.empty() ? std::string() : dir) + "/." + name + ".tmp-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw PlatformError(errorText("no se pudo crear un temporal junto a " + path));

    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~currentUmask());
    bool ok = ::fchmod(fd, mode) == 0;
    for (size_t written = 0; ok && written < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(temp.c_str());
        errno = writeError;
        throw PlatformError(errorText("no se pudo escribir " + path));
    }

    if (replace) {
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            errno = err;
            throw PlatformError(errorText("no se pudo reemplazar " + path));
        }
    } else {
        // link() refuses an existing name, so a file created meanwhile by someone else is
        // never overwritten.
        const int linked = ::link(temp.c_str(), path.c_str());
        const int err = errno;
        ::unlink(temp.c_str());
        if (linked != 0) {
            if (err == EEXIST) return WriteOutcome::AlreadyExists;
            errno = err;
            throw PlatformError(errorText("no se pudo crear " + path));
        }
    }
    syncDirectoryOf(path);
    return WriteOutcome::Written;
}

std::vector<FileEntry> listPlainFiles(const std::string& directory) {
    std::vector<FileEntry> files;
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return files;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        files.push_back({entry->d_name, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec});
    }
    ::closedir(dir);
    return files;
}

bool pathsAreCaseInsensitive() { return false; }

}  // namespace zentrova::platform
