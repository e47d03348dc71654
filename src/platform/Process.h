#pragma once

#include <string>
#include <vector>

namespace zentrova::platform {

// The resolved path of the running executable.
std::string executablePath();

long processId();

// Whether a process with that id runs now (ids are reused: a caller pairs it with something
// only the process it means would have written).
bool processAlive(long pid);

// The command line's arguments after the program's name, in UTF-8 (on Windows `argv` is in
// the ANSI code page, which cannot hold every project's name).
std::vector<std::string> arguments(int argc, char** argv);

// The path of the program `name` installed beside the running executable (".exe" added on
// Windows).
std::string siblingExecutable(const std::string& name);

// Runs `program` with `args` in this process's place, with its standard streams and
// environment, and gives its exit code: the process image is replaced where the system can
// (then this never returns), else the child is waited for, and ends with this process.
// Throws PlatformError when it cannot be started, or when it ended abnormally (a crash, a
// missing library) where that shows only as a system status.
int runInstead(const std::string& program, const std::vector<std::string>& args);

// Starts `program` with `args` as a detached process: no standard streams shared with
// this process, never waited for. Throws PlatformError when it cannot be started.
void launchDetached(const std::string& program, const std::vector<std::string>& args);

}  // namespace zentrova::platform
