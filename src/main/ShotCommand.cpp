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

// Anything holding the name counts, a link to nothing included: the no-replace write
// would refuse it, and the same name would be tried for ever.
bool taken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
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

// Every number a whole-pixel rectangle can come from: finite, and within what a desktop
// coordinate can be, so that no rounding or sum below can overflow.
bool plausible(const Region& r) {
    constexpr double limit = 1 << 30;
    for (const double v : {r.x, r.y, r.w, r.h}) {
        if (!std::isfinite(v) || std::fabs(v) > limit) return false;
    }
    return true;
}

struct Crop {
    int x = 0, y = 0, w = 0, h = 0;  // relative to the desktop's corner
    bool clipped = false;            // part of the region lay off the desktop
};

// The panel's rounding (half away from zero) of the corner and the size; what lies off
// the desktop is left out. Empty when nothing of the region is on the desktop.
std::optional<Crop> cropFor(const Region& region, const platform::GrabbedFrame& frame) {
    const double left = std::round(region.x - frame.left), top = std::round(region.y - frame.top);
    const double right = left + std::round(region.w), bottom = top + std::round(region.h);
    const double x0 = std::max(left, 0.0), y0 = std::max(top, 0.0);
    const double x1 = std::min(right, static_cast<double>(frame.width));
    const double y1 = std::min(bottom, static_cast<double>(frame.height));
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    Crop crop{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    crop.clipped = x0 != left || y0 != top || x1 != right || y1 != bottom;
    return crop;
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
            if (!plausible(*region)) {
                return fail("región no válida: " + arg.substr(9) + " (números finitos, de valor absoluto hasta 2^30)");
            }
            if (std::round(region->w) < 1 || std::round(region->h) < 1) {
                return fail("la región está vacía: " + arg.substr(9) + " (ancho y alto de al menos un píxel)");
            }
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
        Crop crop{0, 0, frame.width, frame.height};
        if (region) {
            const std::optional<Crop> onDesktop = cropFor(*region, frame);
            if (!onDesktop) {
                return fail("la región queda fuera del escritorio (" + std::to_string(frame.width) + "x" +
                            std::to_string(frame.height) + " en " + std::to_string(frame.left) + "," +
                            std::to_string(frame.top) + "); no se guardó nada");
            }
            crop = *onDesktop;
        }
        const int x = crop.x, y = crop.y, w = crop.w, h = crop.h;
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
        // A name taken between the check and the write moves on to the next number.
        const auto claim = [&png](const std::string& candidate) {
            return platform::writeFileAtomically(candidate, png, false) == platform::WriteOutcome::Written;
        };
        const std::string path = FileNaming::claimFreePath(base + ".png", taken, claim);
        if (crop.clipped) {
            std::fprintf(stderr,
                         "zentrova-shot: la región sale del escritorio; se guardó solo su parte visible: %d,%d,%d,%d\n",
                         frame.left + x, frame.top + y, w, h);
        }
        std::printf("%s\n", path.c_str());
        return 0;
    } catch (const platform::PlatformError& e) {
        return fail(e.what());
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace zentrova
