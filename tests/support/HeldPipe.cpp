/*
 * Puts a FIFO in place of a file and keeps its reader waiting until the test writes to it and
 * closes it.
 */
#include "support/HeldPipe.h"

#include "support/TestEnvironment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrova::test {

HeldPipe::HeldPipe(const QByteArray& path) : _path(path), _made(::mkfifo(path.constData(), 0600) == 0) {}

HeldPipe::~HeldPipe() { release({}); }

bool HeldPipe::waitForReader(int timeoutMs) {
    if (!_made) return false;
    // A nonblocking open for writing fails until a reader has the pipe open, so each poll retries
    // it.
    return waitUntil([&] { return (_feed = ::open(_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
                     timeoutMs);
}

void HeldPipe::release(const QByteArray& bytes) {
    if (_feed < 0) return;
    ::fcntl(_feed, F_SETFL, 0);
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t n = ::write(_feed, bytes.constData() + at, size_t(bytes.size() - at));
        if (n <= 0) break;
        at += n;
    }
    ::close(_feed);
    _feed = -1;
}

}  // namespace zentrova::test
