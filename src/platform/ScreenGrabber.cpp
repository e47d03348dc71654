#include "platform/ScreenGrabber.h"

#include "platform/PlatformError.h"

namespace zentrova::platform {

void ScreenGrabber::grabStrips(int x, int y, int width, int height, const StripSink& sink) {
    const GrabbedFrame frame = grab();
    // The area was measured before this grab: the desktop may have changed in between.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > frame.width || y + height > frame.height) {
        throw PlatformError("El escritorio cambio durante la captura");
    }
    sink(frame.pixels + static_cast<size_t>(y) * frame.stride + static_cast<size_t>(x) * 4, height, frame.stride);
}

}  // namespace zentrova::platform
