#pragma once

#include <functional>

class QProcess;

namespace zentrova::platform {

// Arranges, before `process` starts, that the child ends when this process ends, however
// this process ends (POSIX: a parent-death signal set between fork and exec). Call
// adoptChildForParentLifetime (ScreenRecording.h) after the start as well: some systems can
// only tie a running child.
void prepareChildForParentLifetime(QProcess& process);

// Calls `handler` from the event loop when the system asks this process to end (a logout,
// kill's default signal, Ctrl+C in a terminal), in place of ending at once: the process can
// then finish what it writes. Installed once per process; a later call replaces the handler.
void onTerminationRequest(std::function<void()> handler);

}  // namespace zentrova::platform
