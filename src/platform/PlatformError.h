#pragma once

#include <stdexcept>
#include <string>

namespace zentrova::platform {

// Thrown by platform backends. The text is meant for diagnostics, not for the user.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zentrova::platform
