/*
 * Checks two recovery paths on Windows. Six threads call readOrCreateSecret on a planted empty or
 * three-byte key and must all get back the same 32-byte secret. A DirectoryWatcher started on a
 * bare drive letter must report a rename at the drive's root while the current folder is a scratch
 * folder elsewhere on that drive. Each case works in its own scratchDir folder, and the watcher
 * test puts the current folder back after its last spelling.
 */
#include "platform/DirectoryWatcher.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Secret.h"

#include "Win32Scratch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zentrova::platform {
namespace {

// A crash between creating the key and writing it leaves it empty or short: every process
// starting at once repairs it to one secret that all of them share.
TEST(Win32Secret, AShortOrEmptyLeftoverIsRepairedToOneSharedSecret) {
    for (const std::string& leftover : {std::string(), std::string("abc")}) {
        SCOPED_TRACE("leftover of " + std::to_string(leftover.size()) + " bytes");
        const std::string dir = scratchDir("secret");
        const std::string path = joinPath(dir, "channel.key");
        // The temporary stream writes the leftover and closes within this statement, so the file
        // exists, even at zero bytes, before any thread starts.
        std::ofstream(path, std::ios::binary) << leftover;
        ASSERT_EQ(slurp(path), leftover);

        // Each thread writes only its own slot, so no lock is needed. A thrown exception is stored
        // as text so that it shows up as a mismatch instead of escaping the thread.
        std::vector<std::string> seen(6);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i) {
            // The index is captured by value and the rest by reference, which holds because every
            // thread is joined before the vectors go out of scope.
            threads.emplace_back([&, i] {
                try {
                    seen[i] = readOrCreateSecret(path);
                } catch (const std::exception& e) {
                    seen[i] = std::string("failed: ") + e.what();
                }
            });
        }
        for (auto& t : threads) t.join();
        for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
        // Thirty-two bytes rules out any thread keeping the leftover, which is 0 or 3 bytes long.
        EXPECT_EQ(seen[0].size(), 32u) << seen[0];
        EXPECT_EQ(slurp(path), seen[0]);
        // A later lone call must read the repaired key back, not replace it.
        EXPECT_EQ(readOrCreateSecret(path), seen[0]);
        const auto files = listPlainFiles(dir);
        ASSERT_EQ(files.size(), 1u);  // no temporary file left behind
        EXPECT_EQ(files[0].name, "channel.key");
    }
}

// "C:" alone is the drive's current folder: a project at the drive's root lives in "C:\".
TEST(Win32DirectoryWatcher, ADriveIsWatchedAtItsRootWhateverItsCurrentFolder) {
    const std::string scratch = scratchDir("root");
    // This takes the first two characters of the scratch path, such as "C:", so the scratch folder
    // must be on a lettered drive.
    const std::string drive = scratch.substr(0, 2);
    ASSERT_EQ(drive[1], ':');
    wchar_t previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    // With the current folder inside scratch, a watcher that resolved "C:" relative to the current
    // folder would watch scratch and miss the rename made at the root.
    ASSERT_TRUE(SetCurrentDirectoryA(scratch.c_str()));

    for (const std::string& spelling : {drive, drive + "/", drive + "\\"}) {
        SCOPED_TRACE("watching " + spelling);
        // The process id and clock keep the name unique at the shared drive root across runs.
        const std::string name = "zentrova-root-" + std::to_string(processId()) + "-" + std::to_string(GetTickCount64());
        const std::string from = drive + "\\" + name;
        const std::string to = from + "-renamed";
        ASSERT_TRUE(CreateDirectoryA(from.c_str(), nullptr));

        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<DirectoryEvent> events;
        // The callback appends each batch under the mutex and wakes the waiter, which reads events
        // under the same lock.
        auto watcher = DirectoryWatcher::start(spelling, [&](std::vector<DirectoryEvent> batch) {
            std::lock_guard lock(mutex);
            events.insert(events.end(), batch.begin(), batch.end());
            arrived.notify_all();
        });
        Sleep(100);
        ASSERT_TRUE(MoveFileA(from.c_str(), to.c_str()));
        {
            std::unique_lock lock(mutex);
            // The predicate is rechecked on each wake-up. The wait gives false if no Moved event
            // for the old path arrives within five seconds.
            const bool moved = arrived.wait_for(lock, std::chrono::seconds(5), [&] {
                for (const auto& e : events) {
                    if (e.kind == DirectoryEvent::Kind::Moved && e.path == from) return true;
                }
                return false;
            });
            EXPECT_TRUE(moved);
            // Every event naming the old path, not just the first, must be exactly the move to the
            // new name with its last field true.
            for (const auto& e : events) {
                if (e.path == from) {
                    EXPECT_EQ(e, (DirectoryEvent{DirectoryEvent::Kind::Moved, from, to, true}));
                }
            }
        }
        // Stopping the watcher before removing the folder keeps the removal out of this round's
        // events.
        watcher.reset();
        RemoveDirectoryA(to.c_str());
    }
    SetCurrentDirectoryW(previous);
}

}  // namespace
}  // namespace zentrova::platform
