#pragma once

#include <qcoro/qcorotask.h>

namespace zentrova {

// Runs a started task to its end without anyone waiting for it (a click's action, a state
// machine's handler). A failure that escapes it is written as a diagnostic line naming
// `what`, rather than lost inside the discarded task.
void runDetached(QCoro::Task<> task, const char* what);

}  // namespace zentrova
