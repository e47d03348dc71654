#include "platform/Secret.h"
#include "platform/PlatformError.h"
#include "platform/win32/Utf.h"

#include <windows.h>
#include <bcrypt.h>

#include <optional>

namespace zentrova::platform {
namespace {

std::string readAll(HANDLE file) {
    std::string content;
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) content.append(buffer, read);
    return content;
}

// A file of the wrong size is left over from a crash between create and write (never produced by
// the rename below). It is looked at again under exclusive access before it goes, so a secret
// another process has just put in its place is never removed. When the file is in use, the
// caller's next round sees how things stand. Returns false when nothing could be done now.
bool removeIfStillWrong(const std::wstring& path, size_t wantedBytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    bool done = true;
    if (readAll(file).size() != wantedBytes) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        done = SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition));
    }
    CloseHandle(file);
    return done;
}

// Writes a new secret under a temporary name and renames it into place. The rename does not
// replace an existing file, so the first process wins and the others read its secret (nothing
// is returned to them).
std::optional<std::string> installNewSecret(const std::string& path, int randomBytes) {
    std::string tag;
    for (unsigned char c : secureRandomBytes(8)) tag += "0123456789abcdef"[c & 15];
    const std::string temp = path + ".tmp." + std::to_string(GetCurrentProcessId()) + "." + tag;
    const std::wstring wideTemp = win32::widen(temp);
    HANDLE file = CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw PlatformError(win32::lastErrorText(("CreateFile " + temp).c_str()));
    const std::string secret = secureRandomBytes(randomBytes);
    DWORD written = 0;
    const bool ok = WriteFile(file, secret.data(), static_cast<DWORD>(secret.size()), &written, nullptr) &&
                    written == secret.size() && FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(wideTemp.c_str());
        throw PlatformError("no se pudo escribir " + temp);
    }
    const bool moved = MoveFileExW(wideTemp.c_str(), win32::widen(path).c_str(), MOVEFILE_WRITE_THROUGH);
    const DWORD err = GetLastError();
    if (moved) return secret;
    DeleteFileW(wideTemp.c_str());
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return std::nullopt;
    SetLastError(err);
    throw PlatformError(win32::lastErrorText(("MoveFileEx " + path).c_str()));
}

}  // namespace

std::string secureRandomBytes(int count) {
    std::string bytes(static_cast<size_t>(count), '\0');
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(count),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        throw PlatformError("BCryptGenRandom fallo");
    }
    return bytes;
}

std::string readOrCreateSecret(const std::string& path, int randomBytes) {
    const std::wstring wide = win32::widen(path);
    const size_t wantedBytes = static_cast<size_t>(randomBytes);
    std::string lastError;
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Readers share with each other only: a process removing a broken file waits for them.
        HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            const std::string existing = readAll(file);
            CloseHandle(file);
            if (existing.size() == wantedBytes) return existing;
            if (!removeIfStillWrong(wide, wantedBytes)) Sleep(10);
            continue;
        }
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_NOT_FOUND) {
            auto created = installNewSecret(path, randomBytes);
            if (created) return *created;
            continue;
        }
        // Held by another process (reading, or removing a broken file), or about to be deleted.
        if (err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED) {
            throw PlatformError(win32::lastErrorText(("CreateFile " + path).c_str()));
        }
        lastError = win32::lastErrorText(("CreateFile " + path).c_str());
        Sleep(10);
    }
    throw PlatformError("no se pudo leer el secreto " + path + (lastError.empty() ? "" : " (" + lastError + ")"));
}

}  // namespace zentrova::platform
