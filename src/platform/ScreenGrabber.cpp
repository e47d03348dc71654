#include "platform/ScreenGrabber.h"

namespace zentrova::platform {

void ScreenGrabber::grabStrips(int x, int y, int width, int height, const StripSink& sink) {
    const GrabbedFrame frame = grab();
    (void)width;
    sink(frame.pixels + static_cast<size_t>(y) * frame.stride + static_cast<size_t>(x) * 4, height, frame.stride);
}

}  // namespace zentrova::platform
