/*
 * Starts the running executable again, detached, with the request written as switches, and turns a
 * platform error into a Failure with a Spanish message.
 */
#include "core/window/AppWindowLauncher.h"

#include "core/utils/Failure.h"
#include "platform/PlatformError.h"
#include "platform/Process.h"

namespace zentrova {

QCoro::Task<> AppWindowLauncher::launch(AppLaunchRequest request) {
    std::vector<std::string> args;
    for (const QString& arg : request.toArgs()) args.push_back(arg.toStdString());
    try {
        platform::launchDetached(platform::executablePath(), args);
    } catch (const platform::PlatformError& e) {
        throw Failure(std::string("No se pudo iniciar la ventana: ") + e.what());
    }
    co_return;
}

}  // namespace zentrova
