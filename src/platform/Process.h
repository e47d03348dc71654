#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentrova::platform {

// The resolved path of the running executable.
std::string executablePath();

long processId();

// When the process with that id started, as an opaque number that only this process will ever
// have with this id (ids are reused, a start time with them is not); none when no process
// with that id runs. With processId(), it names this process for as long as it runs.
std::optional<std::uint64_t> processStartTime(long pid);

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
