/*
 * Watches one folder, not its subfolders, on a thread of its own, and hands the callback batches
 * of DirectoryEvent built from ReadDirectoryChangesW records. The constructor opens the folder for
 * overlapped reads and starts the thread. run() keeps one read pending at a time and waits for
 * either its completion event (_ready) or the stop event. The destructor raises stop, joins the
 * thread and only then closes the handles, so the callback runs only on the watcher's thread and
 * never once destruction has returned.
 */
#include "platform/DirectoryWatcher.h"
#include "platform/PlatformError.h"
#include "platform/win32/Utf.h"

#include <windows.h>

#include <cctype>
#include <thread>

namespace zentrova::platform {
namespace {

bool isBareDrive(const std::string& path) {
    return path.size() == 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

class Win32DirectoryWatcher final : public DirectoryWatcher {
public:
    // Trailing separators are stripped: "C:\Photos\" becomes "C:\Photos", and "C:\" becomes "C:".
    // An error names the directory as it was given.
    Win32DirectoryWatcher(const std::string& directory, Callback callback)
        : _directory(directory), _callback(std::move(callback)) {
        while (!_directory.empty() && (_directory.back() == '\\' || _directory.back() == '/')) _directory.pop_back();
        // "C:" alone names the drive's current folder, which is not what a project at the
        // drive's root lives in. Entries are still joined as "C:" + "\\" + name.
        const std::string opened = isBareDrive(_directory) ? _directory + "\\" : _directory;
        // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, and
        // FILE_FLAG_OVERLAPPED lets run() wait on the stop event while a read is pending.
        _handle = CreateFileW(win32::widen(opened).c_str(), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (_handle == INVALID_HANDLE_VALUE) {
            throw PlatformError(win32::lastErrorText(("no se pudo vigilar " + directory).c_str()));
        }
        // Both events are manual-reset and start unsignalled: _stop stays raised once set, and
        // run() resets _ready before each read.
        _stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        _ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        _thread = std::thread([this] { run(); });
    }

    ~Win32DirectoryWatcher() override {
        SetEvent(_stop);
        _thread.join();
        CloseHandle(_ready);
        CloseHandle(_stop);
        CloseHandle(_handle);
    }

private:
    void run() {
        // ReadDirectoryChangesW needs a DWORD-aligned buffer, hence the alignas.
        alignas(DWORD) char buffer[32 * 1024];
        OVERLAPPED overlapped{};
        overlapped.hEvent = _ready;
        constexpr DWORD filter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                 FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                 FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;
        for (;;) {
            ResetEvent(_ready);
            // FALSE keeps subfolders out. A read that cannot be started ends the thread, and no
            // further events come.
            if (!ReadDirectoryChangesW(_handle, buffer, sizeof(buffer), FALSE, filter, nullptr, &overlapped, nullptr)) {
                return;
            }
            HANDLE waits[2] = {_ready, _stop};
            const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            // On stop or a failed wait, the pending read is cancelled and waited for, because the
            // system would otherwise still write into buffer and overlapped, which live on this
            // stack.
            if (woke != WAIT_OBJECT_0) {
                CancelIoEx(_handle, &overlapped);
                DWORD ignored = 0;
                GetOverlappedResult(_handle, &overlapped, &ignored, TRUE);
                return;
            }
            DWORD length = 0;
            if (!GetOverlappedResult(_handle, &overlapped, &length, FALSE)) return;
            if (length == 0) {
                // The buffer overflowed: the changes are lost, the folder must be looked at again.
                _callback({DirectoryEvent{DirectoryEvent::Kind::Rescan, _directory, {}, true}});
                continue;
            }
            auto events = translate(buffer);
            if (!events.empty()) _callback(std::move(events));
        }
    }

    bool isDirectory(const std::string& path) const {
        const DWORD attributes = GetFileAttributesW(win32::widen(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    // Walks the records by NextEntryOffset until an offset of 0. An old name is kept until the
    // next new name, which gives Moved(old, new). A new name with no old one (moved in from
    // outside) gives Created. An old name still unpaired at the end (moved out) gives Deleted.
    std::vector<DirectoryEvent> translate(const char* buffer) {
        std::vector<DirectoryEvent> events;
        std::string renamedFrom;
        for (auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer);;
             info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(reinterpret_cast<const char*>(info) +
                                                                       info->NextEntryOffset)) {
            // FileNameLength counts bytes, and the name has no terminator: 12 bytes give 6
            // characters.
            const std::wstring name(info->FileName, info->FileNameLength / sizeof(WCHAR));
            const std::string path = _directory + "\\" + win32::narrow(name);
            switch (info->Action) {
            // isDirectory asks the disk now, so an entry already gone by then reads as not a
            // folder. Deleted entries always carry false, since nothing is left to ask.
            case FILE_ACTION_ADDED: events.push_back({DirectoryEvent::Kind::Created, path, {}, isDirectory(path)}); break;
            case FILE_ACTION_REMOVED: events.push_back({DirectoryEvent::Kind::Deleted, path, {}, false}); break;
            case FILE_ACTION_MODIFIED:
                events.push_back({DirectoryEvent::Kind::Modified, path, {}, isDirectory(path)});
                break;
            case FILE_ACTION_RENAMED_OLD_NAME: renamedFrom = path; break;
            case FILE_ACTION_RENAMED_NEW_NAME:
                if (renamedFrom.empty()) {
                    events.push_back({DirectoryEvent::Kind::Created, path, {}, isDirectory(path)});
                } else {
                    events.push_back({DirectoryEvent::Kind::Moved, renamedFrom, path, isDirectory(path)});
                    renamedFrom.clear();
                }
                break;
            default: break;
            }
            if (info->NextEntryOffset == 0) break;
        }
        if (!renamedFrom.empty()) events.push_back({DirectoryEvent::Kind::Deleted, renamedFrom, {}, false});
        return events;
    }

    std::string _directory;
    Callback _callback;
    HANDLE _handle = INVALID_HANDLE_VALUE;
    HANDLE _stop = nullptr;
    HANDLE _ready = nullptr;
    std::thread _thread;
};

}  // namespace

std::unique_ptr<DirectoryWatcher> DirectoryWatcher::start(const std::string& directory, Callback callback) {
    return std::make_unique<Win32DirectoryWatcher>(directory, std::move(callback));
}

}  // namespace zentrova::platform
