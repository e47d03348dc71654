// Xlib lives in this file only: its macros (Bool, Status, None) break Qt headers.
#include "platform/PlatformError.h"
#include "platform/LargeBuffer.h"
#include "platform/ScreenGrabber.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace zentrova::platform {
namespace {

// XShm failures arrive asynchronously as X errors; the handler notes them so the grab
// can fall back to XGetImage instead of the default handler ending the process.
std::atomic<bool> gXError{false};
// Only raises the flag and returns, so the process keeps running; the caller reads gXError after
// XSync, once the server has answered the request.
int noteXError(Display*, XErrorEvent*) {
    gXError = true;
    return 0;
}

// Opens its X connection on first use and keeps one shared-memory image matched to the last size
// asked for, plus a plain XGetImage image when shared memory fails; the pixels a grab hands out
// belong to the grabber and stay valid until the next grab or its destruction.
class X11ScreenGrabber final : public ScreenGrabber {
public:
    // A null display becomes an empty name, which connect turns back into nullptr so that Xlib
    // picks the display itself.
    explicit X11ScreenGrabber(const char* display) : _displayName(display ? display : "") {}

    ~X11ScreenGrabber() override {
        // Shared memory goes first: XShmDetach still needs the open connection closed below.
        releaseShm();
        if (_fallback) XDestroyImage(_fallback);
        if (_display) XCloseDisplay(_display);
    }

    // Connects if needed; the root window's attributes give the whole virtual desktop, so left and
    // top are the root's own position.
    GrabbedFrame geometry() override {
        connect();
        XWindowAttributes root{};
        if (!XGetWindowAttributes(_display, _root, &root) || root.width < 1 || root.height < 1) {
            throw PlatformError("No se pudo obtener tamano del escritorio virtual");
        }
        GrabbedFrame frame;
        frame.left = root.x;
        frame.top = root.y;
        frame.width = root.width;
        frame.height = root.height;
        return frame;
    }

    GrabbedFrame grab() override {
        // The frame's pixels point into _shmImage or _fallback, and the cursor is drawn with area
        // origin (0, 0) because the whole root was read.
        GrabbedFrame frame = geometry();
        XImage* image = grabRoot(frame.width, frame.height);
        drawCursor(reinterpret_cast<std::uint8_t*>(image->data), image->width, image->height, image->bytes_per_line,
                   0, 0);
        frame.stride = image->bytes_per_line;
        frame.pixels = reinterpret_cast<const std::uint8_t*>(image->data);
        return frame;
    }

    void grabStrips(int x, int y, int width, int height, const StripSink& sink) override {
        connect();
        // About 2 MB a strip: few round trips, and few pages to fault in.
        const int stripRows = std::max(1, std::min(height, (2 << 20) / (width * 4)));
        if (!_hasShm || !ensureShm(width, stripRows)) {
            // Without shared memory the base class's strip grab is used instead.
            ScreenGrabber::grabStrips(x, y, width, height, sink);
            return;
        }
        for (int done = 0; done < height; done += stripRows) {
            const int rows = std::min(stripRows, height - done);
            _shmImage->height = rows;  // the request asks for the image's size: the last strip is shorter
            // The error handler is global to the process, so the swap, request and sync stay under
            // one lock per strip.
            std::lock_guard lock(errorHandlerMutex());
            gXError = false;
            auto previous = XSetErrorHandler(noteXError);
            const bool ok = XShmGetImage(_display, _root, _shmImage, x, y + done, AllPlanes);
            XSync(_display, False);
            XSetErrorHandler(previous);
            // Restored so that ensureShm on the next call sees the cached size and reuses the
            // segment.
            _shmImage->height = stripRows;
            if (!ok || gXError) throw PlatformError("BitBlt fallo al capturar pantalla");
            auto* pixels = reinterpret_cast<std::uint8_t*>(_shmImage->data);
            // The strip's own desktop origin is passed, so the pointer lands on the right rows of
            // this strip.
            drawCursor(pixels, width, rows, _shmImage->bytes_per_line, x, y + done);
            sink(pixels, rows, _shmImage->bytes_per_line);
        }
    }

private:
    // Safe to call repeatedly: once a display is open nothing is redone, and the extension checks
    // are made once per connection.
    void connect() {
        if (_display) return;
        const char* name = _displayName.empty() ? nullptr : _displayName.c_str();
        _display = XOpenDisplay(name);
        if (!_display) {
            // XDisplayName gives what Xlib tried: the name given, else DISPLAY's value.
            const std::string tried = XDisplayName(name);
            throw PlatformError("No se pudo conectar con la pantalla X \"" + tried +
                                "\" (el servidor no existe, no responde o no admite esta conexión)");
        }
        _root = DefaultRootWindow(_display);
        int event = 0, error = 0;
        // XFixes is needed only for the cursor image; without it frames carry no cursor.
        _hasFixes = XFixesQueryExtension(_display, &event, &error);
        _hasShm = XShmQueryExtension(_display);
    }

    XImage* grabRoot(int width, int height) {
        // Both a false return and an asynchronous error caught by noteXError count as failure.
        if (_hasShm && ensureShm(width, height)) {
            std::lock_guard lock(errorHandlerMutex());
            gXError = false;
            auto previous = XSetErrorHandler(noteXError);
            const bool ok = XShmGetImage(_display, _root, _shmImage, 0, 0, AllPlanes);
            XSync(_display, False);
            XSetErrorHandler(previous);
            if (ok && !gXError) return _shmImage;
            releaseShm();
            _hasShm = false;  // a server that refuses once will refuse again
        }
        // Each fallback grab allocates a new image, so the previous one is freed first.
        if (_fallback) XDestroyImage(_fallback);
        _fallback = XGetImage(_display, _root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
        if (!_fallback) throw PlatformError("BitBlt fallo al capturar pantalla");
        // drawCursor and the callers assume 4 bytes per pixel, so other formats are rejected.
        if (_fallback->bits_per_pixel != 32) throw PlatformError("GetDIBits fallo al leer pixeles");
        return _fallback;
    }

    bool ensureShm(int width, int height) {
        // Reuse only on an exact size match; any other size rebuilds the segment.
        if (_shmImage && _shmImage->width == width && _shmImage->height == height) return true;
        releaseShm();
        const int screen = DefaultScreen(_display);
        // No data buffer is given: the image's data is pointed at the attached segment further
        // down.
        _shmImage = XShmCreateImage(_display, DefaultVisual(_display, screen), DefaultDepth(_display, screen), ZPixmap,
                                    nullptr, &_shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!_shmImage || _shmImage->bits_per_pixel != 32) {
            releaseShm();
            return false;
        }
        // The segment holds exactly the rows asked for, each bytes_per_line long.
        _shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(_shmImage->bytes_per_line) * height, IPC_CREAT | 0600);
        if (_shm.shmid < 0) {
            releaseShm();
            return false;
        }
        void* const address = shmat(_shm.shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            // Out of address space or over the system's limits: the plain request still works.
            shmctl(_shm.shmid, IPC_RMID, nullptr);
            releaseShm();
            return false;
        }
        // The server's segment info and the image share one mapping, so what the server writes is
        // what the image reads.
        _shm.shmaddr = _shmImage->data = static_cast<char*>(address);
        _shm.readOnly = False;
        std::lock_guard lock(errorHandlerMutex());
        gXError = false;
        auto previous = XSetErrorHandler(noteXError);
        const bool attached = XShmAttach(_display, &_shm);
        XSync(_display, False);
        XSetErrorHandler(previous);
        // Marked for removal now: the segment goes away with the last detach, even on a crash.
        shmctl(_shm.shmid, IPC_RMID, nullptr);
        prefault(_shm.shmaddr, static_cast<size_t>(_shmImage->bytes_per_line) * height);
        // Recorded so that releaseShm detaches from the server only when the server really
        // attached.
        _attached = attached && !gXError;
        if (!_attached) {
            releaseShm();
            return false;
        }
        return true;
    }

    void releaseShm() {
        // Nothing was set up, so there is nothing to undo.
        if (!_shmImage) return;
        if (_attached) XShmDetach(_display, &_shm);
        if (_shm.shmaddr && _shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(_shm.shmaddr);
        // XDestroyImage frees the image's data, so the shared mapping is unhooked first and freed
        // only by shmdt above.
        _shmImage->data = nullptr;
        XDestroyImage(_shmImage);
        _shmImage = nullptr;
        _attached = false;
        _shm = {};
    }

    // The cursor image goes with its top-left corner at the pointer position, as the
    // Windows grab places it; its pixels are premultiplied ARGB. The pixels given cover
    // the desktop area whose top-left corner is (areaX, areaY).
    void drawCursor(std::uint8_t* pixels, int width, int height, int stride, int areaX, int areaY) {
        // Without XFixes the frame is left as grabbed.
        if (!_hasFixes) return;
        XFixesCursorImage* cursor = XFixesGetCursorImage(_display);
        if (!cursor) return;
        // Cursor coordinates are on the desktop; with the pointer at (500, 300) and a strip
        // starting at row 273, originY is 27.
        const int originX = cursor->x - areaX;
        const int originY = cursor->y - areaY;
        for (int cy = 0; cy < cursor->height; ++cy) {
            const int y = originY + cy;
            if (y < 0 || y >= height) continue;
            auto* row = pixels + static_cast<size_t>(y) * stride;
            for (int cx = 0; cx < cursor->width; ++cx) {
                const int x = originX + cx;
                if (x < 0 || x >= width) continue;
                // unsigned long is 8 bytes on x86_64 and its upper half is garbage.
                const auto argb = static_cast<std::uint32_t>(cursor->pixels[cy * cursor->width + cx]);
                const std::uint32_t alpha = argb >> 24;
                // Fully transparent cursor pixels leave the frame untouched.
                if (alpha == 0) continue;
                std::uint8_t* px = row + static_cast<size_t>(x) * 4;
                const std::uint32_t inverse = 255 - alpha;
                // Premultiplied blend, per channel out = cursor + frame × (255 − alpha) / 255
                // rounded; alpha 128, cursor 128, frame 200 gives 128 + 25527 / 255 = 128 + 100 =
                // 228. Byte 0 takes the lowest byte of the cursor pixel.
                px[0] = static_cast<std::uint8_t>((argb & 0xFF) + (px[0] * inverse + 127) / 255);
                px[1] = static_cast<std::uint8_t>(((argb >> 8) & 0xFF) + (px[1] * inverse + 127) / 255);
                px[2] = static_cast<std::uint8_t>(((argb >> 16) & 0xFF) + (px[2] * inverse + 127) / 255);
            }
        }
        XFree(cursor);
    }

    // One mutex for all grabbers, since every one of them swaps the same process-wide error
    // handler.
    static std::mutex& errorHandlerMutex() {
        static std::mutex mutex;
        return mutex;
    }

    std::string _displayName;
    Display* _display = nullptr;
    Window _root = 0;
    bool _hasShm = false;
    bool _hasFixes = false;
    // Set only after a successful, error-free XShmAttach; releaseShm reads it.
    bool _attached = false;
    XShmSegmentInfo _shm{};
    XImage* _shmImage = nullptr;
    // Owned by the grabber and replaced on each fallback grab.
    XImage* _fallback = nullptr;
};

}  // namespace

// The display name may be null, which means Xlib's default display.
std::unique_ptr<ScreenGrabber> ScreenGrabber::create(const char* display) {
    return std::make_unique<X11ScreenGrabber>(display);
}

}  // namespace zentrova::platform
