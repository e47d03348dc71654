#include "platform/Secret.h"
#include "platform/PlatformError.h"
#include "platform/win32/Utf.h"

#include <windows.h>
#include <bcrypt.h>

namespace zentrova::platform {
namespace {

std::string readFileBytes(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw PlatformError(win32::lastErrorText("CreateFile secreto"));
    std::string content;
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) content.append(buffer, read);
    CloseHandle(file);
    return content;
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
    std::wstring wide = win32::widen(path);
    for (int attempt = 0; attempt < 50; ++attempt) {
        // CREATE_NEW fails when the file exists, so the first process writes the secret;
        // the exclusive share mode keeps readers out until it is complete.
        HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            std::string secret = secureRandomBytes(randomBytes);
            DWORD written = 0;
            bool ok = WriteFile(file, secret.data(), static_cast<DWORD>(secret.size()), &written, nullptr) &&
                      written == secret.size() && FlushFileBuffers(file);
            CloseHandle(file);
            if (!ok) {
                DeleteFileW(wide.c_str());
                throw PlatformError("no se pudo escribir " + path);
            }
            return secret;
        }
        DWORD err = GetLastError();
        if (err != ERROR_FILE_EXISTS && err != ERROR_SHARING_VIOLATION) {
            throw PlatformError(win32::lastErrorText(("CreateFile " + path).c_str()));
        }
        if (err == ERROR_FILE_EXISTS) {
            try {
                std::string existing = readFileBytes(wide);
                if (static_cast<int>(existing.size()) == randomBytes) return existing;
            } catch (const PlatformError&) {
                // still being written by its creator
            }
        }
        Sleep(10);
    }
    throw PlatformError("no se pudo leer el secreto " + path);
}

}  // namespace zentrova::platform
