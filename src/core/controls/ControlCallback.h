#pragma once

#include "core/utils/Diagnostics.h"

#include <exception>

namespace zentrova {

// Runs a control's callback from inside Qt's event dispatch, where nothing may throw: an
// exception out of a slot ends the process. The callback runs from a copy, so that one which
// deletes its own control (a list rebuilt on a new state, a dialog closed by its button) does
// not destroy the function while it is still running.
template <typename Callback, typename... Args>
void invokeControlCallback(const Callback& callback, const char* control, Args&&... args) {
    if (!callback) return;
    const Callback running = callback;
    try {
        running(std::forward<Args>(args)...);
    } catch (const std::exception& error) {
        writeDiagnostic(QStringLiteral("Zentrova: %1: %2").arg(QLatin1String(control), QString::fromUtf8(error.what())));
    } catch (...) {
        writeDiagnostic(QStringLiteral("Zentrova: %1: error desconocido").arg(QLatin1String(control)));
    }
}

}  // namespace zentrova
