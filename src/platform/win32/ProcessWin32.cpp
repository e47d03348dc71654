#include "platform/Process.h"
#include "platform/PlatformError.h"
#include "platform/win32/Utf.h"

#include <windows.h>

#include <cstdio>

namespace zentrova::platform {
namespace {

// Quotes one argument so that CommandLineToArgvW and the C runtime read it back unchanged.
std::wstring quoteArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == arg.size()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted.push_back(arg[i]);
    }
    quoted.push_back(L'"');
    return quoted;
}

}  // namespace

std::string executablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) throw PlatformError(win32::lastErrorText("GetModuleFileName"));
        if (n < buffer.size()) {
            buffer.resize(n);
            return win32::narrow(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

long processId() { return static_cast<long>(GetCurrentProcessId()); }

bool processAlive(long pid) {
    if (pid <= 0) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

std::string siblingExecutable(const std::string& name) {
    const std::string self = executablePath();
    return self.substr(0, self.find_last_of("\\/") + 1) + name + ".exe";
}

int runInstead(const std::string& program, const std::vector<std::string>& args) {
    // Windows has no exec: the child gets our standard handles and console, and we wait
    // for it so that our caller sees its exit code.
    std::wstring wideProgram = win32::widen(program);
    std::wstring commandLine = quoteArgument(wideProgram);
    for (const auto& arg : args) commandLine += L" " + quoteArgument(win32::widen(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::fflush(stdout);
    std::fflush(stderr);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(wideProgram.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                        nullptr, nullptr, &startup, &info)) {
        throw PlatformError(win32::lastErrorText(("CreateProcess " + program).c_str()));
    }
    CloseHandle(info.hThread);
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 1;
    if (!GetExitCodeProcess(info.hProcess, &code)) code = 1;
    CloseHandle(info.hProcess);
    return static_cast<int>(code);
}

void launchDetached(const std::string& program, const std::vector<std::string>& args) {
    std::wstring wideProgram = win32::widen(program);
    std::wstring commandLine = quoteArgument(wideProgram);
    for (const auto& arg : args) commandLine += L" " + quoteArgument(win32::widen(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(wideProgram.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                        &startup, &info)) {
        throw PlatformError(win32::lastErrorText(("CreateProcess " + program).c_str()));
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

}  // namespace zentrova::platform
