#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zentrova {

// Navigation between role processes, process-wide.
class AppRouter {
public:
    // Starts a viewer process for the image. A running viewer receives the path from the
    // new process, which then ends.
    static QCoro::Task<> openViewer(std::optional<QString> imagePath);

    // Ends every role process: the shutdown command to all five roles, then this process's
    // own window. A call made while a close is under way joins that close.
    static QCoro::Task<> closeSystem();

    // How this process destroys its own window; set by start-up.
    static void setWindowDestroyer(std::function<void()> destroyer);
};

}  // namespace zentrova
