#pragma once

#include <string>

namespace zentrova::platform {

// Returns the raw bytes of the per-user secret stored at `path`, creating it with
// `randomBytes` fresh random bytes when missing. The file is readable and writable by
// its owner only and appears complete or not at all, so two processes starting at the
// same moment agree on one secret. Throws PlatformError on failure.
std::string readOrCreateSecret(const std::string& path, int randomBytes = 32);

// Fills a buffer from the operating system's cryptographic random source.
std::string secureRandomBytes(int count);

}  // namespace zentrova::platform
