#pragma once

#include <string>

namespace zentrova::platform {

// A fresh folder for one test under the temporary folder.
std::string scratchDir(const char* name);

// A file's whole content; empty when it cannot be read.
std::string slurp(const std::string& path);

}  // namespace zentrova::platform
