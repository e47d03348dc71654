// Xlib comes in here: this file stays free of Qt.
#include "platform/ScreenRecording.h"

#include "platform/linux/SearchPath.h"
#include "platform/linux/X11Connection.h"

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <unistd.h>

namespace zentrova::platform {

namespace {

// Read once, in this process, long before any recorder child is forked: the child compares
// its parent with it, which tells whether this process died before the child could ask to be
// told. Reading it after the fork would read the child's own new parent.
const pid_t gRecorderParent = ::getpid();

}  // namespace

std::string ffmpegExecutableName() { return "ffmpeg"; }

char nativePathSeparator() { return '/'; }

std::optional<std::string> findFfmpegOnSearchPath() { return findOnSearchPath(ffmpegExecutableName()); }

std::vector<std::string> desktopGrabberArguments(const RecordingArea& area, int framesPerSecond) {
    // The grabber opens the display named before "+" (":99" and ":99.0" both work) and takes
    // the offset within that display's screen after it.
    const char* display = std::getenv("DISPLAY");
    const std::string input = std::string(display && *display ? display : ":0") + "+" + std::to_string(area.left) +
                              "," + std::to_string(area.top);
    // "-probesize 32": ffmpeg otherwise reads frames for a third of a second before it
    // reports the input and opens the encoder, so that the file would begin well before the
    // moment its recorder is seen to record (and the HUD's clock starts).
    return {"-f",          "x11grab",
            "-framerate",  std::to_string(framesPerSecond),
            "-video_size", std::to_string(area.width) + "x" + std::to_string(area.height),
            "-draw_mouse", "1",
            "-probesize",  "32",
            "-i",          input};
}

std::optional<RecordingArea> recordableDesktop() {
    X11Connection connection;
    if (!connection.usable()) return std::nullopt;
    Display* display = connection.display();
    const int screen = DefaultScreen(display);
    RecordingArea desktop;
    desktop.width = DisplayWidth(display, screen);
    desktop.height = DisplayHeight(display, screen);
    if (!connection.usable() || desktop.width <= 0 || desktop.height <= 0) return std::nullopt;
    return desktop;
}

bool excludeForegroundWindowFromCapture() {
    // The X server composes nothing per client: a grab sees every window.
    return false;
}

void bindChildToParentLifetime() {
    // Between fork and exec: async-signal-safe calls only. SIGTERM rather than SIGKILL, so
    // that the recorder still closes its file. The signal follows the forking thread, which
    // is the user-interface thread that lives as long as the process.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before the request above: no signal would ever come.
    if (::getppid() != gRecorderParent) ::_exit(1);
}

bool adoptChildForParentLifetime(long long) {
    // The child arranged it itself (bindChildToParentLifetime).
    return true;
}

}  // namespace zentrova::platform
