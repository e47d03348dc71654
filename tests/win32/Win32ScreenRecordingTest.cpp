/*
 * Exercises the Windows recording helpers. The tests check how a selection becomes an ffmpeg
 * gdigrab command line, how a free output name and an ffmpeg executable are chosen, and compare
 * the recordable desktop and capture exclusion against direct Win32 calls. The last test shows,
 * through a helper program beside the test executable, that an adopted child ends when its parent
 * is killed. The small functions above the tests create real files and folders, drain the message
 * queue and locate that helper.
 */
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ScreenRecording.h"
#include "platform/win32/Utf.h"

#include "Win32Scratch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zentrova::platform {
namespace {

using Args = std::vector<std::string>;

// A missing path gives INVALID_FILE_ATTRIBUTES and so false, and a folder also gives false. The
// tests pass this as the existence check that firstFreeRecordingPath calls.
bool existsAsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32::widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void plant(const std::string& path) {
    // CREATE_NEW fails on an existing path, so planting the same file twice fails the assertion.
    HANDLE file = CreateFileW(win32::widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    CloseHandle(file);
}

void makeFolder(const std::string& path) {
    ASSERT_TRUE(CreateDirectoryW(win32::widen(path).c_str(), nullptr)) << path;
}

std::string helperPath() {
    std::string self = executablePath();
    // When the path holds no separator, find_last_of gives npos, npos + 1 wraps to 0, and the
    // result is the helper name alone.
    return self.substr(0, self.find_last_of("\\/") + 1) + WIN32_HELPER_NAME;
}

void pumpMessages() {
    MSG message;
    // Twenty rounds of draining, each followed by a 10 ms sleep, give about 200 ms in which
    // messages posted late are still handled.
    for (int round = 0; round < 20; ++round) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
}

TEST(Win32ScreenRecording, TheRecorderGetsTheDesktopGrabberAndTheEncoderInOrder) {
    // The left edge 10.4 rounds to 10 and the top 20.5 rounds to 21. The width 101.6 rounds to
    // 102, while the height 57.4 rounds to the odd 57 and grows to 58, giving offsets 10 and 21
    // and a size of 102x58.
    const RecordingArea area = normalizeRecordingArea(10.4, 20.5, 10.4 + 101.6, 20.5 + 57.4);
    // A path with spaces and accents must come out as one unquoted argument, placed last.
    const std::string output = "C:\\Users\\Ana María\\Mis vídeos\\20250131_142503_video.mp4";
    const Args expected{"-y",        "-f",       "gdigrab",  "-framerate", "60",         "-offset_x", "10",
                        "-offset_y", "21",       "-video_size", "102x58",  "-draw_mouse", "1",        "-i",
                        "desktop",   "-c:v",     "libx264",  "-preset",    "veryfast",   "-crf",      "18",
                        "-pix_fmt",  "yuv420p",  "-movflags", "+faststart", output};
    const Args args = recorderArguments(area, output);
    // The count is checked first, so a missing or extra argument is reported before the element
    // comparison.
    ASSERT_EQ(args.size(), 26u);
    EXPECT_EQ(args, expected);
}

TEST(Win32ScreenRecording, TheSelectionIsRoundedToAnEvenAreaOfAtLeast16) {
    struct Case {
        double left, top, right, bottom;
        RecordingArea expected;
    };
    // Sizes are rounded from right minus left and bottom minus top, not from rounded edges. In the
    // third case 99.5 - (-0.5) gives 100, where rounded edges would give 101 and then 102.
    const Case cases[] = {
        {10.4, 20.5, 10.4 + 101.6, 20.5 + 57.4, {10, 21, 102, 58}},
        {0, 0, 9, 3, {0, 0, 16, 16}},
        {-0.5, -2.5, 99.5, 47.5, {-1, -3, 100, 50}},  // halves below zero round away from it too
        {-1920.4, 0, -1819.0, 40.6, {-1920, 0, 102, 42}},  // odd rounded sizes grow by one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " to " + std::to_string(c.right) + "," +
                     std::to_string(c.bottom));
        EXPECT_EQ(normalizeRecordingArea(c.left, c.top, c.right, c.bottom), c.expected);
    }
}

TEST(Win32ScreenRecording, AStartInTheSameSecondTakesTheFirstFreeNumberInTheFolder) {
    const std::string folder = joinPath(scratchDir("recording"), "Grabación de prueba");
    makeFolder(folder);
    const std::string base = joinPath(folder, "20250131_142503_video");
    // With no file present the plain name is chosen. After planting .mp4 and _(1).mp4 the next
    // pick is _(2).mp4.
    EXPECT_EQ(firstFreeRecordingPath(base, existsAsFile), base + ".mp4");
    plant(base + ".mp4");
    plant(base + "_(1).mp4");
    EXPECT_EQ(firstFreeRecordingPath(base, existsAsFile), base + "_(2).mp4");
}

TEST(Win32ScreenRecording, BundledFfmpegIsLookedForInTheDevelopmentLayoutsThenBesideTheProgram) {
    EXPECT_EQ(ffmpegExecutableName(), "ffmpeg.exe");
    EXPECT_EQ(bundledFfmpegCandidates("C:\\src\\zentrova", "C:\\Program Files\\Zentrova"),
              (Args{"C:\\src\\zentrova\\build\\windows\\x64\\runner\\Release\\tools\\ffmpeg\\ffmpeg.exe",
                    "C:\\src\\zentrova\\third_party\\ffmpeg\\bin\\ffmpeg.exe",
                    "C:\\Program Files\\Zentrova\\tools\\ffmpeg\\ffmpeg.exe"}));
    // A root given with a trailing backslash gains no doubled separator: "D:\" leads to
    // "D:\build\…".
    EXPECT_EQ(bundledFfmpegCandidates("D:\\", "D:\\app\\")[0],
              "D:\\build\\windows\\x64\\runner\\Release\\tools\\ffmpeg\\ffmpeg.exe");
}

TEST(Win32ScreenRecording, FfmpegIsFoundOnTheSearchPathAsAFileInAQuotedOrPlainEntry) {
    const std::string root = scratchDir("ffmpeg-path");
    const std::string empty = joinPath(root, "vacío");
    const std::string decoy = joinPath(root, "decoy");  // holds a folder named ffmpeg.exe
    const std::string spaced = joinPath(root, "Program Files");
    const std::string later = joinPath(root, "later");
    for (const auto& folder : {empty, decoy, spaced, later}) makeFolder(folder);
    makeFolder(joinPath(decoy, "ffmpeg.exe"));
    plant(joinPath(spaced, "ffmpeg.exe"));
    plant(joinPath(later, "ffmpeg.exe"));

    // The first call, with no buffer, gives the size including the terminator. The second gives
    // the length without it, so the resize drops the trailing null.
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring saved(size, L'\0');
    saved.resize(GetEnvironmentVariableW(L"PATH", saved.data(), size));

    const auto withPath = [](const std::string& path) {
        SetEnvironmentVariableW(L"PATH", win32::widen(path).c_str());
        return findFfmpegOnSearchPath();
    };
    // Lookup skips a missing folder, an empty folder, an empty entry and a folder named
    // ffmpeg.exe. It strips the quotes around the spaced entry and stops there, before the later
    // match.
    EXPECT_EQ(withPath(root + "\\missing;" + empty + ";;" + decoy + ";\"" + spaced + "\";" + later),
              joinPath(spaced, "ffmpeg.exe"));
    EXPECT_EQ(withPath(later + "\\"), joinPath(later, "ffmpeg.exe"));
    EXPECT_EQ(withPath(empty + ";" + decoy), std::nullopt);
    EXPECT_EQ(withPath(""), std::nullopt);

    SetEnvironmentVariableW(L"PATH", saved.c_str());
}

// EnumDisplayMonitors calls this once per display, with the LPARAM carrying the address of the
// growing rectangle. Returning TRUE keeps the enumeration going.
BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT bounds, LPARAM all) {
    UnionRect(reinterpret_cast<RECT*>(all), reinterpret_cast<RECT*>(all), bounds);
    return TRUE;
}

// The grabber's "desktop" spans every display, with the primary display's corner at 0,0.
TEST(Win32ScreenRecording, TheRecordableDesktopSpansEveryDisplay) {
    // Starting from an empty rectangle, the first union simply takes the first display's bounds,
    // so 0,0 is included only if some display covers it.
    RECT all{};
    ASSERT_TRUE(EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&all)));
    ASSERT_FALSE(IsRectEmpty(&all));
    // The expected area is left, top, width and height, converted from the union's edges.
    EXPECT_EQ(recordableDesktop(), (RecordingArea{all.left, all.top, all.right - all.left, all.bottom - all.top}));
}

// The call is made on the foreground window and its answer given back unchanged: under Wine,
// which does not implement display affinity, that answer is a refusal.
TEST(Win32ScreenRecording, TheForegroundWindowIsExcludedFromCaptureOrTheRefusalIsReported) {
    if (GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) == 0) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
    HWND window = CreateWindowExW(0, L"STATIC", L"recording panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300,
                                  120, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Draining messages lets the foreground change settle before it is checked.
    SetForegroundWindow(window);
    pumpMessages();
    ASSERT_EQ(GetForegroundWindow(), window);

    // Clearing the last error means any nonzero value read afterwards was set during the call.
    SetLastError(0);
    const bool excluded = excludeForegroundWindowFromCapture();
    const DWORD error = GetLastError();
    DWORD affinity = 0;
    const bool readable = GetWindowDisplayAffinity(window, &affinity) != FALSE;
    // The outcome and error code go into the test report whichever branch runs.
    RecordProperty("excluded", excluded ? "true" : "false");
    RecordProperty("error", static_cast<int>(error));
    if (excluded) {
        ASSERT_TRUE(readable);
        EXPECT_EQ(affinity, static_cast<DWORD>(WDA_EXCLUDEFROMCAPTURE));
    } else {
        // The refusal is the system's own: asking it directly gives the same error.
        EXPECT_NE(error, 0u);
        SetLastError(0);
        EXPECT_FALSE(SetWindowDisplayAffinity(window, WDA_EXCLUDEFROMCAPTURE));
        EXPECT_EQ(GetLastError(), error);
    }

    DestroyWindow(window);
    pumpMessages();
    // With the only test window gone, the call must report failure when there is no foreground
    // window.
    ASSERT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_FALSE(excludeForegroundWindowFromCapture());
}

// A recorder started by a process that is then killed must not run on: the parent's job
// object dies with it and takes the child along.
TEST(Win32ScreenRecording, AnAdoptedChildEndsWhenItsParentIsKilled) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
    // The helper inherits only the write end. Keeping the read end private means the pipe reaches
    // its end once every inherited write handle is closed.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    std::wstring program = win32::widen(helperPath());
    // CreateProcessW may modify the command line, hence the writable buffer.
    std::wstring commandLine = L"\"" + program + L"\" adopt";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION parent{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &parent));
    // Closing this process's write end lets ReadFile return at the pipe's end instead of waiting
    // for ever.
    CloseHandle(writeEnd);
    CloseHandle(parent.hThread);

    std::string line;
    char c = 0;
    DWORD got = 0;
    while (line.find('\n') == std::string::npos && ReadFile(readEnd, &c, 1, &got, nullptr) && got == 1) line += c;
    CloseHandle(readEnd);

    unsigned long childId = 0;
    std::string verdict;
    // The helper is expected to print the child's id and a verdict. If the line does not parse,
    // childId stays 0 and no child is opened.
    std::istringstream(line) >> childId >> verdict;
    // The child is opened before its parent is killed, with SYNCHRONIZE to wait on it and
    // PROCESS_TERMINATE to end it if it survives.
    HANDLE child = childId ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, childId) : nullptr;
    EXPECT_NE(child, nullptr) << "helper said: " << line;
    EXPECT_EQ(verdict, "adopted") << line;

    TerminateProcess(parent.hProcess, 9);
    EXPECT_EQ(WaitForSingleObject(parent.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(parent.hProcess);
    if (child != nullptr) {
        const DWORD ended = WaitForSingleObject(child, 5000);
        EXPECT_EQ(ended, WAIT_OBJECT_0) << "the child outlived its killed parent";
        // A child that survived is ended here so that it does not outlive the test.
        if (ended != WAIT_OBJECT_0) TerminateProcess(child, 9);
        CloseHandle(child);
    }
}

}  // namespace
}  // namespace zentrova::platform
