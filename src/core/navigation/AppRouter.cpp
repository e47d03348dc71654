/*
 * Routes between role processes. openViewer launches a viewer with an optional image path, and
 * closeSystem broadcasts shutdown to the roles and then destroys this process's window. A single
 * close at a time is tracked through a guarded pointer to a signal object, and later calls wait
 * for its finished signal instead of starting another close.
 */
#include "core/navigation/AppRouter.h"

#include "core/utils/Await.h"
#include "core/window/AppWindowLauncher.h"
#include "core/window/AppWindowSingleInstance.h"

#include <QObject>
#include <QPointer>

namespace zentrova {
namespace {

class PendingClose : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

// A QPointer turns null once its object is deleted, so a close that has been disposed of is never
// found here.
QPointer<PendingClose>& pendingClose() {
    static QPointer<PendingClose> pending;
    return pending;
}

std::function<void()>& windowDestroyer() {
    static std::function<void()> destroyer;
    return destroyer;
}

void finishClose(PendingClose* close) {
    // The pending pointer is cleared only if this close is still the pending one. finished then
    // wakes every joined caller before the object is deleted later.
    if (pendingClose() == close) pendingClose() = nullptr;
    Q_EMIT close->finished();
    close->deleteLater();
}

}  // namespace

QCoro::Task<> AppRouter::openViewer(std::optional<QString> imagePath) {
    AppLaunchRequest request;
    request.role = AppWindowRole::viewer;
    request.imagePath = std::move(imagePath);
    co_await AppWindowLauncher::launch(request);
}

void AppRouter::setWindowDestroyer(std::function<void()> destroyer) { windowDestroyer() = std::move(destroyer); }

QCoro::Task<> AppRouter::closeSystem() {
    // A close is already under way: wait for its finished signal and return without broadcasting
    // again.
    if (PendingClose* pending = pendingClose()) {
        co_await async::waitForAny(pending, -1, &PendingClose::finished);
        co_return;
    }
    auto* close = new PendingClose();
    pendingClose() = close;
    try {
        co_await AppWindowSingleInstance::broadcastShutdown();
        // Without a destroyer, only the broadcast is done.
        if (windowDestroyer()) windowDestroyer()();
    } catch (...) {
        // On failure the close is still finished, which releases the waiting callers, and the
        // error is rethrown to this caller.
        finishClose(close);
        throw;
    }
    finishClose(close);
}

}  // namespace zentrova

#include "AppRouter.moc"
