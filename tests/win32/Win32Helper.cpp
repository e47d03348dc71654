// Companion process of the Win32 backend tests.
//   win32_helper hold LOCKFILE       takes the lock, writes "locked" beside it, waits
//   win32_helper write FILE ARGS...  writes its arguments, one per line, into FILE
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
    return 1;
}
