#pragma once

#include <memory>

namespace zentrova::platform {

// Work that the first frame needs and that can run while the toolkit connects to the
// display: on Linux, loading the font configuration. Finished (joined) by finish() or
// the destructor; the toolkit must not touch fonts before then.
class StartupWarmUp {
public:
    static std::unique_ptr<StartupWarmUp> begin();
    virtual ~StartupWarmUp() = default;
    virtual void finish() = 0;
};

}  // namespace zentrova::platform
