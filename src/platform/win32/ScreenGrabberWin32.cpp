/*
 * Captures the whole virtual desktop with GDI into a reused 32-bit top-down buffer and reports
 * where it lies. grab copies the screen into a compatible memory bitmap, overlays the cursor, then
 * reads the pixels back, while geometry reports the same rectangle without capturing. The returned
 * frame points into the grabber's own buffer, so its pixels hold only until the next grab or the
 * grabber's destruction.
 */
#include "platform/PlatformError.h"
#include "platform/ScreenGrabber.h"

#include <windows.h>

#include <vector>

namespace zentrova::platform {
namespace {

// The GDI sequence: the virtual desktop blitted (layered windows included) into a
// memory bitmap, the cursor drawn on it, and the pixels read back top-down as 32 bits.
class GdiScreenGrabber final : public ScreenGrabber {
public:
    GrabbedFrame geometry() override {
        GrabbedFrame frame;
        // Left and top can be negative when a display sits left of or above the primary one.
        frame.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
        frame.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        frame.width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        frame.height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        if (frame.width < 1 || frame.height < 1) throw PlatformError("No se pudo obtener tamano del escritorio virtual");
        return frame;
    }

    GrabbedFrame grab() override {
        // The metrics are read again on every grab, so a display change between calls is picked
        // up.
        const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
        const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
        const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        if (width < 1 || height < 1) throw PlatformError("No se pudo obtener tamano del escritorio virtual");

        HDC screen = GetDC(nullptr);
        if (!screen) throw PlatformError("No se pudo obtener DC de pantalla");
        HDC memory = CreateCompatibleDC(screen);
        if (!memory) {
            ReleaseDC(nullptr, screen);
            throw PlatformError("No se pudo crear DC compatible");
        }
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        if (!bitmap) {
            DeleteDC(memory);
            ReleaseDC(nullptr, screen);
            throw PlatformError("No se pudo crear bitmap compatible");
        }
        // The memory DC's original object must be selected back before the bitmap can be deleted;
        // release does that, then frees the rest in reverse order of creation.
        HGDIOBJ previous = SelectObject(memory, bitmap);
        auto release = [&] {
            SelectObject(memory, previous);
            DeleteObject(bitmap);
            DeleteDC(memory);
            ReleaseDC(nullptr, screen);
        };
        // The source is offset by x and y, so the bitmap's origin is the desktop's top-left
        // corner, whatever its sign.
        if (!BitBlt(memory, 0, 0, width, height, screen, x, y, SRCCOPY | CAPTUREBLT)) {
            release();
            throw PlatformError("BitBlt fallo al capturar pantalla");
        }
        drawCursor(memory, x, y);

        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // rows top to bottom
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Sized in size_t so large desktops do not overflow int: 3840 by 2160 gives 33,177,600
        // bytes.
        _pixels.resize(static_cast<size_t>(width) * height * 4);
        // Converts the bitmap into the layout described by info; it has to run before release
        // deletes the bitmap.
        const int lines = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), _pixels.data(), &info, DIB_RGB_COLORS);
        release();
        if (lines == 0) throw PlatformError("GetDIBits fallo al leer pixeles");

        GrabbedFrame frame;
        frame.left = x;
        frame.top = y;
        frame.width = width;
        frame.height = height;
        // Rows carry no padding, since 32-bit rows are already multiples of four bytes.
        frame.stride = width * 4;
        frame.pixels = _pixels.data();
        return frame;
    }

private:
    // Placed with its top-left corner at the pointer position. A showing cursor over a
    // window of another toolkit can come with no handle: then nothing is drawn.
    static void drawCursor(HDC memory, int x, int y) {
        CURSORINFO cursor{};
        cursor.cbSize = sizeof(cursor);
        // Flags must be exactly CURSOR_SHOWING, so a hidden or suppressed cursor is skipped.
        if (!GetCursorInfo(&cursor) || cursor.flags != CURSOR_SHOWING || !cursor.hCursor) return;
        // Screen coordinates become bitmap coordinates by subtracting the desktop origin: a
        // pointer at 100, 50 with x of -1920 draws at 2020, 50.
        DrawIcon(memory, cursor.ptScreenPos.x - x, cursor.ptScreenPos.y - y, cursor.hCursor);
    }

    std::vector<std::uint8_t> _pixels;  // reused from grab to grab
};

}  // namespace

// The argument is ignored; each call returns a new GDI grabber with its own buffer.
std::unique_ptr<ScreenGrabber> ScreenGrabber::create(const char*) { return std::make_unique<GdiScreenGrabber>(); }

}  // namespace zentrova::platform
