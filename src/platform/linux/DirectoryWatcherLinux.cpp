#include "platform/DirectoryWatcher.h"
#include "platform/PlatformError.h"

#include <cerrno>
#include <cstring>
#include <map>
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
        _thread = std::thread([this] { run(); });
    }

    ~InotifyWatcher() override {
        uint64_t one = 1;
        ssize_t ignored = ::write(_wake, &one, sizeof(one));
        (void)ignored;
        _thread.join();
        ::close(_wake);
        ::close(_inotify);
    }

private:
    void run() {
        pollfd fds[2] = {{_inotify, POLLIN, 0}, {_wake, POLLIN, 0}};
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || (fds[1].revents & POLLIN)) return;
            ssize_t length = ::read(_inotify, buffer, sizeof(buffer));
            if (length <= 0) continue;
            auto events = translate(buffer, static_cast<size_t>(length));
            if (!events.empty()) _callback(std::move(events));
        }
    }

    std::vector<DirectoryEvent> translate(const char* buffer, size_t length) {
        std::vector<DirectoryEvent> events;
        std::map<uint32_t, size_t> pendingMoves;  // cookie -> index of the Deleted placeholder
        for (size_t offset = 0; offset < length;) {
            auto* raw = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += sizeof(inotify_event) + raw->len;
            std::string name = raw->len ? std::string(raw->name) : std::string();
            std::string path = name.empty() ? _directory : _directory + "/" + name;
            bool isDir = (raw->mask & IN_ISDIR) != 0;
            DirectoryEvent event{DirectoryEvent::Kind::Modified, path, {}, isDir};
            if (raw->mask & IN_MOVED_FROM) {
                // Stays a deletion unless the matching arrival follows.
                event.kind = DirectoryEvent::Kind::Deleted;
                pendingMoves[raw->cookie] = events.size();
            } else if (raw->mask & IN_MOVED_TO) {
                auto it = pendingMoves.find(raw->cookie);
                if (it != pendingMoves.end()) {
                    auto& from = events[it->second];
                    from.kind = DirectoryEvent::Kind::Moved;
                    from.destination = path;
                    pendingMoves.erase(it);
                    continue;
                }
                event.kind = DirectoryEvent::Kind::Created;
            } else if (raw->mask & IN_CREATE) {
                event.kind = DirectoryEvent::Kind::Created;
            } else if (raw->mask & (IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF)) {
                event.kind = DirectoryEvent::Kind::Deleted;
            } else if (raw->mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) {
                event.kind = DirectoryEvent::Kind::Modified;
            } else {
                continue;
            }
            events.push_back(std::move(event));
        }
        return events;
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
