#include "platform/ScreenRecording.h"

#include <algorithm>
#include <cmath>

namespace zentrova::platform {

namespace {

// std::round rounds halves away from zero, as the offsets must.
long long roundAway(double value) { return static_cast<long long>(std::llround(value)); }

long long evenAtLeast16(long long length) {
    if (length % 2 != 0) length += 1;
    return std::max<long long>(length, 16);
}

// Values far outside any desktop (or not numbers at all) would overflow the conversions.
double bounded(double value) {
    if (!std::isfinite(value)) return 0;
    return std::clamp(value, -1e9, 1e9);
}

}  // namespace

RecordingArea normalizeRecordingArea(double left, double top, double right, double bottom) {
    left = bounded(left);
    top = bounded(top);
    right = bounded(right);
    bottom = bounded(bottom);
    RecordingArea area;
    area.left = roundAway(left);
    area.top = roundAway(top);
    area.width = evenAtLeast16(roundAway(right - left));
    area.height = evenAtLeast16(roundAway(bottom - top));
    return area;
}

RecordingArea fitRecordingAreaToDesktop(const RecordingArea& area, const RecordingArea& desktop) {
    const auto fitAxis = [](long long start, long long length, long long deskStart, long long deskLength,
                            long long& outStart, long long& outLength) {
        // The largest even length the desktop holds; a desktop of odd size loses one pixel.
        const long long room = std::max<long long>(deskLength - deskLength % 2, 2);
        outLength = std::min(length, room);
        outStart = std::clamp(start, deskStart, std::max(deskStart, deskStart + deskLength - outLength));
    };
    RecordingArea fitted;
    fitAxis(area.left, area.width, desktop.left, desktop.width, fitted.left, fitted.width);
    fitAxis(area.top, area.height, desktop.top, desktop.height, fitted.top, fitted.height);
    return fitted;
}

std::string firstFreeRecordingPath(const std::string& base, const std::function<bool(const std::string&)>& taken) {
    std::string candidate = base + ".mp4";
    for (long long n = 1; taken(candidate); ++n) candidate = base + "_(" + std::to_string(n) + ").mp4";
    return candidate;
}

std::vector<std::string> bundledFfmpegCandidates(const std::string& workingDirectory,
                                                 const std::string& executableDirectory) {
    const char sep = nativePathSeparator();
    const auto join = [sep](std::string path, std::initializer_list<const char*> parts) {
        for (const char* part : parts) {
            if (!path.empty() && path.back() != sep) path += sep;
            path += part;
        }
        return path;
    };
    const std::string name = ffmpegExecutableName();
    return {
        join(workingDirectory, {"build", "windows", "x64", "runner", "Release", "tools", "ffmpeg", name.c_str()}),
        join(workingDirectory, {"third_party", "ffmpeg", "bin", name.c_str()}),
        join(executableDirectory, {"tools", "ffmpeg", name.c_str()}),
    };
}

namespace {

std::vector<std::string> recorderArgumentsWith(const RecordingArea& area, const std::string& outputPath,
                                               std::initializer_list<const char*> muxerOptions) {
    std::vector<std::string> args{"-y"};
    for (auto& a : desktopGrabberArguments(area, 60)) args.push_back(std::move(a));
    for (const char* a : {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p"}) {
        args.emplace_back(a);
    }
    for (const char* a : muxerOptions) args.emplace_back(a);
    args.push_back(outputPath);
    return args;
}

}  // namespace

std::vector<std::string> recorderArguments(const RecordingArea& area, const std::string& outputPath) {
    return recorderArgumentsWith(area, outputPath, {"-movflags", "+faststart"});
}

std::vector<std::string> fragmentedRecorderArguments(const RecordingArea& area, const std::string& outputPath) {
    // Without flushing, the fragments of a still screen (a few hundred bytes each) wait in
    // ffmpeg's write buffer: a part killed after seconds held nothing but its first box.
    return recorderArgumentsWith(area, outputPath,
                                 {"-movflags", "+frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "500000",
                                  "-flush_packets", "1"});
}

std::string concatListEntry(const std::string& path) {
    // Inside single quotes nothing is special but the quote itself: it closes the quote, is
    // written escaped, and opens it again. The list is read line by line, so callers name
    // files without line breaks (the recorder lists its own part names only).
    std::string line = "file '";
    for (char c : path) {
        if (c == '\'') {
            line += "'\\''";
        } else {
            line += c;
        }
    }
    line += "'\n";
    return line;
}

}  // namespace zentrova::platform
