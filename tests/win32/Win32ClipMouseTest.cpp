// The desktop's mouse buttons and the closing of a context menu, with clicks and menus made in
// Wine windows.
#include "platform/ContextMenus.h"
#include "platform/GlobalMouse.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

namespace zentrova::platform {
namespace {

bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) return true;
        Sleep(10);
    }
    return false;
}

// The last window of ours told to leave its modal state.
std::atomic<HWND> gCancelled{nullptr};

LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CANCELMODE) gCancelled = window;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A shown Wine window under the pointer: the buttons are seen while the pointer is over one.
class TargetWindow {
public:
    TargetWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = recordingProcedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"ZentrovaClickTarget";
        RegisterClassW(&wc);
        _window = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"click-target", WS_POPUP | WS_VISIBLE, 60, 60, 200,
                                  150, nullptr, nullptr, wc.hInstance, nullptr);
        SetForegroundWindow(_window);
        UpdateWindow(_window);
        SetCursorPos(160, 135);
        pumpUntil([] { return false; }, 100);
    }
    ~TargetWindow() { DestroyWindow(_window); }
    HWND handle() const { return _window; }

private:
    HWND _window = nullptr;
};

void sendButton(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(INPUT));
}

TEST(Win32GlobalMouse, AClickBetweenReadsIsAPressWithTheButtonUp) {
    TargetWindow target;
    auto mouse = createGlobalMouse();
    mouse->read(MouseButton::left);
    mouse->read(MouseButton::right);
    struct Case {
        DWORD down, up;
        MouseButton button, other;
    };
    for (const Case& c : {Case{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MouseButton::left, MouseButton::right},
                          Case{MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, MouseButton::right, MouseButton::left}}) {
        SCOPED_TRACE(c.button == MouseButton::left ? "left" : "right");
        sendButton(c.down);
        sendButton(c.up);
        pumpUntil([] { return false; }, 50);
        const auto clicked = mouse->read(c.button);
        EXPECT_EQ(clicked.pressesSinceLastRead, 1);
        EXPECT_FALSE(clicked.down);
        EXPECT_EQ(mouse->read(c.button).pressesSinceLastRead, 0);
        EXPECT_EQ(mouse->read(c.other).pressesSinceLastRead, 0);
        pumpUntil([] { return false; }, 50);
    }
}

TEST(Win32GlobalMouse, AHeldButtonReadsDownUntilItIsReleased) {
    TargetWindow target;
    auto mouse = createGlobalMouse();
    mouse->read(MouseButton::left);
    sendButton(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(pumpUntil([&] { return mouse->read(MouseButton::left).down; }));
    EXPECT_TRUE(mouse->read(MouseButton::left).down);
    EXPECT_FALSE(mouse->read(MouseButton::right).down);
    sendButton(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(pumpUntil([&] { return !mouse->read(MouseButton::left).down; }));
}

// A popup menu tracked on another thread closes, and the foreground window (the menu's owner,
// under Wine) is told to leave its modal state.
TEST(Win32ContextMenus, DismissingClosesAnOpenPopupMenuAndCancelsTheForegroundWindowsMode) {
    // Wine shows no popup menu without an X display to show it on.
    if (GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) == 0) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
    TargetWindow target;
    std::atomic<bool> returned{false};
    std::atomic<HWND> owner{nullptr};
    std::thread menuThread([&] {
        owner = CreateWindowExW(0, L"ZentrovaClickTarget", L"owner", WS_POPUP | WS_VISIBLE, 300, 300, 40, 40, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, 1, L"Primera");
        AppendMenuW(menu, MF_STRING, 2, L"Segunda");
        TrackPopupMenu(menu, TPM_RIGHTBUTTON, 320, 320, 0, owner, nullptr);
        returned = true;
        // Takes what was posted to the owner before it goes.
        pumpUntil([] { return gCancelled.load() != nullptr; }, 1000);
        DestroyMenu(menu);
        DestroyWindow(owner);
    });
    const auto menuShown = [] {
        HWND menuWindow = FindWindowW(L"#32768", nullptr);
        return menuWindow && IsWindowVisible(menuWindow);
    };
    const bool opened = pumpUntil(menuShown);
    // The window manager of the display has its say in what comes to the front: asked until
    // one of ours is there, so that what is posted to the foreground window can be seen.
    const auto oursInFront = [&] {
        const HWND front = GetForegroundWindow();
        if (front == target.handle() || front == owner) return true;
        SetForegroundWindow(target.handle());
        return false;
    };
    pumpUntil(oursInFront, 2000);
    const bool stillOpen = menuShown() && !returned;
    const HWND foreground = GetForegroundWindow();
    gCancelled = nullptr;
    auto menus = createContextMenus();
    menus->noteOpenMenus();
    menus->dismissOpenedSinceNote();
    const bool closed = pumpUntil([&] { return returned.load(); });
    // Closing the menu may itself bring its owner to the front before the cancel is posted:
    // the cancel goes to whichever of the two is in front then.
    const bool cancelled = pumpUntil(
        [&] {
            const HWND got = gCancelled.load();
            return got != nullptr && (got == target.handle() || got == owner);
        },
        1000);
    if (!returned) {
        // Never leave the thread tracking the menu behind.
        HWND menuWindow = FindWindowW(L"#32768", nullptr);
        if (menuWindow) PostMessageW(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    menuThread.join();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(stillOpen);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(menuShown());
    ASSERT_TRUE(foreground == target.handle() || foreground == owner);
    EXPECT_TRUE(cancelled);
}

}  // namespace
}  // namespace zentrova::platform
