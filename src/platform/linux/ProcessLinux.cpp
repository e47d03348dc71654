#include "platform/Process.h"
#include "platform/PlatformError.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zentrova::platform {

std::string executablePath() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) throw PlatformError(std::string("no se pudo leer /proc/self/exe: ") + std::strerror(errno));
    return std::string(buffer, static_cast<size_t>(n));
}

long processId() { return static_cast<long>(::getpid()); }

std::optional<std::uint64_t> processStartTime(long pid) {
    if (pid <= 0) return std::nullopt;
    FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "re");
    if (!file) return std::nullopt;
    char buffer[1024];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[n] = '\0';
    // The command's name, in parentheses, may hold anything: the fields follow its last ')'.
    const char* fields = std::strrchr(buffer, ')');
    if (!fields) return std::nullopt;
    char state = 0;
    unsigned long long started = 0;
    // state, then 18 fields to skip, then the start time (the 22nd field of the line).
    if (std::sscanf(fields + 1, " %c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
                    &state, &started) != 2) {
        return std::nullopt;
    }
    if (state == 'Z' || state == 'X') return std::nullopt;  // ended, not yet reaped
    return started;
}

std::vector<std::string> arguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

std::string siblingExecutable(const std::string& name) {
    const std::string self = executablePath();
    return self.substr(0, self.find_last_of('/') + 1) + name;
}

int runInstead(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Buffered output would be lost with the old image.
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(program.c_str(), argv.data());
    throw PlatformError("no se pudo ejecutar " + program + ": " + std::strerror(errno));
}

void launchDetached(const std::string& program, const std::vector<std::string>& args) {
    // Double fork: the grandchild is adopted by init, so it is never our zombie and its
    // exit code is never read. Standard streams go to /dev/null, and the child starts a
    // session of its own so that a terminal closing does not take it along.
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        throw PlatformError(std::string("pipe: ") + std::strerror(errno));
    }
    std::vector<std::string> argvStore;
    argvStore.push_back(program);
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t child = ::fork();
    if (child < 0) {
        int err = errno;
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        throw PlatformError(std::string("fork: ") + std::strerror(err));
    }
    if (child == 0) {
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            if (devnull > 2) ::close(devnull);
        }
        ::execve(program.c_str(), argv.data(), environ);
        int err = errno;
        ssize_t ignored = ::write(errorPipe[1], &err, sizeof(err));
        (void)ignored;
        ::_exit(127);
    }
    ::close(errorPipe[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int execError = 0;
    ssize_t n;
    do {
        n = ::read(errorPipe[0], &execError, sizeof(execError));
    } while (n < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    if (n == sizeof(execError)) {
        throw PlatformError("no se pudo iniciar " + program + ": " + std::strerror(execError));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw PlatformError("no se pudo iniciar " + program);
    }
}

}  // namespace zentrova::platform
