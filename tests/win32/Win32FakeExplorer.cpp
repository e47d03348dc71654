// Stands in for explorer.exe in the folder opener's tests. Writes the arguments it was started with, as the C
// runtime reads its command line, into the file named by ZENTROVA_FAKE_EXPLORER_OUT: their count, then each one,
// UTF-8, every field ended by a NUL. The file appears whole (written beside it, then renamed).
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const wchar_t* wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();
    return out;
}

}  // namespace

int main() {
    wchar_t target[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"ZENTROVA_FAKE_EXPLORER_OUT", target, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return 3;
    std::string record = std::to_string(argc - 1) + '\0';
    for (int i = 1; i < argc; ++i) record += utf8(argv[i]) + '\0';
    LocalFree(argv);

    const std::wstring part = std::wstring(target) + L".part";
    HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 4;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || !MoveFileExW(part.c_str(), target, MOVEFILE_REPLACE_EXISTING)) return 5;
    return 0;
}
