#pragma once

#include <string>

namespace zentrova::platform {

// Hands a file to the desktop's default handler for its type (the system's share or
// open facility). Throws PlatformError when no handler could be started.
void shareFile(const std::string& path);

}  // namespace zentrova::platform
