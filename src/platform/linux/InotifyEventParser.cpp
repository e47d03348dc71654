#include "platform/linux/InotifyEventParser.h"

#include <algorithm>
#include <cstring>
#include <sys/inotify.h>

namespace zentrova::platform {

InotifyEventParser::InotifyEventParser(std::string directory) : _directory(std::move(directory)) {}

std::vector<DirectoryEvent> InotifyEventParser::parse(const char* buffer, size_t length, Clock::time_point now) {
    for (size_t offset = 0; offset + sizeof(inotify_event) <= length;) {
        inotify_event raw{};
        std::memcpy(&raw, buffer + offset, sizeof(raw));
        const char* nameBytes = buffer + offset + sizeof(inotify_event);
        if (raw.len > length - offset - sizeof(inotify_event)) break;
        offset += sizeof(inotify_event) + raw.len;

        if (raw.mask & IN_Q_OVERFLOW) {
            // The lost events may include the arrivals of the departures held: they stay
            // deletions, and the rescan tells the truth.
            _pendingMoves.clear();
            _held.push_back({DirectoryEvent::Kind::Rescan, _directory, {}, true});
            continue;
        }
        const std::string name(nameBytes, strnlen(nameBytes, raw.len));
        const std::string path = name.empty() ? _directory : _directory + "/" + name;
        const bool isDir = (raw.mask & IN_ISDIR) != 0;
        DirectoryEvent event{DirectoryEvent::Kind::Modified, path, {}, isDir};
        if (raw.mask & IN_MOVED_FROM) {
            // Stays a deletion unless the matching arrival follows.
            event.kind = DirectoryEvent::Kind::Deleted;
            _pendingMoves[raw.cookie] = {_held.size(), now};
        } else if (raw.mask & IN_MOVED_TO) {
            auto it = _pendingMoves.find(raw.cookie);
            if (it != _pendingMoves.end()) {
                auto& from = _held[it->second.index];
                from.kind = DirectoryEvent::Kind::Moved;
                from.destination = path;
                _pendingMoves.erase(it);
                continue;
            }
            event.kind = DirectoryEvent::Kind::Created;
        } else if (raw.mask & IN_CREATE) {
            event.kind = DirectoryEvent::Kind::Created;
        } else if (raw.mask & (IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF)) {
            event.kind = DirectoryEvent::Kind::Deleted;
        } else if (raw.mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) {
            event.kind = DirectoryEvent::Kind::Modified;
        } else {
            continue;
        }
        _held.push_back(std::move(event));
    }
    return _takeReady();
}

std::optional<InotifyEventParser::Clock::time_point> InotifyEventParser::nextExpiry() const {
    std::optional<Clock::time_point> first;
    for (const auto& [cookie, pending] : _pendingMoves) {
        if (!first || pending.seenAt < *first) first = pending.seenAt;
    }
    if (first) *first += kArrivalWait;
    return first;
}

std::vector<DirectoryEvent> InotifyEventParser::expire(Clock::time_point now) {
    std::erase_if(_pendingMoves, [&](const auto& entry) { return entry.second.seenAt + kArrivalWait <= now; });
    return _takeReady();
}

std::vector<DirectoryEvent> InotifyEventParser::_takeReady() {
    size_t ready = _held.size();
    for (const auto& [cookie, pending] : _pendingMoves) ready = std::min(ready, pending.index);
    const auto end = _held.begin() + static_cast<std::ptrdiff_t>(ready);
    std::vector<DirectoryEvent> events(std::make_move_iterator(_held.begin()), std::make_move_iterator(end));
    _held.erase(_held.begin(), end);
    for (auto& [cookie, pending] : _pendingMoves) pending.index -= ready;
    return events;
}

}  // namespace zentrova::platform
