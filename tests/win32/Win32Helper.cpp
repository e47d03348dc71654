// Companion process of the Win32 backend tests.
//   win32_helper hold LOCKFILE       takes the lock, writes "locked" beside it, waits
//   win32_helper write FILE ARGS...  writes its arguments, one per line, into FILE
//   win32_helper readclip FILE       writes the clipboard's CF_DIB block into FILE
//   win32_helper holdclip MARKER     opens the clipboard, creates MARKER, keeps it open 3 s
#include "platform/FileLock.h"
#include "platform/Process.h"

#include <windows.h>

#include <cstdio>
#include <string>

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
    return 1;
}
