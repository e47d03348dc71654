#include "platform/Secret.h"
#include "platform/PlatformError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrova::platform {
namespace {

std::string readAll(int fd) {
    std::string content;
    char buffer[256];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    return content;
}

// The key's content, or nothing when there is no key (a repair may remove a leftover at any time).
std::optional<std::string> readIfPresent(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) return std::nullopt;
    if (fd < 0) throw PlatformError("no se pudo leer " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0) {
        ::close(fd);
        throw PlatformError(path + " no es un secreto privado del usuario");
    }
    std::string content = readAll(fd);
    ::close(fd);
    return content;
}

std::string readExisting(const std::string& path) {
    std::optional<std::string> content = readIfPresent(path);
    if (!content) throw PlatformError("no se pudo leer " + path + ": " + std::strerror(ENOENT));
    return *content;
}

// Holds an exclusive lock on a file beside the key while a leftover key is replaced.
class RepairTurn {
public:
    explicit RepairTurn(const std::string& lockPath)
        : _fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (_fd < 0) throw PlatformError("no se pudo crear " + lockPath + ": " + std::strerror(errno));
        while (::flock(_fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(_fd);
            throw PlatformError("no se pudo bloquear " + lockPath + ": " + std::strerror(error));
        }
    }
    ~RepairTurn() { ::close(_fd); }
    RepairTurn(const RepairTurn&) = delete;
    RepairTurn& operator=(const RepairTurn&) = delete;

private:
    int _fd;
};

std::string createSecret(const std::string& path, int randomBytes) {
    // Write the secret under a temporary name, then link it into place: link() fails when
    // the name exists, so the first process wins and the others read its secret.
    std::string tag;
    for (unsigned char c : secureRandomBytes(8)) tag += "0123456789abcdef"[c & 15];
    std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." + tag;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw PlatformError("no se pudo crear " + temp + ": " + std::strerror(errno));
    std::string secret = secureRandomBytes(randomBytes);
    bool ok = ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(temp.c_str());
        throw PlatformError("no se pudo escribir " + temp);
    }
    int linked = ::link(temp.c_str(), path.c_str());
    int linkError = errno;
    ::unlink(temp.c_str());
    if (linked == 0) return secret;
    if (linkError != EEXIST) throw PlatformError("no se pudo crear " + path + ": " + std::strerror(linkError));
    return readExisting(path);
}

}  // namespace

std::string secureRandomBytes(int count) {
    std::string bytes(static_cast<size_t>(count), '\0');
    size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw PlatformError(std::string("getrandom: ") + std::strerror(errno));
        }
        filled += static_cast<size_t>(n);
    }
    return bytes;
}

std::string readOrCreateSecret(const std::string& path, int randomBytes) {
    std::optional<std::string> existing = readIfPresent(path);
    if (existing && static_cast<int>(existing->size()) == randomBytes) return *existing;
    if (existing) {
        // A short file is left over from a crash between create and write: it is never
        // produced by the link below, so replace it. Processes starting together may all find
        // it; repairs take turns, and each looks again once its turn comes, so that none
        // removes the key another has just put in place (they would end with two secrets).
        RepairTurn turn(path + ".lock");
        existing = readIfPresent(path);
        if (existing && static_cast<int>(existing->size()) == randomBytes) return *existing;
        if (existing) ::unlink(path.c_str());
    }
    return createSecret(path, randomBytes);
}

}  // namespace zentrova::platform
