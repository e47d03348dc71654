/*
 * Win32 file helpers. writeFileAtomically writes a temporary file in the target's own folder and
 * renames it onto the target, so the target is touched only by that final rename. listPlainFiles
 * lists a folder's ordinary files with their modification times, and paths are reported as
 * case-insensitive.
 */
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/win32/Utf.h"

#include <windows.h>

namespace zentrova::platform {

WriteOutcome writeFileAtomically(const std::string& path, const std::string& bytes, bool replace) {
    const std::wstring target = win32::widen(path);
    // Without replace, an existing target stops the write early. The rename below checks again and
    // fails rather than overwrite a target that another writer created in the meantime.
    if (!replace && GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) return WriteOutcome::AlreadyExists;

    const auto slash = target.find_last_of(L"\\/");
    // The same folder keeps the final move on one volume, and a bare file name uses ".".
    // GetTempFileNameW with 0 creates the empty file, hence DeleteFileW on every later failure.
    const std::wstring dir = slash == std::wstring::npos ? L"." : target.substr(0, slash);
    wchar_t temp[MAX_PATH + 1];
    if (!GetTempFileNameW(dir.c_str(), L"ztv", 0, temp)) {
        throw PlatformError(win32::lastErrorText(("GetTempFileName junto a " + path).c_str()));
    }
    HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileW(temp);
        throw PlatformError(win32::lastErrorText(("CreateFile " + path).c_str()));
    }
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size() && FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(temp);
        throw PlatformError("no se pudo escribir " + path);
    }
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(temp, target.c_str(), flags)) {
        const DWORD err = GetLastError();
        DeleteFileW(temp);
        if (!replace && (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)) return WriteOutcome::AlreadyExists;
        // DeleteFileW may overwrite the thread's last error, so the rename's code is put back
        // before it is turned into text.
        SetLastError(err);
        throw PlatformError(win32::lastErrorText(("MoveFileEx " + path).c_str()));
    }
    return WriteOutcome::Written;
}

std::vector<FileEntry> listPlainFiles(const std::string& directory) {
    std::vector<FileEntry> files;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(win32::widen(directory + "\\*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        // Folders and reparse points such as links and junctions are skipped.
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        // FILETIME counts 100 ns steps from 1601; the epoch is 11644473600 s later.
        const std::int64_t ticks =
            (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
        // The result is nanoseconds since 1970: ticks of 116444736010000000 give 10000000 × 100 =
        // 1000000000, one second past the epoch.
        files.push_back({win32::narrow(data.cFileName), (ticks - 116444736000000000LL) * 100});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return files;
}

bool isRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32::widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool pathsAreCaseInsensitive() { return true; }

}  // namespace zentrova::platform
