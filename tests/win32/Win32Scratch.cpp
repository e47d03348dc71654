#include "Win32Scratch.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Process.h"

#include <windows.h>

#include <fstream>
#include <sstream>

namespace zentrova::platform {

std::string scratchDir(const char* name) {
    // Wine reuses small process ids across runs: add the clock so each run starts clean.
    std::string dir = joinPath(joinPath(tempDir(), "zentrova-tests"),
                               name + std::to_string(processId()) + "-" + std::to_string(GetTickCount64()));
    createDirectories(dir);
    return dir;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace zentrova::platform
