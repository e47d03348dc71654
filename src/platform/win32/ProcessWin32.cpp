#include "platform/Process.h"
#include "platform/PlatformError.h"
#include "platform/win32/Utf.h"

#include <windows.h>
#include <shellapi.h>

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

// The program and its arguments as one command line that the child splits back unchanged.
std::wstring commandLineOf(const std::wstring& program, const std::vector<std::string>& args) {
    std::wstring commandLine = quoteArgument(program);
    for (const auto& arg : args) commandLine += L" " + quoteArgument(win32::widen(arg));
    return commandLine;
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

std::optional<std::uint64_t> processStartTime(long pid) {
    if (pid <= 0) return std::nullopt;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) return std::nullopt;
    std::optional<std::uint64_t> started;
    FILETIME created{}, exited{}, kernel{}, user{};
    // A process that has ended but whose object another handle keeps has times as well.
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT && GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        started = (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    }
    CloseHandle(process);
    return started;
}

std::string siblingExecutable(const std::string& name) {
    const std::string self = executablePath();
    return self.substr(0, self.find_last_of("\\/") + 1) + name + ".exe";
}

namespace {

BOOL WINAPI waitThroughInterrupts(DWORD event) {
    // Ctrl+C reaches the child as well, which ends by it; we end when it has.
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : args;
    for (int i = 1; i < count; ++i) args.push_back(win32::narrow(wide[i]));
    LocalFree(wide);
    return args;
}

int runInstead(const std::string& program, const std::vector<std::string>& args) {
    // Windows has no exec: the child gets our standard handles and console, and we wait for
    // it so that our caller sees its exit code. A job ties it to us: a script that kills us
    // on a timeout kills it too, instead of leaving it to write files afterwards. (Whatever
    // the child itself leaves running ends with the job as well: the programs run this way
    // leave nothing running.)
    const std::wstring wideProgram = win32::widen(program);
    std::wstring commandLine = commandLineOf(wideProgram, args);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::fflush(stdout);
    std::fflush(stderr);
    // A missing library shows no dialog that would hold up an unattended script.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(wideProgram.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, nullptr, nullptr, &startup, &info)) {
        const std::string reason = win32::lastErrorText(("CreateProcess " + program).c_str());
        if (job) CloseHandle(job);
        throw PlatformError(reason);
    }
    // Where jobs cannot nest (older systems) the child runs untied: better than not at all.
    if (job) AssignProcessToJobObject(job, info.hProcess);
    if (ResumeThread(info.hThread) == static_cast<DWORD>(-1)) {
        const std::string reason = win32::lastErrorText(("ResumeThread " + program).c_str());
        TerminateProcess(info.hProcess, 1);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        if (job) CloseHandle(job);
        throw PlatformError(reason);
    }
    SetConsoleCtrlHandler(waitThroughInterrupts, TRUE);
    CloseHandle(info.hThread);
    const DWORD waited = WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 1;
    const bool known = waited == WAIT_OBJECT_0 && GetExitCodeProcess(info.hProcess, &code);
    SetConsoleCtrlHandler(waitThroughInterrupts, FALSE);
    CloseHandle(info.hProcess);
    if (job) CloseHandle(job);
    if (!known) throw PlatformError("no se pudo esperar a " + program);
    // Ctrl+C ended it, as it ends us: the shell's code for an interrupt, nothing to say.
    if (code == 0xC000013Au) return 130;
    // A system status (0xC0000005, 0xC0000135, 0x80000003 ...) is no exit code the program chose.
    if (code >= 0x80000000u) {
        char status[16];
        std::snprintf(status, sizeof(status), "0x%08lX", static_cast<unsigned long>(code));
        throw PlatformError(program + " terminó de forma anómala (" + status + ")");
    }
    return static_cast<int>(code);
}

void launchDetached(const std::string& program, const std::vector<std::string>& args) {
    const std::wstring wideProgram = win32::widen(program);
    std::wstring commandLine = commandLineOf(wideProgram, args);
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
