// The command line of a role process: arguments separated by NUL bytes, decoded as the
// start-up decodes them. The request read from them survives being handed on, both to a
// process started with it and over the channel to the process that holds the role.
#include "FuzzSupport.h"

#include "core/window/AppLaunchRequest.h"
#include "core/window/AppWindowCommand.h"

using namespace zentrova;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QStringList args;
    for (const QByteArray& arg : fuzz::bytesOf(data, size).split('\0')) args << QString::fromLocal8Bit(arg);

    const AppLaunchRequest request = AppLaunchRequest::fromArgs(args);
    if (request.imagePath && request.imagePath->isEmpty()) fuzz::fail("an empty image path was kept");
    if (AppLaunchRequest::fromArgs(request.toArgs()) != request) fuzz::fail("a relaunch reads another request");

    const AppWindowCommand activation = AppWindowCommand::activation(request);
    const QByteArray line = activation.toLineJson();
    if (line.contains('\n') || line.contains('\r')) fuzz::fail("a command line holds a line end");
    if (AppWindowCommand::fromLineJson(line) != activation) fuzz::fail("a handed-over command reads as another");
    return 0;
}
