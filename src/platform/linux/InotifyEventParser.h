#pragma once

#include "platform/DirectoryWatcher.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zentrova::platform {

// The watcher drains the kernel's queue this many bytes at a time, so the two halves of a
// rename can fall into two reads.
inline constexpr size_t kInotifyReadBytes = 16 * 1024;

// Turns the records of successive inotify reads of one watched folder into events, in order.
// An entry leaving the folder is held back until its arrival (same cookie) comes, in this read
// or a later one: then it is one Moved event. Events after a held departure wait with it, so
// the order is kept. A departure whose arrival has not come within `kArrivalWait` is let go by
// `expire` as a deletion. A queue overflow means events were lost: it lets go of every held
// departure and asks for a rescan of the folder.
class InotifyEventParser {
public:
    using Clock = std::chrono::steady_clock;
    // Both halves of a rename are queued by one system call: an arrival this late is not coming.
    static constexpr std::chrono::milliseconds kArrivalWait{200};

    explicit InotifyEventParser(std::string directory);

    // `buffer` holds whole records as one read returned them, at `now`; a record cut short is ignored.
    std::vector<DirectoryEvent> parse(const char* buffer, size_t length, Clock::time_point now);

    bool hasPending() const { return !_pendingMoves.empty(); }
    // When the oldest held departure has waited long enough.
    std::optional<Clock::time_point> nextExpiry() const;
    // Lets go of the departures that have waited `kArrivalWait` by `now`, as deletions.
    std::vector<DirectoryEvent> expire(Clock::time_point now);

private:
    struct Pending {
        size_t index;  // of the departure in _held
        Clock::time_point seenAt;
    };
    std::vector<DirectoryEvent> _takeReady();

    std::string _directory;
    std::vector<DirectoryEvent> _held;          // in order; departures stay Deleted until matched
    std::map<uint32_t, Pending> _pendingMoves;  // by cookie
};

}  // namespace zentrova::platform
