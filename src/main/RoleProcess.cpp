#include "main/RoleProcess.h"

#include "core/di/ServiceRegistry.h"
#include "core/navigation/AppRouter.h"
#include "core/storage/StorageService.h"
#include "core/utils/Await.h"
#include "core/utils/Diagnostics.h"
#include "core/utils/EventLog.h"
#include "core/window/AppWindowSingleInstance.h"
#include "main/RoleWindow.h"
#include "main/WindowRoleOptions.h"
#include "main/ZentrovaRoleApp.h"

#include <QGuiApplication>
#include <QPointer>

namespace zentrova {

RoleProcess::RoleProcess(AppLaunchRequest request, std::shared_ptr<platform::FileLock> claimedLock,
                         RootBuilder buildRoot, QObject* parent)
    : QObject(parent),
      _request(std::move(request)),
      _buildRoot(std::move(buildRoot)),
      _claimedLock(std::move(claimedLock)),
      _currentImagePath(_request.imagePath) {}

RoleProcess::~RoleProcess() = default;

QCoro::Task<> RoleProcess::start() {
    QPointer<RoleProcess> self(this);
    if (_request.role == AppWindowRole::projects) _openCreateChannel = std::make_unique<EventChannel<NoPayload>>();
    if (_request.role == AppWindowRole::viewer) _imagePathChannel = std::make_unique<EventChannel<QString>>();
    _window = std::make_unique<RoleWindow>();
    AppRouter::setWindowDestroyer([self] {
        if (self) self->_destroyWindow();
    });

    auto handler = [self](AppWindowCommand command) -> QCoro::Task<> {
        if (self) co_await self->_handleIncomingRoleCommand(std::move(command));
    };
    std::shared_ptr<AppWindowSingleInstance> instance;
    try {
        instance = co_await AppWindowSingleInstance::acquireOrNotify(handler, _request, std::move(_claimedLock));
    } catch (const std::exception& e) {
        writeDiagnostic(QStringLiteral("Zentrova: no se pudo reclamar el rol: ") + QString::fromUtf8(e.what()));
        if (self) self->_end(1);
        co_return;
    }
    if (!self || self->_ending) co_return;
    if (!instance) {
        if (_openCreateChannel) _openCreateChannel->close();
        if (_imagePathChannel) _imagePathChannel->close();
        _end(0);
        co_return;
    }
    _singleInstance = instance;

    // Up to the role's screen on show, a failure ends the process: left alone, it would keep
    // the role and the port with no window, and every later launch would hand over to it.
    QString failure;
    try {
        WindowRoleOptions::configure(*_window, _request.role);
        registerZentrovaServices(ServiceRegistry::instance());
        ServiceRegistry::instance().get<StorageService>().init();
        ZentrovaRoleApp::Inputs inputs{_request, _openCreateChannel.get(),
                                       _currentImagePath ? _currentImagePath : _request.imagePath,
                                       _imagePathChannel.get()};
        auto* root = _buildRoot(inputs, _window.get());
        _window->setContent(root);
        WindowRoleOptions::present(*_window, _request.role);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("error desconocido");
    }
    if (failure.isNull()) {
        logEvent(QStringLiteral("started ") + wireName(_request.role));
        co_return;
    }
    writeDiagnostic(QStringLiteral("Zentrova: no se pudo iniciar: ") + failure);
    _ending = true;
    co_await instance->dispose();
    if (!self) co_return;
    _destroyWindow();
    _end(1);
}

QCoro::Task<> RoleProcess::_handleIncomingRoleCommand(AppWindowCommand command) {
    logEvent(QStringLiteral("command ") + QString::fromUtf8(command.toLineJson()));
    if (command.shutdown) {
        if (_ending) co_return;  // already ending
        _ending = true;
        QPointer<RoleProcess> self(this);
        co_await _closeAsTheCloseButtonDoes();
        if (!self) co_return;
        if (auto instance = _singleInstance) co_await instance->dispose();
        if (!self) co_return;
        _destroyWindow();
        _end(0);
        co_return;
    }
    if (command.requestFocus && _window) _window->showAndFocus();
    if (_request.role == AppWindowRole::projects && command.openCreateOnStart && _openCreateChannel) {
        logEvent(QStringLiteral("open-create"));
        _openCreateChannel->send(NoPayload{});
    }
    if (_request.role == AppWindowRole::viewer && command.imagePath) {
        const QString path = command.imagePath->trimmed();
        if (!path.isEmpty()) {
            logEvent(QStringLiteral("image-path ") + path);
            _currentImagePath = path;
            if (_imagePathChannel) _imagePathChannel->send(path);
        }
    }
}

void RoleProcess::_end(int exitCode) {
    QMetaObject::invokeMethod(
        this, [this, exitCode] { Q_EMIT finished(exitCode); }, Qt::QueuedConnection);
}

QCoro::Task<> RoleProcess::_closeAsTheCloseButtonDoes() {
    QPointer<RoleWindow> window = _window.get();
    if (!window || !window->isVisible() || window->closePrevented()) co_return;
    // The shutdown ends the process, not the closing of its last window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (window->close()) co_return;
    // The screen put the close off until its own work is done (the editor writes its draft
    // first), and closes the window again then.
    const int closed = co_await async::waitForAny(window.data(), kCloseStepMs, &RoleWindow::closed);
    if (closed == async::kTimedOut) {
        writeDiagnostic(QStringLiteral("Zentrova: la ventana no termino de cerrarse en %1 s; se cierra igualmente")
                            .arg(kCloseStepMs / 1000));
    }
}

void RoleProcess::_destroyWindow() {
    if (!_window) return;
    // Hidden now, freed with this object once the event loops have unwound: a shutdown can
    // arrive inside a dialog's own loop (the panel's folder picker), whose caller still uses
    // the window's widgets when that loop returns.
    _window->setClosePrevented(false);
    _window->hide();
}

}  // namespace zentrova
