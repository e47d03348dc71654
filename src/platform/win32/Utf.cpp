/*
 * Converts between UTF-8 and UTF-16 with the Windows code-page API and formats the calling
 * thread's last system error number.
 */
#include "platform/win32/Utf.h"

#include <windows.h>

namespace zentrova::platform::win32 {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The first call sizes the output and the second fills it; a failed call gives n of 0 and so
    // an empty result.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::string lastErrorText(const char* what) {
    // Gives only the number, as in "CreateFile x: error 5"; nothing may run between the failing
    // call and this one, or the code is lost.
    return std::string(what) + ": error " + std::to_string(GetLastError());
}

}  // namespace zentrova::platform::win32
