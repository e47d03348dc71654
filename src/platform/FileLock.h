#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zentrova::platform {

// An exclusive, non-blocking lock on a whole file. The file is opened close-on-exec
// so that child processes (ffmpeg, detached launches) never keep a role's lock alive.
// The operating system frees the lock when the holding process dies.
class FileLock {
public:
    enum class Outcome { Acquired, HeldByOther, Failed };

    struct Attempt {
        Outcome outcome = Outcome::Failed;
        std::unique_ptr<FileLock> lock;  // set when Acquired
        std::string error;               // set otherwise
    };

    // Opens (creating when missing, without discarding content) and locks `path`.
    static Attempt tryAcquire(const std::string& path);

    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Replaces the whole content of the locked file and flushes it.
    bool replaceContent(const std::string& text);

    // Unlocks and closes; failures are ignored. Called by the destructor too.
    void release();

private:
    explicit FileLock(std::intptr_t handle) : _handle(handle) {}
    std::intptr_t _handle;
    bool _released = false;
};

}  // namespace zentrova::platform
