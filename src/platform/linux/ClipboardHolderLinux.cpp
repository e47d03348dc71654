#include "platform/Clipboard.h"
#include "platform/PlatformError.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zentrova::platform {

namespace {

constexpr int kReadyWaitMs = 8000;

}  // namespace

// The holder is started in a session of its own (a script's terminal closing does not take
// the clipboard with it) and tells it owns the selection by writing a line to the pipe that
// is its standard output. Nothing else of ours stays open in it: a script reading our output
// to its end would otherwise wait for the holder.
void keepClipboardImage(std::function<std::string()>, std::string, const std::string& pngPath,
                        const std::vector<std::string>& holder) {
    if (holder.empty()) throw PlatformError("No se pudo abrir el portapapeles: falta el proceso que lo mantiene");
    std::vector<std::string> args = holder;
    args.push_back(pngPath);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Only the X11 clipboard outlives us, whatever toolkit platform the caller was given. Made
    // before the fork: after it, in a process with threads, only the simplest calls are safe.
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) environment.emplace_back(*e);
    }
    environment.emplace_back("QT_QPA_PLATFORM=xcb");
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        throw PlatformError(std::string("No se pudo abrir el portapapeles: ") + std::strerror(errno));
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        throw PlatformError(std::string("No se pudo abrir el portapapeles: ") + std::strerror(errno));
    }
    if (child == 0) {
        // The holder's own child becomes the holder: the one we wait for ends at once, and the
        // holder is nobody's child to wait for.
        ::setsid();
        if (::fork() != 0) ::_exit(0);
        ::dup2(ready[1], STDOUT_FILENO);
        // The holder does not keep the caller's folder busy.
        if (::chdir("/") != 0) ::_exit(127);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The line, or the pipe closing without one (the holder failed or ended).
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
    while (said.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{ready[0], POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char buffer[128];
        const ssize_t got = ::read(ready[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        said.append(buffer, static_cast<size_t>(got));
        if (said.size() > 4096) break;
    }
    ::close(ready[0]);
    if (said.rfind("ready", 0) == 0) return;
    if (said.rfind("error ", 0) == 0) {
        throw PlatformError("No se pudo poner la captura en el portapapeles: " + said.substr(6, said.find('\n') - 6));
    }
    throw PlatformError("No se pudo poner la captura en el portapapeles (el proceso que lo mantiene no respondio)");
}

}  // namespace zentrova::platform
