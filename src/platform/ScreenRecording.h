#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentrova::platform {

// An area of the desktop to record, in physical pixels of the window system's desktop.
struct RecordingArea {
    long long left = 0;
    long long top = 0;
    long long width = 0;
    long long height = 0;
    bool operator==(const RecordingArea&) const = default;
};

// --- rules shared by every platform (ScreenRecordingRules.cpp) -------------------------

// Left and top rounded to the nearest integer (halves away from zero); width and height
// rounded from the unrounded edges, made even (the encoder's 4:2:0 needs it) and at least 16.
RecordingArea normalizeRecordingArea(double left, double top, double right, double bottom);

// Moves an area that reaches past the desktop's right or bottom edge back inside it, and
// shrinks one larger than the desktop to the largest even size that fits: the grabbers
// refuse an area that is not wholly on the desktop. `desktop` is the whole desktop.
RecordingArea fitRecordingAreaToDesktop(const RecordingArea& area, const RecordingArea& desktop);

// `base` + ".mp4", else `base` + "_(n).mp4" for the first n = 1, 2, ... for which `taken`
// is false. `taken` is asked with the full candidate path.
std::string firstFreeRecordingPath(const std::string& base, const std::function<bool(const std::string&)>& taken);

// The places where a bundled ffmpeg is looked for, in order: under the working directory
// (the development layouts) and beside the running executable.
std::vector<std::string> bundledFfmpegCandidates(const std::string& workingDirectory,
                                                 const std::string& executableDirectory);

// The whole ffmpeg argument list recording `area` at 60 frames a second into `outputPath`:
// "-y", the platform's grabber options, H.264 (libx264, veryfast, crf 18, yuv420p) and an
// MP4 whose index sits at the start of the file ("+faststart").
std::vector<std::string> recorderArguments(const RecordingArea& area, const std::string& outputPath);

// The same recording written as fragmented MP4 (a fragment at least every half second), so
// that a part stays readable up to its last fragment when ffmpeg is killed.
std::vector<std::string> fragmentedRecorderArguments(const RecordingArea& area, const std::string& outputPath);

// One line of an ffmpeg concat list naming `path`, quoted so that no quote or space in the
// path can change the list's meaning. `path` holds no line break.
std::string concatListEntry(const std::string& path);

// --- per platform -----------------------------------------------------------------------

// The executable's file name on this platform ("ffmpeg.exe", "ffmpeg").
std::string ffmpegExecutableName();

// The path separator the bundled locations are joined with.
char nativePathSeparator();

// The first executable named ffmpeg on the search path, or none.
std::optional<std::string> findFfmpegOnSearchPath();

// The grabber's options for the area: format, frame rate, offset, size, pointer drawing and
// the input, in the order the grabber wants them.
std::vector<std::string> desktopGrabberArguments(const RecordingArea& area, int framesPerSecond);

// The whole desktop, in the coordinates the grabber takes; none when it cannot be read.
std::optional<RecordingArea> recordableDesktop();

// Makes the foreground window invisible to screen capture. False when there is no
// foreground window or the window system refuses (or cannot do it at all, as on X11).
bool excludeForegroundWindowFromCapture();

// Runs in a freshly started child, before it executes its program (POSIX: between fork and
// exec), so that it ends when this process ends, even when this process is killed.
void bindChildToParentLifetime();

// Runs in this process right after a child started: where the system cannot arrange it from
// inside the child (Win32: a job object that kills its processes when its last handle
// closes), the child is tied to this process here. False when that failed.
bool adoptChildForParentLifetime(long long processId);

}  // namespace zentrova::platform
