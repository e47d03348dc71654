/*
 * A thread of its own waits on an inotify descriptor watching one directory and on an eventfd used
 * only to stop it. Raw inotify bytes go to InotifyEventParser, and the events it yields, from a
 * read or from expiries when the wait times out, reach the callback on that thread. The
 * constructor sets up both descriptors before it starts the thread; the destructor signals the
 * eventfd, joins the thread, then closes both descriptors.
 */
#include "platform/DirectoryWatcher.h"
#include "platform/PlatformError.h"
#include "platform/linux/InotifyEventParser.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace zentrova::platform {
namespace {

class InotifyWatcher final : public DirectoryWatcher {
public:
    InotifyWatcher(std::string directory, Callback callback)
        : _directory(std::move(directory)), _callback(std::move(callback)) {
        _inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (_inotify < 0) throw PlatformError(std::string("inotify_init1: ") + std::strerror(errno));
        constexpr uint32_t mask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
        // A throwing constructor runs no destructor, so the inotify descriptor is closed here by
        // hand.
        if (::inotify_add_watch(_inotify, _directory.c_str(), mask) < 0) {
            int err = errno;
            ::close(_inotify);
            throw PlatformError("no se pudo vigilar " + _directory + ": " + std::strerror(err));
        }
        _wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (_wake < 0) {
            ::close(_inotify);
            throw PlatformError(std::string("eventfd: ") + std::strerror(errno));
        }
        // Started last: every member run() reads is set by then.
        _thread = std::thread([this] { run(); });
    }

    ~InotifyWatcher() override {
        uint64_t one = 1;
        // Any write makes the eventfd readable, which ends run(); the descriptors are closed only
        // after the join, so the thread never polls a closed one.
        ssize_t ignored = ::write(_wake, &one, sizeof(one));
        (void)ignored;
        _thread.join();
        ::close(_wake);
        ::close(_inotify);
    }

private:
    void run() {
        using Clock = InotifyEventParser::Clock;
        InotifyEventParser parser(_directory);
        pollfd fds[2] = {{_inotify, POLLIN, 0}, {_wake, POLLIN, 0}};
        alignas(inotify_event) char buffer[kInotifyReadBytes];
        for (;;) {
            // With no pending expiry the poll waits without limit; otherwise it is rounded up so
            // that poll never wakes early, e.g. 2.3 ms left gives 3 ms, and a time already past
            // gives 0.
            int timeoutMs = -1;
            if (const auto expiry = parser.nextExpiry()) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*expiry - Clock::now()).count();
                timeoutMs = static_cast<int>(std::max<decltype(left)>(left, 0));
            }
            int ready = ::poll(fds, 2, timeoutMs);
            if (ready < 0 && errno == EINTR) continue;
            // Checked before any inotify data: a stop request wins even while events are still
            // queued.
            if (ready < 0 || (fds[1].revents & POLLIN)) return;
            std::vector<DirectoryEvent> events;
            if (ready == 0) {
                // Only once the queue is empty: an arrival still queued behind a slow reader counts.
                events = parser.expire(Clock::now());
            } else {
                ssize_t length = ::read(_inotify, buffer, sizeof(buffer));
                if (length > 0) events = parser.parse(buffer, static_cast<size_t>(length), Clock::now());
            }
            // The callback runs on the watcher thread, not on the thread that started the watcher.
            if (!events.empty()) _callback(std::move(events));
        }
    }

    std::string _directory;
    Callback _callback;
    int _inotify = -1;
    int _wake = -1;
    std::thread _thread;
};

}  // namespace

std::unique_ptr<DirectoryWatcher> DirectoryWatcher::start(const std::string& directory, Callback callback) {
    return std::make_unique<InotifyWatcher>(directory, std::move(callback));
}

}  // namespace zentrova::platform
