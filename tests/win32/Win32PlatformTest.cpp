/*
 * Exercises the Win32 platform layer against the real system: paths, a file lock shared across
 * processes, process launching, secrets, displays, atomic writes, directory watching, screen
 * grabs, the clipboard and window visibility. Cross-process tests start win32_helper from beside
 * this executable with launchDetached. They then poll with waitFor for a file the helper creates
 * and read results back with slurp. Several tests use their own namespace blocks, but all share
 * the helpers defined at the top.
 */
#include "platform/DirectoryWatcher.h"
#include "platform/Displays.h"
#include "platform/Clipboard.h"
#include "platform/FileSystem.h"
#include "platform/ScreenGrabber.h"
#include "platform/WindowVisibility.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Process.h"
#include "platform/Secret.h"

#include "Win32Scratch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace zentrova::platform {
namespace {

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Checks every 20 ms until the path exists. It returns false after timeoutMs, which by default is
// 500 checks.
bool waitFor(const std::string& path, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (exists(path)) return true;
        Sleep(20);
    }
    return false;
}

std::string helperPath() {
    std::string self = executablePath();
    return self.substr(0, self.find_last_of("\\/") + 1) + WIN32_HELPER_NAME;
}

// APPDATA is overridden and then removed, so the second check covers the path chosen when the
// variable is absent.
TEST(Win32Paths, UserDataAndPrivateFolders) {
    SetEnvironmentVariableW(L"APPDATA", L"C:\\ZentrovaTest\\AppData");
    EXPECT_EQ(userDataDir(), "C:\\ZentrovaTest\\AppData");
    SetEnvironmentVariableW(L"APPDATA", nullptr);
    EXPECT_FALSE(userDataDir().empty());
    // The call must leave the runtime folder existing on disk, as the attribute check below
    // requires.
    const std::string runtime = privateRuntimeDir();
    EXPECT_NE(runtime.find("Zentrova\\runtime"), std::string::npos);
    DWORD attributes = GetFileAttributesA(runtime.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(pathSeparator(), '\\');
    EXPECT_EQ(joinPath("C:\\a", "b"), "C:\\a\\b");
}

TEST(Win32FileLock, ASecondHolderIsRefusedAndADeadHoldersLockIsFree) {
    const std::string lock = joinPath(scratchDir("lock"), "viewer.lock");
    launchDetached(helperPath(), {"hold", lock});
    // The helper writes its pid into the lock before creating the .ready marker, so waiting for
    // the marker makes the pid readable below.
    ASSERT_TRUE(waitFor(lock + ".ready"));
    auto refused = FileLock::tryAcquire(lock);
    EXPECT_EQ(refused.outcome, FileLock::Outcome::HeldByOther) << refused.error;

    // Find the holder by the pid it wrote, and kill it: the system frees its lock.
    const DWORD holder = static_cast<DWORD>(std::stoul(slurp(lock)));
    // PROCESS_TERMINATE is needed for TerminateProcess, and SYNCHRONIZE for waiting on the handle.
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, holder);
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 9);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);

    FileLock::Attempt taken;
    // Retries up to 100 times at 20 ms, about 2 s, in case the lock is not yet free right after
    // the holder exits.
    for (int i = 0; i < 100; ++i) {
        taken = FileLock::tryAcquire(lock);
        if (taken.outcome == FileLock::Outcome::Acquired) break;
        Sleep(20);
    }
    ASSERT_EQ(taken.outcome, FileLock::Outcome::Acquired) << taken.error;
    // Content written through the held lock must still be in the file after release.
    EXPECT_TRUE(taken.lock->replaceContent("4242"));
    taken.lock->release();
    EXPECT_EQ(slurp(lock), "4242");
}

TEST(Win32Process, DetachedLaunchPassesArgumentsIntact) {
    const std::string out = joinPath(scratchDir("launch"), "args.txt");
    // Covers a space, backslashes, an embedded quote and an empty argument. The helper writes each
    // argument followed by a newline, so the empty one becomes the blank line at the end of the
    // expected text.
    launchDetached(helperPath(), {"write", out, "a b", "--image-path=C:\\Shots\\x y.png", "quote\"d", ""});
    ASSERT_TRUE(waitFor(out));
    // The file exists as soon as the helper opens it, before its lines are written, so the test
    // gives it time to finish.
    Sleep(200);
    EXPECT_EQ(slurp(out), "a b\n--image-path=C:\\Shots\\x y.png\nquote\"d\n\n");
    EXPECT_THROW(launchDetached("C:\\nowhere\\missing.exe", {}), PlatformError);
    EXPECT_EQ(siblingExecutable("win32_helper"), helperPath());
    // A process is named by its id and start time for as long as it runs.
    EXPECT_TRUE(processStartTime(processId()));
    // A running process's start time must come back identical on every call, and pid 0 gives none.
    EXPECT_EQ(processStartTime(processId()), processStartTime(processId()));
    EXPECT_FALSE(processStartTime(0));
    EXPECT_EQ(processId(), static_cast<long>(GetCurrentProcessId()));
    EXPECT_NE(executablePath().find("win32_platform_tests.exe"), std::string::npos);
}

// In our place: the helper's exit code comes back once it has ended, its arguments intact
// (any language's letters included), and what it prints goes where ours goes.
TEST(Win32Process, RunInsteadWaitsForTheProgramAndGivesItsExitCode) {
    const std::string folder = scratchDir("instead");
    const std::string out = joinPath(folder, "args.txt");
    EXPECT_EQ(runInstead(helperPath(), {"args", out, "a b", "quote\"d", "", "Facturaci\xC3\xB3n \xE6\x97\xA5\xE6\x9C\xAC"}), 0);
    EXPECT_EQ(slurp(out), "a b\nquote\"d\n\nFacturaci\xC3\xB3n \xE6\x97\xA5\xE6\x9C\xAC\n");
    EXPECT_EQ(runInstead(helperPath(), {"exit", "7"}), 7);
    // A crash or a missing library ends with a system status, not a code of the program's.
    EXPECT_THROW(runInstead(helperPath(), {"exit", "0xC0000135"}), PlatformError);
    EXPECT_THROW(runInstead("C:\\nowhere\\missing.exe", {}), PlatformError);

    const std::string printed = joinPath(folder, "stdout.txt");
    // The handle is inheritable and set as standard output only around runInstead, so the child
    // prints into the file. It is restored before the handle is closed.
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    HANDLE file = CreateFileA(printed.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE ours = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, file);
    const int code = runInstead(helperPath(), {"print", "hola"});
    SetStdHandle(STD_OUTPUT_HANDLE, ours);
    CloseHandle(file);
    EXPECT_EQ(code, 0);
    // The helper's printf writes in the C runtime's text mode, which turns "\n" into "\r\n".
    EXPECT_EQ(slurp(printed), "hola\r\n");
}

TEST(Win32Secret, CreatedOnceThenRead) {
    const std::string path = joinPath(scratchDir("secret"), "channel.key");
    const std::string first = readOrCreateSecret(path);
    // The secret is 32 bytes, and the second call reads back the same bytes instead of making new
    // ones.
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(readOrCreateSecret(path), first);
    EXPECT_NE(secureRandomBytes(32), secureRandomBytes(32));
}

TEST(Win32Displays, ThePrimaryDisplayComesFirst) {
    const auto displays = enumerateDisplays();
    ASSERT_FALSE(displays.empty());
    EXPECT_TRUE(displays.front().primary);
    EXPECT_GT(displays.front().bounds.width, 0);
    EXPECT_GT(displays.front().bounds.height, 0);
    // The work area is the display minus space the shell reserves, so it can never be wider than
    // the bounds.
    EXPECT_LE(displays.front().workArea.width, displays.front().bounds.width);
    EXPECT_TRUE(graphicalSessionAvailable(nullptr));
}

}  // namespace
}  // namespace zentrova::platform

namespace zentrova::platform {
namespace {

TEST(Win32AtomicWrite, ReplacesWholeFilesAndNeverClobbersWithoutReplace) {
    const std::string path = joinPath(scratchDir("atomic"), "shot.png");
    EXPECT_EQ(writeFileAtomically(path, "first", false), WriteOutcome::Written);
    EXPECT_EQ(writeFileAtomically(path, "second", false), WriteOutcome::AlreadyExists);
    EXPECT_EQ(slurp(path), "first");
    // With replace set, the existing file is overwritten.
    EXPECT_EQ(writeFileAtomically(path, "third", true), WriteOutcome::Written);
    EXPECT_EQ(slurp(path), "third");
    EXPECT_TRUE(pathsAreCaseInsensitive());

    const std::string dir = path.substr(0, path.find_last_of('\\'));
    // A folder whose name looks like an image checks that listPlainFiles skips directories.
    createDirectories(joinPath(dir, "folder.png"));
    const auto listed = listPlainFiles(dir);
    ASSERT_EQ(listed.size(), 1u);  // no temporary leftovers, no folders
    EXPECT_EQ(listed[0].name, "shot.png");
    // The modification time is in nanoseconds, so the threshold is a count of seconds times 10^9.
    EXPECT_GT(listed[0].modifiedNs, 1600000000LL * 1000000000LL);
}

TEST(Win32DirectoryWatcher, ARenameInsideTheFolderIsOneMoveWithBothNames) {
    const std::string dir = scratchDir("watch");
    createDirectories(joinPath(dir, "Alpha"));
    std::mutex mutex;
    std::vector<DirectoryEvent> events;
    // The callback may run while the loop below reads events, so both sides lock the mutex.
    auto watcher = DirectoryWatcher::start(dir, [&](std::vector<DirectoryEvent> batch) {
        std::lock_guard lock(mutex);
        events.insert(events.end(), batch.begin(), batch.end());
    });
    // This gives the watcher time to start before the rename, so the rename is not missed.
    Sleep(100);
    ASSERT_TRUE(MoveFileA(joinPath(dir, "Alpha").c_str(), joinPath(dir, "Beta").c_str()));
    writeFileAtomically(joinPath(dir, "note.txt"), "x", false);
    bool moved = false;
    // Polls up to 200 times at 20 ms for a single Moved event that carries both the old and the
    // new name.
    for (int i = 0; i < 200 && !moved; ++i) {
        Sleep(20);
        std::lock_guard lock(mutex);
        for (const auto& e : events) {
            if (e.kind == DirectoryEvent::Kind::Moved && e.path == joinPath(dir, "Alpha")) {
                moved = true;
                EXPECT_EQ(e.destination, joinPath(dir, "Beta"));
                EXPECT_TRUE(e.isDirectory);
            }
        }
    }
    EXPECT_TRUE(moved);
    // Stops the watcher before the failure check, so its callback no longer adds to events.
    watcher.reset();
    EXPECT_THROW(DirectoryWatcher::start("C:\\nowhere\\at\\all", [](auto) {}), PlatformError);
}

}  // namespace
}  // namespace zentrova::platform

namespace zentrova::platform {
namespace {

// A plain Win32 window painted in one colour, to have known pixels on the screen.
class ColourWindow {
public:
    ColourWindow(int x, int y, int w, int h, COLORREF colour) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        // The class background brush paints the whole client area in the one colour.
        wc.hbrBackground = CreateSolidBrush(colour);
        wc.lpszClassName = L"ZentrovaColourWindow";
        RegisterClassW(&wc);
        _window = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"colour", WS_POPUP | WS_VISIBLE, x, y, w, h,
                                  nullptr, nullptr, wc.hInstance, nullptr);
        UpdateWindow(_window);
        // Dispatches messages for 400 ms so the window is painted before any grab.
        pump(400);
    }
    ~ColourWindow() { DestroyWindow(_window); }
    static void pump(int ms) {
        for (int waited = 0; waited < ms; waited += 10) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(10);
        }
    }

private:
    HWND _window = nullptr;
};

TEST(Win32ScreenGrab, TheGrabShowsWhatIsOnTheScreen) {
    ColourWindow window(40, 30, 120, 80, RGB(200, 30, 60));
    auto grabber = ScreenGrabber::create();
    const GrabbedFrame frame = grabber->grab();
    EXPECT_EQ(frame.width, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(frame.height, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    EXPECT_EQ(frame.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
    // Screen point (100, 70) lies inside the window, which spans x 40 to 160 and y 30 to 110. Its
    // byte offset is (70 - top) rows of stride, plus (100 - left) pixels of 4 bytes each, stored
    // blue, green, red, so index 2 is red.
    const std::uint8_t* inside = frame.pixels + static_cast<size_t>(70 - frame.top) * frame.stride + (100 - frame.left) * 4;
    EXPECT_EQ(inside[2], 200);  // red
    EXPECT_EQ(inside[1], 30);
    EXPECT_EQ(inside[0], 60);
    // A second grab reuses the buffer and still sees the window.
    const GrabbedFrame again = grabber->grab();
    // The same pixels pointer shows the grabber kept its buffer between grabs.
    EXPECT_EQ(again.pixels, frame.pixels);
}

std::string tinyDib() {
    std::string dib(40 + 4, '\0');
    dib[0] = 40;
    dib[4] = 1;   // width
    dib[8] = 1;   // height
    dib[12] = 1;  // planes
    dib[14] = 32;
    dib[40] = 1;
    dib[41] = 2;
    dib[42] = 3;
    dib[43] = static_cast<char>(0xFF);
    return dib;
}

TEST(Win32Clipboard, ADibSetByOneProcessIsReadByAnother) {
    const std::string out = joinPath(scratchDir("clip"), "dib.bin");
    // The image is passed as a function that makes the bytes. The helper, a separate process,
    // reads CF_DIB and writes its raw bytes to a file.
    setClipboardImage([] { return tinyDib(); }, "");
    launchDetached(helperPath(), {"readclip", out});
    ASSERT_TRUE(waitFor(out));
    // The file appears before its bytes are written, so the test waits before comparing.
    Sleep(200);
    EXPECT_EQ(slurp(out), tinyDib());
}

TEST(Win32Clipboard, AClipboardHeldByAnotherProgramFailsAfterFiveTries) {
    const std::string marker = joinPath(scratchDir("hold"), "held");
    launchDetached(helperPath(), {"holdclip", marker});
    // Waiting for the marker means the helper already holds the clipboard, which it keeps for 3 s,
    // longer than setClipboardImage keeps trying.
    ASSERT_TRUE(waitFor(marker));
    try {
        setClipboardImage([] { return tinyDib(); }, "");
        FAIL() << "the clipboard was held";
    } catch (const PlatformError& e) {
        EXPECT_STREQ(e.what(), "No se pudo abrir el portapapeles de Windows");
    }
}

}  // namespace
}  // namespace zentrova::platform

namespace zentrova::platform {
namespace {

TEST(Win32WindowVisibility, ShownOnlyBetweenShowingAndHidingOrDestroying) {
    // Created without WS_VISIBLE, so the window starts hidden. SW_SHOWNOACTIVATE shows it without
    // taking focus.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"probe", WS_POPUP, 10, 10, 40, 40, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    const auto id = reinterpret_cast<std::uintptr_t>(window);
    EXPECT_FALSE(windowShownOnScreen(id));
    ShowWindow(window, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(windowShownOnScreen(id));
    ShowWindow(window, SW_HIDE);
    EXPECT_FALSE(windowShownOnScreen(id));
    DestroyWindow(window);
    // After DestroyWindow the id no longer names a window and must read as not shown, like the
    // null id 0.
    EXPECT_FALSE(windowShownOnScreen(id));
    EXPECT_FALSE(windowShownOnScreen(0));
}

}  // namespace
}  // namespace zentrova::platform
