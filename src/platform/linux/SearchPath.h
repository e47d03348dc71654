#pragma once

#include <optional>
#include <string>

namespace zentrova::platform {

// The first executable file called `name` in an absolute entry of PATH. Empty or relative
// entries would mean the working directory or a folder under it: nothing is taken from there.
std::optional<std::string> findOnSearchPath(const std::string& name);

}  // namespace zentrova::platform
