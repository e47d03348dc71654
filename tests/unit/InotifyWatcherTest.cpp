/*
 * Tests an inotify record parser and a live directory watcher. The parser cases feed it byte
 * strings laid out like the kernel's records, sometimes split across reads. They check three
 * things: rename halves that share a cookie become one Moved event, a departure with no arrival
 * becomes Deleted once InotifyEventParser::kArrivalWait has passed, and a queue overflow yields
 * Rescan. The watcher tests use a Recorder that can block the watcher's thread inside its
 * callback. Changes made meanwhile pile up in the kernel queue and arrive as large reads: one test
 * splits a rename across two reads, another overflows the queue.
 */
#include "platform/DirectoryWatcher.h"
#include "platform/linux/InotifyEventParser.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <sys/inotify.h>

namespace zentrova::platform {

// Lets gtest print events in failure messages. The names are indexed by the kind's value, so they
// must follow the order of Kind.
inline void PrintTo(const DirectoryEvent& e, std::ostream* os) {
    static const char* const kinds[] = {"Created", "Modified", "Deleted", "Moved", "Rescan"};
    *os << kinds[static_cast<int>(e.kind)] << ' ' << e.path;
    if (!e.destination.empty()) *os << " -> " << e.destination;
    if (e.isDirectory) *os << " (folder)";
}

namespace {

using Kind = DirectoryEvent::Kind;

// One inotify record as the kernel lays it out: the header, then the name padded with NULs
// to a multiple of the header's size.
std::string record(uint32_t mask, uint32_t cookie = 0, const std::string& name = {}) {
    // The name plus at least one NUL, rounded up to a multiple of the 16-byte header: "Alpha"
    // gives (5 + 16) / 16 * 16 = 16, and a 16-character name gives 32. An empty name takes no
    // bytes.
    const size_t len = name.empty() ? 0 : (name.size() + sizeof(inotify_event)) / sizeof(inotify_event) *
                                              sizeof(inotify_event);
    inotify_event header{};
    // The kernel reports an overflow with watch descriptor -1; every other record uses 1.
    header.wd = (mask & IN_Q_OVERFLOW) ? -1 : 1;
    header.mask = mask;
    header.cookie = cookie;
    header.len = static_cast<uint32_t>(len);
    // The header's raw bytes in native order, as a read from the inotify descriptor returns them.
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof(header));
    std::string padded = name;
    padded.resize(len, '\0');
    return bytes + padded;
}

struct ParserCase {
    const char* name;
    std::vector<std::string> reads;
    // Each entry in reads is handed to one parse call, in order.
    std::vector<DirectoryEvent> beforeGivingUp;  // all the reads gave, while departures still wait
    std::vector<DirectoryEvent> onGivingUp;      // what the end of the wait lets go
};

void PrintTo(const ParserCase& c, std::ostream* os) { *os << c.name; }

class InotifyEventParserTest : public ::testing::TestWithParam<ParserCase> {};

// Feeds each read at t0 and then expires at 1 ms before the deadline, so nothing waiting may be
// released yet. Pending entries must exist exactly when onGivingUp is non-empty, with the deadline
// at t0 + kArrivalWait. Expiring at the deadline must release them all and leave nothing pending.
TEST_P(InotifyEventParserTest, ReadsSplitAnywhereGiveTheSameEvents) {
    const ParserCase& c = GetParam();
    const auto t0 = InotifyEventParser::Clock::now();
    const auto wait = InotifyEventParser::kArrivalWait;
    InotifyEventParser parser("/w");
    std::vector<DirectoryEvent> events;
    for (const auto& read : c.reads) {
        auto batch = parser.parse(read.data(), read.size(), t0);
        events.insert(events.end(), batch.begin(), batch.end());
    }
    auto early = parser.expire(t0 + wait - std::chrono::milliseconds(1));
    events.insert(events.end(), early.begin(), early.end());
    EXPECT_EQ(events, c.beforeGivingUp);
    EXPECT_EQ(parser.hasPending(), !c.onGivingUp.empty());
    EXPECT_EQ(parser.nextExpiry(), parser.hasPending() ? std::optional(t0 + wait) : std::nullopt);
    EXPECT_EQ(parser.expire(t0 + wait), c.onGivingUp);
    EXPECT_FALSE(parser.hasPending());
}

// Shared by several cases: a folder named Alpha renamed to Beta inside /w.
const DirectoryEvent kAlphaToBeta{Kind::Moved, "/w/Alpha", "/w/Beta", true};

// Each case is named after its name field, so a failure names the scenario.
INSTANTIATE_TEST_SUITE_P(
    Records, InotifyEventParserTest,
    ::testing::Values(
        ParserCase{"RenameInOneRead",
                   {record(IN_MOVED_FROM | IN_ISDIR, 7, "Alpha") + record(IN_MOVED_TO | IN_ISDIR, 7, "Beta")},
                   {kAlphaToBeta},
                   {}},
        ParserCase{"RenameSplitAcrossReads",
                   {record(IN_CREATE, 0, "a.png") + record(IN_MOVED_FROM | IN_ISDIR, 7, "Alpha"),
                    record(IN_MOVED_TO | IN_ISDIR, 7, "Beta") + record(IN_CREATE, 0, "b.png")},
                   {{Kind::Created, "/w/a.png", {}, false}, kAlphaToBeta, {Kind::Created, "/w/b.png", {}, false}},
                   {}},
        // What follows a departure waits with it, so the move comes first, as it happened.
        ParserCase{"EventsBetweenTheHalvesKeepTheirOrder",
                   {record(IN_MOVED_FROM | IN_ISDIR, 7, "Alpha"), record(IN_CLOSE_WRITE, 0, "note.txt"),
                    record(IN_MOVED_TO | IN_ISDIR, 7, "Beta")},
                   {kAlphaToBeta, {Kind::Modified, "/w/note.txt", {}, false}},
                   {}},
        ParserCase{"TwoRenamesMatchedByCookie",
                   {record(IN_MOVED_FROM, 8, "x") + record(IN_MOVED_FROM | IN_ISDIR, 7, "Alpha"),
                    record(IN_MOVED_TO | IN_ISDIR, 7, "Beta"), record(IN_MOVED_TO, 8, "y")},
                   {{Kind::Moved, "/w/x", "/w/y", false}, kAlphaToBeta},
                   {}},
        ParserCase{"ADepartureWithoutArrivalIsADeletionWhenTheWaitEnds",
                   {record(IN_MOVED_FROM | IN_ISDIR, 7, "Alpha"), record(IN_CREATE, 0, "a.png")},
                   {},
                   {{Kind::Deleted, "/w/Alpha", {}, true}, {Kind::Created, "/w/a.png", {}, false}}},
        ParserCase{"AnArrivalFromOutsideIsACreation",
                   {record(IN_MOVED_TO | IN_ISDIR, 9, "Gamma")},
                   {{Kind::Created, "/w/Gamma", {}, true}},
                   {}},
        ParserCase{"AnOverflowAsksForARescan",
                   {record(IN_CREATE, 0, "a.png"), record(IN_Q_OVERFLOW)},
                   {{Kind::Created, "/w/a.png", {}, false}, {Kind::Rescan, "/w", {}, true}},
                   {}},
        // The arrival may be among the lost events: the departure is a deletion, then the rescan.
        ParserCase{"AnOverflowEndsTheWaitForArrivals",
                   {record(IN_MOVED_FROM | IN_ISDIR, 7, "Alpha"), record(IN_Q_OVERFLOW)},
                   {{Kind::Deleted, "/w/Alpha", {}, true}, {Kind::Rescan, "/w", {}, true}},
                   {}},
        ParserCase{"ARecordCutShortIsIgnored",
                   {record(IN_CREATE, 0, "a.png") + record(IN_CREATE, 0, "b.png").substr(0, 20)},
                   {{Kind::Created, "/w/a.png", {}, false}},
                   {}}),
    [](const ::testing::TestParamInfo<ParserCase>& info) { return std::string(info.param.name); });

// Two departures taken in at different times each keep their own deadline.
TEST(InotifyEventParser, EachDepartureWaitsItsOwnTime) {
    const auto t0 = InotifyEventParser::Clock::now();
    const auto wait = InotifyEventParser::kArrivalWait;
    InotifyEventParser parser("/w");
    const std::string first = record(IN_MOVED_FROM, 5, "old") + record(IN_CREATE, 0, "a.png");
    const std::string second = record(IN_MOVED_FROM | IN_ISDIR, 7, "Alpha");
    // a.png follows the first departure and waits with it, so this read yields nothing.
    EXPECT_TRUE(parser.parse(first.data(), first.size(), t0).empty());
    EXPECT_TRUE(parser.parse(second.data(), second.size(), t0 + wait / 2).empty());
    EXPECT_EQ(parser.nextExpiry(), t0 + wait);
    // At t0 + wait the first departure becomes a deletion and releases the creation that waited
    // behind it.
    EXPECT_EQ(parser.expire(t0 + wait),
              (std::vector<DirectoryEvent>{{Kind::Deleted, "/w/old", {}, false}, {Kind::Created, "/w/a.png", {}, false}}));
    // The later departure still finds its arrival.
    EXPECT_EQ(parser.nextExpiry(), t0 + wait / 2 + wait);
    const std::string arrival = record(IN_MOVED_TO | IN_ISDIR, 7, "Beta");
    // The arrival comes before that deadline and pairs by cookie 7 into the move.
    EXPECT_EQ(parser.parse(arrival.data(), arrival.size(), t0 + wait), std::vector<DirectoryEvent>{kAlphaToBeta});
}

// Collects a real watcher's events; can stop the watcher's thread inside its next callback,
// so that the kernel queues everything done meanwhile for the reads that follow.
class Recorder {
public:
    // Appends each batch under the mutex. When a hold was asked for, it marks itself held, wakes
    // the test and waits until released, which stalls the watcher's thread inside its own
    // callback.
    DirectoryWatcher::Callback callback() {
        return [this](std::vector<DirectoryEvent> batch) {
            std::unique_lock lock(_mutex);
            _events.insert(_events.end(), batch.begin(), batch.end());
            if (_holdNext) {
                _holdNext = false;
                _held = true;
                _changed.notify_all();
                // The wait gives up the mutex, so the test thread can read events and call release
                // meanwhile.
                _changed.wait(lock, [this] { return !_held; });
            }
            _changed.notify_all();
        };
    }
    void holdNextBatch() {
        std::lock_guard lock(_mutex);
        _holdNext = true;
    }
    bool waitUntilHeld() { return waitFor([this] { return _held; }); }
    void release() {
        std::lock_guard lock(_mutex);
        _held = false;
        _changed.notify_all();
    }
    bool has(Kind kind, const std::string& path) {
        return waitFor([&] {
            return std::any_of(_events.begin(), _events.end(),
                               [&](const DirectoryEvent& e) { return e.kind == kind && e.path == path; });
        });
    }
    std::vector<DirectoryEvent> events() {
        std::lock_guard lock(_mutex);
        return _events;
    }

private:
    // Gives up after 10 seconds and returns false. The predicate runs with the mutex held, so the
    // lambdas passed in read _events safely.
    bool waitFor(const std::function<bool()>& done) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, std::chrono::seconds(10), done);
    }

    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<DirectoryEvent> _events;
    bool _holdNext = false;
    bool _held = false;
};

class InotifyWatcherTest : public ::testing::Test {
protected:
    // f0 exists so the filler renames have a file to move. Making "gate" after asking for a hold
    // triggers the first callback, which then holds the thread.
    void SetUp() override {
        QDir().mkpath(QString::fromStdString(dir + "/Alpha"));
        QDir().mkpath(QString::fromStdString(outside));
        std::ofstream(dir + "/f0").put('x');
        watcher = DirectoryWatcher::start(dir, recorder.callback());
        // Stop the watcher's thread in the callback of a first change, with an empty queue behind it.
        recorder.holdNextBatch();
        QDir().mkdir(QString::fromStdString(dir + "/gate"));
        ASSERT_TRUE(recorder.waitUntilHeld());
    }
    // Releases first: destroying the watcher while its thread is blocked in the callback would
    // wait for the release.
    void TearDown() override {
        recorder.release();
        watcher.reset();
    }
    // Renames f0 and f1 into each other: two records of one header and 16 bytes of name each,
    // none folded into the one before by the kernel.
    void swapFillerNames(size_t times) {
        // Alternates direction, so each rename finds its source: even steps move f0 to f1 and odd
        // steps move it back.
        for (size_t i = 0; i < times; ++i) {
            const std::string from = dir + (i % 2 ? "/f1" : "/f0");
            const std::string to = dir + (i % 2 ? "/f0" : "/f1");
            ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0);
        }
    }

    test::ScopedUserFolders folders;
    const std::string dir = folders.root().toStdString() + "/watched";
    // A sibling of the watched folder, so moves into it have no arrival inside the watch.
    const std::string outside = folders.root().toStdString() + "/elsewhere";
    Recorder recorder;
    std::unique_ptr<DirectoryWatcher> watcher;
};

TEST_F(InotifyWatcherTest, ARenameWhoseHalvesFallInTwoReadsIsStillOneMove) {
    // Fill one read but its last record, so that the rename's departure ends the read and its
    // arrival begins the next one.
    constexpr size_t recordBytes = sizeof(inotify_event) + 16;
    // Records that fill one read, less one, with each rename giving two. If kInotifyReadBytes were
    // 4096, 4096 / 32 - 1 = 127 fillers: 63 swaps make 126 records, the mkdir below makes 127, and
    // the departure is the 128th.
    constexpr size_t fillers = kInotifyReadBytes / recordBytes - 1;
    swapFillerNames(fillers / 2);
    if (fillers % 2) {
        // A name of one character is also padded to 16 bytes, so the odd filler takes the same 32
        // bytes as a rename half.
        ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir + "/d")));
    }
    ASSERT_EQ(std::rename((dir + "/Alpha").c_str(), (dir + "/Beta").c_str()), 0);
    // Releases the watcher, which then reads the queued records in full-sized reads.
    recorder.release();

    ASSERT_TRUE(recorder.has(Kind::Moved, dir + "/Alpha"));
    // Any event about Alpha must be the move, neither a deletion nor a creation left from the
    // split.
    for (const auto& e : recorder.events()) {
        if (e.path != dir + "/Alpha") continue;
        EXPECT_EQ(e, (DirectoryEvent{Kind::Moved, dir + "/Alpha", dir + "/Beta", true}));
    }

    // A folder moved out of the watched one still reads as a deletion once the wait is over.
    ASSERT_EQ(std::rename((dir + "/Beta").c_str(), (outside + "/Beta").c_str()), 0);
    EXPECT_TRUE(recorder.has(Kind::Deleted, dir + "/Beta"));
}

TEST_F(InotifyWatcherTest, AnOverflowedQueueAsksForARescanAndTheWatchGoesOn) {
    // 16384 is used if the kernel's queue limit cannot be read.
    size_t queueLimit = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queueLimit;
    // Two records per swap, so this overflows the limit by 16 records.
    swapFillerNames(queueLimit / 2 + 8);
    recorder.release();

    // After the rescan the watch keeps running: a later rename is still reported as a move.
    ASSERT_TRUE(recorder.has(Kind::Rescan, dir));
    ASSERT_EQ(std::rename((dir + "/Alpha").c_str(), (dir + "/Beta").c_str()), 0);
    EXPECT_TRUE(recorder.has(Kind::Moved, dir + "/Alpha"));
}

}  // namespace
}  // namespace zentrova::platform
