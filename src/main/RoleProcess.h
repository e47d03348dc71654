#pragma once

#include "core/utils/EventChannel.h"
#include "core/window/AppLaunchRequest.h"
#include "core/window/AppWindowCommand.h"
#include "main/ZentrovaRoleApp.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zentrova {

class AppWindowSingleInstance;
namespace platform {
class FileLock;
}
class RoleWindow;

// One role process from start-up to its end: claims the role or hands the request over,
// shapes the window, fills the registry, opens the store, shows the role's screen, and
// applies commands from sibling processes.
class RoleProcess : public QObject {
    Q_OBJECT
public:
    // Builds the role's screen into the window; ZentrovaRoleApp::buildRoot unless a test
    // gives another.
    using RootBuilder = std::function<QWidget*(const ZentrovaRoleApp::Inputs&, QWidget*)>;

    // `claimedLock` is the role's lock when the launch already took it.
    RoleProcess(AppLaunchRequest request, std::shared_ptr<platform::FileLock> claimedLock,
                RootBuilder buildRoot = &ZentrovaRoleApp::buildRoot, QObject* parent = nullptr);
    ~RoleProcess() override;

    // Runs start-up; the process is to end (finished) when the role is held elsewhere (0),
    // when a shutdown arrives (0) or when start-up fails (1).
    QCoro::Task<> start();

    RoleWindow* window() const { return _window.get(); }
    const std::optional<QString>& currentImagePath() const { return _currentImagePath; }

Q_SIGNALS:
    // The process has nothing more to do and should end with this code. Emitted queued, so
    // that it also ends the process when start-up finishes before the event loop runs.
    void finished(int exitCode);

private:
    // How long a shutdown waits for the window's own close step before ending anyway.
    static constexpr int kCloseStepMs = 30000;

    QCoro::Task<> _handleIncomingRoleCommand(AppWindowCommand command);
    // The close of the window's close button, including what the screen does first.
    QCoro::Task<> _closeAsTheCloseButtonDoes();
    void _destroyWindow();
    void _end(int exitCode);

    AppLaunchRequest _request;
    RootBuilder _buildRoot;
    std::shared_ptr<platform::FileLock> _claimedLock;
    std::unique_ptr<EventChannel<NoPayload>> _openCreateChannel;
    std::unique_ptr<EventChannel<QString>> _imagePathChannel;
    std::optional<QString> _currentImagePath;
    std::unique_ptr<RoleWindow> _window;
    std::shared_ptr<AppWindowSingleInstance> _singleInstance;
    bool _ending = false;
};

}  // namespace zentrova
