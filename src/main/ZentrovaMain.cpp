#include "main/ZentrovaMain.h"

#include "core/di/ServiceRegistry.h"
#include "core/window/AppLaunchRequest.h"
#include "core/window/AppWindowSingleInstance.h"
#include "main/AppLanguage.h"
#include "main/AppTheme.h"
#include "main/RoleProcess.h"
#include "platform/Displays.h"
#include "platform/ProcessLifetime.h"
#include "platform/StartupWarmUp.h"

#include <QApplication>

#include <cstdio>

namespace zentrova {
namespace {

QStringList argumentsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// The role is held elsewhere: hand the request over without starting the widget toolkit.
int handOver(int argc, char** argv, const AppLaunchRequest& request) {
    QCoreApplication app(argc, argv);
    [](AppLaunchRequest r) -> QCoro::Task<> {
        // The event log says whether the holder got it; a holder that answered wrongly or
        // not at all is named on standard error, and the exit code tells a script it failed.
        const bool delivered = co_await AppWindowSingleInstance::notifyHolder(r);
        QCoreApplication::exit(delivered ? 0 : 1);
    }(request);
    return app.exec();
}

}  // namespace

int runZentrova(int argc, char** argv) {
    const AppLaunchRequest request = AppLaunchRequest::fromArgs(argumentsOf(argc, argv));
    std::shared_ptr<platform::FileLock> claimedLock;
    try {
        claimedLock = AppWindowSingleInstance::claimRoleLock(request.role);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Zentrova: no se pudo tomar el bloqueo del rol %s: %s\n",
                     wireName(request.role).toUtf8().constData(), e.what());
        return 1;
    }
    // Handing a request over needs no display of its own: a script or an ssh session can
    // give an image to the viewer running on the user's screen.
    if (!claimedLock) return handOver(argc, argv, request);

    std::string why;
    if (!platform::graphicalSessionAvailable(&why)) {
        std::fprintf(stderr, "Zentrova: no hay pantalla disponible (%s); inicie Zentrova en una sesion grafica.\n",
                     why.c_str());
        return 2;
    }

    auto warmUp = platform::StartupWarmUp::begin();
    QApplication app(argc, argv);
    warmUp->finish();
    // The floating panel cannot be closed by its frame; every other role ends with its window.
    app.setQuitOnLastWindowClosed(true);
    applyAppTheme(app);
    const AppLanguage language(QLocale::system());

    int exitCode = 0;
    {
        RoleProcess process(request, std::move(claimedLock));
        QObject::connect(&process, &RoleProcess::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
        // Asked to end by the system (a logout, a plain kill): the process leaves its event loop
        // and ends the way its own close does, so that what it writes (a recording under way) is
        // finished first. Not quit(): the floating window refuses to close, which cancels it.
        platform::onTerminationRequest([] { QCoreApplication::exit(0); });
        process.start();
        exitCode = app.exec();
    }
    ServiceRegistry::instance().reset();
    return exitCode;
}

}  // namespace zentrova
