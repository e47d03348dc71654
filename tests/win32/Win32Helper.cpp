// Companion process of the Win32 backend tests.
//   win32_helper hold LOCKFILE       takes the lock, writes "locked" beside it, waits
//   win32_helper exit CODE           ends at once with that exit code (0x... allowed)
//   win32_helper print TEXT          prints TEXT on standard output
//   win32_helper args FILE ARGS...   writes its arguments, read in UTF-8, one per line, into FILE
//   win32_helper write FILE ARGS...  writes its arguments, one per line, into FILE
//   win32_helper readclip FILE       writes the clipboard's CF_DIB block into FILE
//   win32_helper holdclip MARKER     opens the clipboard, creates MARKER, keeps it open 3 s
//   win32_helper sleep               sleeps a minute (a child that would outlive its parent)
//   win32_helper adopt               starts "sleep", ties it to its own lifetime, prints the
//                                    child's pid and "adopted" or "not adopted", then waits
//   win32_helper connect PORT        connects to 127.0.0.1:PORT and stays until the other end closes
#include "platform/FileLock.h"
#include "platform/Process.h"
#include "platform/ScreenRecording.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "hold") {
        auto attempt = zentrova::platform::FileLock::tryAcquire(argv[2]);
        if (attempt.outcome != zentrova::platform::FileLock::Outcome::Acquired) return 2;
        attempt.lock->replaceContent(std::to_string(zentrova::platform::processId()));
        FILE* marker = std::fopen((std::string(argv[2]) + ".ready").c_str(), "wb");
        if (marker) std::fclose(marker);
        Sleep(60000);
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "exit") return static_cast<int>(std::strtoul(argv[2], nullptr, 0));
    if (argc >= 3 && std::string(argv[1]) == "print") {
        std::printf("%s\n", argv[2]);
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "args") {
        // As the program reads them in UTF-8, whatever the ANSI code page.
        const std::vector<std::string> args = zentrova::platform::arguments(argc, argv);
        FILE* out = std::fopen(argv[2], "wb");
        if (!out) return 2;
        for (std::size_t i = 2; i < args.size(); ++i) std::fprintf(out, "%s\n", args[i].c_str());
        std::fclose(out);
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "write") {
        FILE* out = std::fopen(argv[2], "wb");
        if (!out) return 2;
        for (int i = 3; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
        std::fclose(out);
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "readclip") {
        if (!OpenClipboard(nullptr)) return 2;
        HANDLE data = GetClipboardData(CF_DIB);
        if (!data) {
            CloseClipboard();
            return 3;
        }
        const void* bytes = GlobalLock(data);
        FILE* out = std::fopen(argv[2], "wb");
        if (out) {
            std::fwrite(bytes, 1, GlobalSize(data), out);
            std::fclose(out);
        }
        GlobalUnlock(data);
        CloseClipboard();
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "holdclip") {
        HWND owner = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        if (!OpenClipboard(owner)) return 2;
        FILE* marker = std::fopen(argv[2], "wb");
        if (marker) std::fclose(marker);
        Sleep(3000);
        CloseClipboard();
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "connect") {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 2;
        const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(std::stoi(argv[2])));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return 3;
        char buffer[16];
        while (recv(s, buffer, sizeof(buffer), 0) > 0) {
        }
        closesocket(s);
        return 0;
    }
    if (argc >= 2 && std::string(argv[1]) == "sleep") {
        Sleep(60000);
        return 0;
    }
    if (argc >= 2 && std::string(argv[1]) == "adopt") {
        wchar_t self[MAX_PATH];
        if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return 2;
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\" sleep";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            return 3;
        }
        const bool adopted = zentrova::platform::adoptChildForParentLifetime(info.dwProcessId);
        std::printf("%lu %s\n", static_cast<unsigned long>(info.dwProcessId), adopted ? "adopted" : "not adopted");
        std::fflush(stdout);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        Sleep(60000);
        return 0;
    }
    return 1;
}
