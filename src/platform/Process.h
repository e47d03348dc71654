#pragma once

#include <string>
#include <vector>

namespace zentrova::platform {

// The resolved path of the running executable.
std::string executablePath();

long processId();

// Starts `program` with `args` as a detached process: no standard streams shared with
// this process, never waited for. Throws PlatformError when it cannot be started.
void launchDetached(const std::string& program, const std::vector<std::string>& args);

}  // namespace zentrova::platform
