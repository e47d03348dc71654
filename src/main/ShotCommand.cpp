#include "main/ShotCommand.h"

#include "core/services/FileNaming.h"
#include "core/services/PngEncoder.h"
#include "platform/Displays.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/ScreenGrabber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>

// Plain C++ on purpose: a one-shot capture that loads no toolkit starts in a millisecond.
namespace zentrova {
namespace {

constexpr const char* kUsage = "uso: zentrova-shot CARPETA [--region=X,Y,W,H] [--name=NOMBRE]";

int fail(const std::string& message) {
    std::fprintf(stderr, "zentrova-shot: %s\n", message.c_str());
    return 1;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

struct Region {
    double x, y, w, h;
};

std::optional<Region> parseRegion(const std::string& text) {
    Region r{};
    char extra = 0;
    if (std::sscanf(text.c_str(), "%lf,%lf,%lf,%lf%c", &r.x, &r.y, &r.w, &r.h, &extra) != 4) return std::nullopt;
    return r;
}

}  // namespace

int runShotCommand(int argc, char** argv) {
    std::string folder, name;
    std::optional<Region> region;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--region=", 0) == 0) {
            region = parseRegion(arg.substr(9));
            if (!region) return fail(kUsage);
        } else if (arg.rfind("--name=", 0) == 0) {
            name = arg.substr(7);
        } else if (folder.empty() && arg.rfind("--", 0) != 0) {
            folder = arg;
        } else {
            return fail(kUsage);
        }
    }
    if (folder.empty()) return fail(kUsage);
    std::string why;
    if (!platform::graphicalSessionAvailable(&why)) return fail("no hay pantalla disponible (" + why + ")");

    try {
        auto grabber = platform::ScreenGrabber::create();
        const platform::GrabbedFrame frame = grabber->geometry();
        // The same crop rules as the panel: rounded half away from zero, clamped, at least one pixel.
        int x = 0, y = 0, w = frame.width, h = frame.height;
        if (region) {
            const double left = region->x - frame.left, top = region->y - frame.top;
            x = std::clamp(static_cast<int>(std::round(left)), 0, frame.width - 1);
            y = std::clamp(static_cast<int>(std::round(top)), 0, frame.height - 1);
            w = std::clamp(static_cast<int>(std::round(region->w)), 1, frame.width - x);
            h = std::clamp(static_cast<int>(std::round(region->h)), 1, frame.height - y);
        }
        // Each strip is encoded as soon as it is grabbed, from one small reused buffer.
        PngEncoder encoder;
        encoder.begin(w, h);
        grabber->grabStrips(x, y, w, h, [&](const std::uint8_t* pixels, int rows, int stride) {
            encoder.addRows(pixels, rows, stride);
        });
        const std::string png = encoder.finish();

        platform::createDirectories(folder);
        std::string trimmed = name;
        trimmed.erase(0, trimmed.find_first_not_of(" \t"));
        trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
        const std::string base = folder + "/" + (trimmed.empty() ? FileNaming::defaultFileNameNow()
                                                                 : FileNaming::sanitize(trimmed));
        for (;;) {
            const std::string path = FileNaming::uniquePath(base + ".png", exists);
            if (platform::writeFileAtomically(path, png, false) == platform::WriteOutcome::Written) {
                std::printf("%s\n", path.c_str());
                return 0;
            }
        }
    } catch (const platform::PlatformError& e) {
        return fail(e.what());
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace zentrova
