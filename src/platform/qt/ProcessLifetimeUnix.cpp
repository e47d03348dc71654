/*
 * Turns SIGTERM, SIGHUP and SIGINT into a call on the Qt event loop. The signal handler only
 * writes a byte to a non-blocking pipe, and a socket notifier on the pipe's read end drains it and
 * runs the stored handler. onTerminationRequest needs a QCoreApplication to parent that notifier.
 * A later call only swaps the handler, since the pipe and the signal actions are set up once.
 */
#include "platform/ProcessLifetime.h"

#include "platform/ScreenRecording.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zentrova::platform {

// Qt runs the modifier in the child, after fork and before exec.
void prepareChildForParentLifetime(QProcess& process) {
    process.setChildProcessModifier([] { bindChildToParentLifetime(); });
}

namespace {

// The signal handler may only write to a pipe; the event loop reads it and calls the handler.
int g_wakeFds[2] = {-1, -1};

void noteTerminationRequest(int) {
    const char byte = 1;
    // When the pipe is full the write fails, but a byte is already waiting there, so the handler
    // still runs.
    const ssize_t ignored = ::write(g_wakeFds[1], &byte, 1);
    (void)ignored;
}

std::function<void()>& terminationHandler() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

void onTerminationRequest(std::function<void()> handler) {
    terminationHandler() = std::move(handler);
    if (g_wakeFds[0] >= 0) return;
    if (::pipe2(g_wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_wakeFds[0] = g_wakeFds[1] = -1;
        return;  // the default ending stays: nothing worse than before
    }
    auto* notifier = new QSocketNotifier(g_wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[16];
        // Signals that arrive before the loop wakes are drained together and give one handler
        // call.
        while (::read(g_wakeFds[0], buffer, sizeof(buffer)) > 0) {
        }
        if (terminationHandler()) terminationHandler()();
    });
    struct sigaction action {};
    action.sa_handler = noteTerminationRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

}  // namespace zentrova::platform
