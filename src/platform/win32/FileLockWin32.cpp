/*
 * Takes an exclusive, non-blocking lock on the whole of a file, creating the file if needed, and
 * keeps the handle open while the FileLock lives. replaceContent rewrites the file through that
 * same handle. release, which the destructor also runs, unlocks and closes the handle once.
 */
#include "platform/FileLock.h"
#include "platform/win32/Utf.h"

#include <windows.h>

namespace zentrova::platform {

FileLock::Attempt FileLock::tryAcquire(const std::string& path) {
    Attempt attempt;
    // Not inheritable (no SECURITY_ATTRIBUTES with bInheritHandle), so children never keep
    // the lock. OPEN_ALWAYS keeps existing content, like an append-mode open.
    HANDLE file = CreateFileW(win32::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        attempt.error = win32::lastErrorText(("CreateFile " + path).c_str());
        return attempt;
    }
    OVERLAPPED whole{};
    // Offset 0 and MAXDWORD in both length halves cover every byte the file could reach.
    // ERROR_LOCK_VIOLATION means another holder has the lock; any other error gives Failed.
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        DWORD err = GetLastError();
        attempt.error = win32::lastErrorText(("LockFileEx " + path).c_str());
        CloseHandle(file);
        attempt.outcome = err == ERROR_LOCK_VIOLATION ? Outcome::HeldByOther : Outcome::Failed;
        return attempt;
    }
    attempt.outcome = Outcome::Acquired;
    attempt.lock.reset(new FileLock(reinterpret_cast<std::intptr_t>(file)));
    return attempt;
}

FileLock::~FileLock() { release(); }

bool FileLock::replaceContent(const std::string& text) {
    if (_released) return false;
    HANDLE file = reinterpret_cast<HANDLE>(_handle);
    LARGE_INTEGER zero{};
    // Truncating to empty before writing keeps a shorter text from leaving a tail of the old one.
    if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) return false;
    DWORD written = 0;
    if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size()) {
        return false;
    }
    return FlushFileBuffers(file) != 0;
}

void FileLock::release() {
    if (_released) return;
    // Set first, so a second call (the destructor after an explicit release) does nothing.
    _released = true;
    HANDLE file = reinterpret_cast<HANDLE>(_handle);
    OVERLAPPED whole{};
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
}

}  // namespace zentrova::platform
