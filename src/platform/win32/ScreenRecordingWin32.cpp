#include "platform/ScreenRecording.h"
#include "platform/win32/Utf.h"

#include <windows.h>

namespace zentrova::platform {

std::string ffmpegExecutableName() { return "ffmpeg.exe"; }

char nativePathSeparator() { return '\\'; }

std::optional<std::string> findFfmpegOnSearchPath() {
    const DWORD needed = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::wstring path(needed, L'\0');
    const DWORD written = GetEnvironmentVariableW(L"PATH", path.data(), needed);
    if (written == 0 || written >= needed) return std::nullopt;
    path.resize(written);

    const std::wstring name = win32::widen(ffmpegExecutableName());
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        // The system's own lookup drops every quote of an entry: "C:\Program Files\x" is one
        // folder, quoted only because of its space.
        std::wstring dir;
        for (size_t i = start; i < end; ++i) {
            if (path[i] != L'"') dir.push_back(path[i]);
        }
        start = end + 1;
        if (dir.empty()) continue;
        if (dir.back() != L'\\' && dir.back() != L'/') dir.push_back(L'\\');
        const std::wstring candidate = dir + name;
        const DWORD attributes = GetFileAttributesW(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return win32::narrow(candidate);
        }
    }
    return std::nullopt;
}

std::vector<std::string> desktopGrabberArguments(const RecordingArea& area, int framesPerSecond) {
    return {"-f",
            "gdigrab",
            "-framerate",
            std::to_string(framesPerSecond),
            "-offset_x",
            std::to_string(area.left),
            "-offset_y",
            std::to_string(area.top),
            "-video_size",
            std::to_string(area.width) + "x" + std::to_string(area.height),
            "-draw_mouse",
            "1",
            "-i",
            "desktop"};
}

std::optional<RecordingArea> recordableDesktop() {
    // gdigrab's "desktop" is the virtual screen: its offsets count from the primary display's
    // top-left corner, so displays left of or above it have negative coordinates.
    RecordingArea desktop;
    desktop.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    desktop.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    desktop.width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    desktop.height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (desktop.width <= 0 || desktop.height <= 0) return std::nullopt;
    return desktop;
}

bool excludeForegroundWindowFromCapture() {
    HWND window = GetForegroundWindow();
    if (window == nullptr) return false;
    // Windows refuses a window of another process, and versions before 10 2004 (and Wine)
    // refuse the value itself: the recording goes on with the window visible in it.
    return SetWindowDisplayAffinity(window, WDA_EXCLUDEFROMCAPTURE) != FALSE;
}

void bindChildToParentLifetime() {
    // A Win32 child cannot arrange this from inside itself: the parent adopts it into its job.
}

namespace {

// Never closed on purpose: the system closes it when this process ends, however it ends,
// and closing the last handle is what kills the job's processes. It is not inheritable, so
// that no child (started with inherited pipes) holds the job, and with it itself, alive.
HANDLE parentLifetimeJob() {
    static const HANDLE job = [] {
        HANDLE created = CreateJobObjectW(nullptr, nullptr);
        if (created == nullptr) return HANDLE{nullptr};
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
            CloseHandle(created);
            return HANDLE{nullptr};
        }
        return created;
    }();
    return job;
}

}  // namespace

bool adoptChildForParentLifetime(long long processId) {
    if (processId <= 0 || processId > static_cast<long long>(MAXDWORD)) return false;
    HANDLE job = parentLifetimeJob();
    if (job == nullptr) return false;
    HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(processId));
    if (child == nullptr) return false;
    const bool adopted = AssignProcessToJobObject(job, child) != FALSE;
    CloseHandle(child);
    return adopted;
}

}  // namespace zentrova::platform
