/*
 * Takes an exclusive, non-blocking flock on a file created if absent with owner-only permissions,
 * and keeps its descriptor as the lock's handle so the holder can rewrite the content.
 */
#include "platform/FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zentrova::platform {

FileLock::Attempt FileLock::tryAcquire(const std::string& path) {
    Attempt attempt;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        attempt.error = "no se pudo abrir " + path + ": " + std::strerror(errno);
        return attempt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        // Only EWOULDBLOCK means another holder; any other error is Failed, and both cases carry
        // the error text.
        attempt.outcome = err == EWOULDBLOCK ? Outcome::HeldByOther : Outcome::Failed;
        attempt.error = "no se pudo bloquear " + path + ": " + std::strerror(err);
        return attempt;
    }
    attempt.outcome = Outcome::Acquired;
    attempt.lock.reset(new FileLock(fd));
    return attempt;
}

FileLock::~FileLock() { release(); }

bool FileLock::replaceContent(const std::string& text) {
    if (_released) return false;
    int fd = static_cast<int>(_handle);
    // The file is opened with O_APPEND, so after truncating to zero every write lands from the
    // start.
    if (::ftruncate(fd, 0) != 0) return false;
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    // EINVAL from fsync counts as success: the file does not support syncing.
    return ::fsync(fd) == 0 || errno == EINVAL;
}

void FileLock::release() {
    // Makes release idempotent; after it, replaceContent returns false.
    if (_released) return;
    _released = true;
    int fd = static_cast<int>(_handle);
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

}  // namespace zentrova::platform
