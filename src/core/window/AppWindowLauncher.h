#pragma once

#include "core/window/AppLaunchRequest.h"

#include <qcoro/qcorotask.h>

namespace zentrova {

// Starts a new role process from the running executable.
class AppWindowLauncher {
public:
    // Completes once the process has started; throws Failure when it cannot be started.
    static QCoro::Task<> launch(AppLaunchRequest request);
};

}  // namespace zentrova
