#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zentrova::test {

// Direct access to an X display for tests: paints the root window (what a grab sees where
// no window covers it), moves the pointer and reads the cursor image. Kept free of Qt
// headers, which Xlib's macros would break.
class X11Desktop {
public:
    explicit X11Desktop(const std::string& display);
    ~X11Desktop();
    bool ok() const { return _display != nullptr; }

    // Fills the root window with `pixels` (0xAARRGGBB rows, `width` x `height`) at (x, y).
    void paint(int x, int y, int width, int height, const std::vector<std::uint32_t>& pixels);
    // Makes the pixels part of the root window's background, so that they are drawn again
    // wherever a window that covered them goes away (what a desktop's wallpaper does).
    void setBackground(int x, int y, int width, int height, const std::vector<std::uint32_t>& pixels);
    void warpPointer(int x, int y);
    // Presses or releases a mouse button (1 left, 3 right) as the mouse itself would: every
    // client sees it, at the moment of the call, with no process start in between.
    void setButton(int button, bool down);
    // Where a window's inside (below any frame the window manager adds) lies on the screen.
    struct Origin {
        int x = 0, y = 0;
        bool ok = false;
    };
    Origin windowOrigin(unsigned long window);
    // Makes the root window's cursor invisible, so a grab shows the painted pixels only.
    void hideCursor();

    struct Cursor {
        int x = 0, y = 0, xhot = 0, yhot = 0, width = 0, height = 0;
        std::vector<std::uint32_t> argb;  // premultiplied
    };
    Cursor cursor();

    // Pastes the clipboard as `target` (e.g. "image/png") the way a running program does:
    // asks its owner, waits for the answer and reads the whole property. Empty when the
    // owner does not answer within `timeoutMs` or offers no such form.
    std::string paste(const std::string& target, int timeoutMs = 5000);

private:
    void* _display = nullptr;
    void* _window = nullptr;
};

}  // namespace zentrova::test
