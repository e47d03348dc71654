#include "platform/PlatformError.h"
#include "platform/Process.h"
#include "platform/Share.h"

namespace zentrova::platform {

void shareFile(const std::string& path) {
    // xdg-open finds the desktop's default application for the file's type.
    try {
        launchDetached("/usr/bin/xdg-open", {path});
    } catch (const PlatformError& e) {
        throw PlatformError(std::string("No se pudo compartir la imagen: ") + e.what());
    }
}

}  // namespace zentrova::platform
