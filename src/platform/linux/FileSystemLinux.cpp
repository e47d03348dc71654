#include "platform/FileSystem.h"
#include "platform/PlatformError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <csignal>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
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

// Writes every byte and flushes it to the disk; false with errno set when that fails.
bool writeAllAndSync(int fd, const std::string& bytes) {
    for (size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return ::fsync(fd) == 0;
}

[[noreturn]] void failToCreate(const std::string& path, int error) {
    errno = error;
    throw PlatformError(errorText("no se pudo crear " + path));
}

// The last resort where neither links nor the no-replace rename exist: the final name is
// created exclusively and written in place. A crash midway can leave a partial file under
// it, which the other two ways never do; it is removed on any failure seen here.
WriteOutcome createExclusively(const std::string& path, const std::string& bytes, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == EEXIST) return WriteOutcome::AlreadyExists;
        failToCreate(path, errno);
    }
    const bool ok = writeAllAndSync(fd, bytes);
    const int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(path.c_str());
        errno = err;
        throw PlatformError(errorText("no se pudo escribir " + path));
    }
    return WriteOutcome::Written;
}

bool flagsUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Gives the written temporary file the final name unless that name exists, whoever made
// it meanwhile. link() does it everywhere hard links exist; FAT, exFAT and many network
// and FUSE mounts refuse them, and there the no-replace rename, or failing that an
// exclusive create, does the same.
WriteOutcome claimName(const std::string& temp, const std::string& path, const std::string& bytes, mode_t mode) {
    if (::link(temp.c_str(), path.c_str()) == 0) {
        ::unlink(temp.c_str());
        return WriteOutcome::Written;
    }
    if (errno == EEXIST) {
        ::unlink(temp.c_str());
        return WriteOutcome::AlreadyExists;
    }
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        return WriteOutcome::Written;
    }
    const int err = errno;
    ::unlink(temp.c_str());
    if (err == EEXIST) return WriteOutcome::AlreadyExists;
    if (!flagsUnsupported(err)) failToCreate(path, err);
    return createExclusively(path, bytes, mode);
}

// The tag of a writer's hidden file, between the file's name and the writer's process id.
constexpr std::string_view kWriterTag = ".zentrova-tmp-";

// Where this process's ids mean something: sixteen hex digits hashing the machine's boot
// (/proc/sys/kernel/random/boot_id) and the pid namespace (the inode of /proc/self/ns/pid);
// empty without /proc. A writer's process id says whether it still runs only to a process of
// the same boot and namespace: not to one in a container, and not to another machine sharing
// the folder over the network (every machine's first namespace has the same inode).
const std::string& processIdPlace() {
    static const std::string place = [] {
        std::ifstream bootFile("/proc/sys/kernel/random/boot_id");
        std::string boot;
        struct stat ns {};
        if (!std::getline(bootFile, boot) || boot.empty() || ::stat("/proc/self/ns/pid", &ns) != 0) {
            return std::string();
        }
        const std::string key = boot + "/" + std::to_string(ns.st_ino);
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (const unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        return std::string(hex);
    }();
    return place;
}

// ".NAME.zentrova-tmp-PID.PLACE-SUFFIX", or ".NAME.zentrova-tmp-PID-SUFFIX" (as older versions
// wrote it) without /proc or where the place would make the name too long for the folder's
// file system (some allow fewer than 255 bytes): a long file name saves as it did before.
std::string hiddenWriterName(const std::string& dir, const std::string& name, const std::string& suffix) {
    const std::string writer = "." + name + std::string(kWriterTag) + std::to_string(::getpid());
    const std::string& place = processIdPlace();
    const std::string placed = writer + "." + place + "-" + suffix;
    const long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (!place.empty() && placed.size() <= static_cast<std::size_t>(limit > 0 ? limit : NAME_MAX)) {
        return dir + "/" + placed;
    }
    return dir + "/" + writer + "-" + suffix;
}

// Writes the file without a name in the target's folder (O_TMPFILE) and names it only once it
// is whole: a process killed while writing leaves nothing behind, where a named temporary
// would stay in the user's folder. Nothing when the folder's file system cannot do it (no
// O_TMPFILE, no links, no /proc): the caller then goes the named way.
std::optional<WriteOutcome> writeUnnamed(const std::string& dir, const std::string& path, const std::string& bytes,
                                         mode_t mode, bool replace) {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) return std::nullopt;
    const bool ok = ::fchmod(fd, mode) == 0 && writeAllAndSync(fd, bytes);
    const int writeError = errno;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (!ok) {
        ::close(fd);
        errno = writeError;
        throw PlatformError(errorText("no se pudo escribir " + path));
    }
    if (!replace) {
        // Named only when the name is free, whoever took it meanwhile.
        const int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
        const int err = errno;
        ::close(fd);
        if (linked == 0) return WriteOutcome::Written;
        if (err == EEXIST) return WriteOutcome::AlreadyExists;
        return std::nullopt;
    }
    // A rename is what replaces a file whole, and it needs a name to move: the whole file gets
    // a hidden one for that instant only.
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (unsigned attempt = 0;; ++attempt) {
        const std::string temp = hiddenWriterName(dir, name, std::to_string(fd) + "-" + std::to_string(attempt));
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST && attempt < 100) continue;
            ::close(fd);
            return std::nullopt;
        }
        ::close(fd);
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            errno = err;
            throw PlatformError(errorText("no se pudo reemplazar " + path));
        }
        return WriteOutcome::Written;
    }
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isLowerHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f'); }

// Byte by byte, whatever the locale says letters are.
bool allOf(std::string_view text, bool (*test)(char)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

struct HiddenWriter {
    long pid = 0;
    std::string_view place;  // empty where the name has none; a view into the name parsed
};

// The writer of a hidden file this program writes, ".NAME.zentrova-tmp-PID[.PLACE]-"
// followed by six letters or digits (a named temporary) or by "FD-ATTEMPT" (a whole file
// named for the instant before its rename); pid 0 for every other name.
HiddenWriter hiddenWriter(std::string_view name) {
    const auto tag = name.rfind(kWriterTag);
    if (name.size() < 2 || name[0] != '.' || tag == std::string_view::npos || tag < 2) return {};
    const std::string_view rest = name.substr(tag + kWriterTag.size());
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos) return {};
    const std::string_view writer = rest.substr(0, dash);
    const auto dot = writer.find('.');
    const std::string_view pid = writer.substr(0, dot);
    const std::string_view place = dot == std::string_view::npos ? std::string_view() : writer.substr(dot + 1);
    // As std::to_string writes a process id: no sign, no leading zero, at most 9 digits; the
    // place as processIdPlace() writes it.
    if (pid.size() > 9 || !allOf(pid, isAsciiDigit) || pid[0] == '0') return {};
    if (dot != std::string_view::npos && (place.size() != 16 || !allOf(place, isLowerHexDigit))) return {};
    const std::string_view suffix = rest.substr(dash + 1);
    const auto secondDash = suffix.find('-');
    const bool named = suffix.size() == 6 && allOf(suffix, isAsciiAlnum);
    const bool renamed = secondDash != std::string_view::npos && allOf(suffix.substr(0, secondDash), isAsciiDigit) &&
                         allOf(suffix.substr(secondDash + 1), isAsciiDigit);
    if (!named && !renamed) return {};
    return {std::stol(std::string(pid)), place};
}

// A writer killed in the instant its whole file had a hidden name, or while it wrote one
// where the file system has no unnamed files, left that file in the folder. The first write
// a process makes in a folder removes this user's whose writers no longer exist: at once
// when the writer ran in this process's place (same boot, same pid namespace), else only a
// minute old, since the id of a live writer elsewhere (a container, another machine on a
// network folder) looks dead here. Older versions, which read no place, leave such names alone.
void removeDeadWritersFiles(const std::string& dir) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!swept.insert(dir).second) return;
    }
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return;
    const int folderFd = ::dirfd(folder);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(folder)) {
        const HiddenWriter writer = hiddenWriter(entry->d_name);
        const long pid = writer.pid;
        if (pid == 0 || pid == ::getpid()) continue;
        struct stat st {};
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // Another account's writer is none of this process's business, dead or not.
        if (st.st_uid != ::geteuid()) continue;
        const bool samePlace = !writer.place.empty() && writer.place == processIdPlace();
        if (!samePlace && now - st.st_mtime < 60) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(folder);
}

}  // namespace

WriteOutcome writeFileAtomically(const std::string& path, const std::string& bytes, bool replace) {
    struct stat existing {};
    // A link to nothing holds its name too: following it would call the name free.
    if (!replace && ::lstat(path.c_str(), &existing) == 0) return WriteOutcome::AlreadyExists;
    const bool exists = replace && ::stat(path.c_str(), &existing) == 0;

    const auto slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~currentUmask());
    removeDeadWritersFiles(dir);
    if (const std::optional<WriteOutcome> outcome = writeUnnamed(dir, path, bytes, mode, replace)) {
        if (*outcome == WriteOutcome::Written) syncDirectoryOf(path);
        return *outcome;
    }

    // The process's id in the name lets a later writer tell a dead writer's leftover.
    std::string temp = hiddenWriterName(dir, name, "XXXXXX");
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw PlatformError(errorText("no se pudo crear un temporal junto a " + path));

    const bool ok = ::fchmod(fd, mode) == 0 && writeAllAndSync(fd, bytes);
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
    } else if (const WriteOutcome outcome = claimName(temp, path, bytes, mode); outcome != WriteOutcome::Written) {
        return outcome;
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

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool pathsAreCaseInsensitive() { return false; }

}  // namespace zentrova::platform
