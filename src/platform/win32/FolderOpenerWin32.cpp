#include "platform/FolderOpener.h"
#include "platform/win32/Utf.h"

#include <windows.h>

namespace zentrova::platform {

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// explorer.exe from the system's own folder, not whatever the search path or the working directory holds.
std::wstring explorerPath() {
    const UINT needed = GetSystemWindowsDirectoryW(nullptr, 0);
    if (needed == 0) return L"C:\\Windows\\explorer.exe";
    std::wstring dir(needed, L'\0');
    const UINT written = GetSystemWindowsDirectoryW(dir.data(), needed);
    if (written == 0 || written >= needed) return L"C:\\Windows\\explorer.exe";
    dir.resize(written);
    if (!isSeparator(dir.back())) dir.push_back(L'\\');
    return dir + L"explorer.exe";
}

// The folder as handed over: backslashes only (explorer takes a path with forward slashes for something else),
// no trailing separator except a drive's root. None when it is not a drive letter path of an existing folder.
std::optional<std::wstring> localFolder(const std::string& folder) {
    if (folder.find('\0') != std::string::npos) return std::nullopt;
    std::wstring path = win32::widen(folder);
    for (auto& c : path) {
        if (c == L'/') c = L'\\';
    }
    // "X:\..." only. A network path ("\\host\share") would make the system connect to that host and offer it the
    // user's credentials before anything is known of it; device paths ("\\?\", "\\.\") and paths relative to a
    // drive's or this process's current folder are not what the user chose. Checked before the path is touched.
    if (path.size() < 3 || !isDriveLetter(path[0]) || path[1] != L':' || path[2] != L'\\') return std::nullopt;
    // No name of a folder holds a quote, a wildcard or, past the drive, a colon (that would name a data stream).
    if (path.find_first_of(L"\"*?<>|", 3) != std::wstring::npos || path.find(L':', 2) != std::wstring::npos) {
        return std::nullopt;
    }
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    return path;
}

bool startWithFolder(const std::wstring& program, const std::wstring& folder) {
    // explorer.exe reads its command line by rules of its own (a comma separates its options), so the folder is
    // always quoted. It holds no quote and, unless it is a drive's root, ends in no backslash, so the quotes need
    // no escapes and every reader takes it whole. A root ("C:\") has nothing to quote, and quoted would end in \".
    std::wstring commandLine = L"\"" + program + L"\" ";
    commandLine += folder.size() == 3 ? folder : L"\"" + folder + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                        &startup, &info)) {
        return false;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

class ExplorerFolderOpener final : public FolderOpener {
public:
    bool openFolder(const std::string& folder) override {
        try {
            const auto path = localFolder(folder);
            return path && startWithFolder(explorerPath(), *path);
        } catch (...) {
            return false;
        }
    }
};

}  // namespace

std::unique_ptr<FolderOpener> createFolderOpener() { return std::make_unique<ExplorerFolderOpener>(); }

std::optional<std::string> folderToOpen(const std::string& folder) {
    try {
        const auto path = localFolder(folder);
        if (!path) return std::nullopt;
        return win32::narrow(*path);
    } catch (...) {
        return std::nullopt;
    }
}

bool openFolderWith(const std::string& program, const std::string& folder) {
    try {
        const auto path = localFolder(folder);
        return path && startWithFolder(win32::widen(program), *path);
    } catch (...) {
        return false;
    }
}

}  // namespace zentrova::platform
