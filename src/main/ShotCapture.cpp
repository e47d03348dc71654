#include "main/ShotCapture.h"

#include "core/services/FileNaming.h"
#include "core/services/PngEncoder.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/ScreenGrabber.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

namespace zentrova::shot {

namespace {

constexpr const char* kUsage =
    "uso: zentrova-shot (CARPETA | --project=active|PROYECTO) [--region=X,Y,W,H] [--name=NOMBRE]";

// Anything holding the name counts, a link to nothing included: the no-replace write
// would refuse it, and the same name would be tried for ever.
bool taken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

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

int fail(std::string message, int code) {
    for (char& c : message) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    std::fprintf(stderr, "zentrova-shot: %s\n", message.c_str());
    return code;
}

int failUsage() { return fail(kUsage); }

std::variant<Arguments, int> parseArguments(const std::vector<std::string>& args) {
    Arguments parsed;
    for (const std::string& arg : args) {
        if (arg.rfind("--project=", 0) == 0) {
            if (parsed.project || arg.size() == 10) return failUsage();
            parsed.project = arg.substr(10);
        } else if (arg.rfind("--region=", 0) == 0) {
            parsed.region = parseRegion(arg.substr(9));
            if (!parsed.region) return failUsage();
            if (!plausible(*parsed.region)) {
                return fail("región no válida: " + arg.substr(9) + " (números finitos, de valor absoluto hasta 2^30)");
            }
            if (std::round(parsed.region->w) < 1 || std::round(parsed.region->h) < 1) {
                return fail("la región está vacía: " + arg.substr(9) + " (ancho y alto de al menos un píxel)");
            }
        } else if (arg.rfind("--name=", 0) == 0) {
            parsed.name = arg.substr(7);
        } else if (parsed.folder.empty() && arg.rfind("--", 0) != 0) {
            parsed.folder = arg;
        } else {
            return failUsage();
        }
    }
    if (parsed.folder.empty() == !parsed.project) return failUsage();  // a folder or a project, never both
    return parsed;
}

std::variant<Captured, int> captureInto(const std::string& folder, const Arguments& args) {
    try {
        auto grabber = platform::ScreenGrabber::create();
        const platform::GrabbedFrame frame = grabber->geometry();
        Crop crop{0, 0, frame.width, frame.height};
        if (args.region) {
            const std::optional<Crop> onDesktop = cropFor(*args.region, frame);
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
        Captured captured;
        captured.png = encoder.finish();

        platform::createDirectories(folder);
        std::string trimmed = args.name;
        trimmed.erase(0, trimmed.find_first_not_of(" \t"));
        trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
        const std::string base = folder + "/" + (trimmed.empty() ? FileNaming::defaultFileNameNow()
                                                                 : FileNaming::sanitize(trimmed));
        // A name taken between the check and the write moves on to the next number.
        const auto claim = [&captured](const std::string& candidate) {
            return platform::writeFileAtomically(candidate, captured.png, false) == platform::WriteOutcome::Written;
        };
        captured.path = FileNaming::claimFreePath(base + ".png", taken, claim);
        if (crop.clipped) {
            std::fprintf(stderr,
                         "zentrova-shot: la región sale del escritorio; se guardó solo su parte visible: %d,%d,%d,%d\n",
                         frame.left + x, frame.top + y, w, h);
        }
        std::printf("%s\n", captured.path.c_str());
        std::fflush(stdout);
        return captured;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace zentrova::shot
