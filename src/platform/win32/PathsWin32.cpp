/*
 * Resolves per-user Windows folders from environment variables, falling back to known-folder
 * lookups, and builds and creates backslash paths. Strings cross the API as UTF-16 through widen
 * and narrow. privateRuntimeDir relies on joinPath and createDirectories, which creates each
 * ancestor of a path in turn.
 */
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/win32/Utf.h"

#include <windows.h>
#include <shlobj.h>

namespace zentrova::platform {
using win32::narrow;
using win32::widen;

namespace {

// Returns empty when the variable is unset or empty, or when it is too long for the buffer, in
// which case the call returns the size it needs, at least 32768.
std::string envOrEmpty(const wchar_t* name) {
    wchar_t buffer[32768];
    DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
    if (n == 0 || n >= 32768) return {};
    return narrow(std::wstring(buffer, n));
}

std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string result;
    // KF_FLAG_CREATE makes the folder if it is absent; path is freed whether or not the call
    // succeeded.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path))) result = narrow(path);
    CoTaskMemFree(path);
    return result;
}

}  // namespace

std::string userDataDir() {
    // APPDATA wins over the known folder; with neither, "." is returned.
    if (auto appData = envOrEmpty(L"APPDATA"); !appData.empty()) return appData;
    auto roaming = knownFolder(FOLDERID_RoamingAppData);
    return roaming.empty() ? std::string(".") : roaming;
}

std::string privateRuntimeDir() {
    // The local application-data folder lives in the user's profile, whose default access
    // list admits only the user, SYSTEM and administrators.
    auto local = envOrEmpty(L"LOCALAPPDATA");
    if (local.empty()) local = knownFolder(FOLDERID_LocalAppData);
    if (local.empty()) throw PlatformError("no se encontro la carpeta local del usuario");
    // A local folder of C:\Data gives C:\Data\Zentrova\runtime.
    auto dir = joinPath(joinPath(local, "Zentrova"), "runtime");
    createDirectories(dir);
    return dir;
}

std::string tempDir() {
    wchar_t buffer[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0) return ".";
    std::wstring path(buffer, n);
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return narrow(path);
}

char pathSeparator() { return '\\'; }

std::string joinPath(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (base.back() == '\\' || base.back() == '/') return base + name;
    return base + "\\" + name;
}

void createDirectories(const std::string& path) {
    if (path.empty()) return;
    std::wstring wide = widen(path);
    for (auto& c : wide) {
        if (c == L'/') c = L'\\';
    }
    // Visits each prefix ending before a separator, then the whole path once pos is npos: C:\a\b
    // gives C:, C:\a, C:\a\b. The drive is skipped and an existing folder is accepted.
    for (size_t pos = wide.find(L'\\', 0); ; pos = wide.find(L'\\', pos + 1)) {
        std::wstring partial = wide.substr(0, pos);
        bool isDriveOrRoot = partial.empty() || (partial.size() == 2 && partial[1] == L':') || partial == L"\\";
        if (!isDriveOrRoot && !CreateDirectoryW(partial.c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            throw PlatformError(win32::lastErrorText(("CreateDirectory " + narrow(partial)).c_str()));
        }
        if (pos == std::wstring::npos) break;
    }
    // ERROR_ALREADY_EXISTS also comes back for a file of that name, so this check is what rejects
    // a path that is not a folder.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw PlatformError(path + " no es una carpeta");
    }
}

}  // namespace zentrova::platform
