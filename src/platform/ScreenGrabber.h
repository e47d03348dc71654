#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zentrova::platform {

// One grab of the whole virtual desktop (every display), mouse cursor drawn in.
// Pixels are rows top to bottom, 4 bytes each: blue, green, red and a fourth byte that
// means nothing (grabs are opaque). They belong to the grabber and stay valid until its
// next grab, so a resident process reuses one buffer instead of faulting in a new one.
struct GrabbedFrame {
    int left = 0;  // the virtual desktop's top-left corner in screen coordinates
    int top = 0;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes from one row to the next
    const std::uint8_t* pixels = nullptr;
};

class ScreenGrabber {
public:
    // `display` names the X display on Linux (null: the default one); ignored on Windows.
    static std::unique_ptr<ScreenGrabber> create(const char* display = nullptr);
    virtual ~ScreenGrabber() = default;

    // Every call throws PlatformError whose text is the Spanish message of the failing step.
    virtual GrabbedFrame grab() = 0;

    // The virtual desktop's corner and size, without grabbing it.
    virtual GrabbedFrame geometry() = 0;

    // Grabs the area (x, y, width, height relative to the desktop's corner, inside it) a
    // strip of rows at a time, cursor drawn in, handing each strip to `sink` before the
    // next is grabbed into the same small buffer. For a process that captures once: a
    // desktop-sized buffer costs it more in first-touch page faults than the grab itself.
    using StripSink = std::function<void(const std::uint8_t* pixels, int rows, int stride)>;
    virtual void grabStrips(int x, int y, int width, int height, const StripSink& sink);
};

}  // namespace zentrova::platform
