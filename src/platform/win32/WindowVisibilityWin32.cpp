/*
 * Reports whether a window handle, passed as an integer, names a live visible window.
 */
#include "platform/WindowVisibility.h"

#include <windows.h>

namespace zentrova::platform {

bool windowShownOnScreen(std::uintptr_t window) {
    const auto hwnd = reinterpret_cast<HWND>(window);
    // A null handle is refused before any Win32 call.
    return hwnd != nullptr && IsWindow(hwnd) && IsWindowVisible(hwnd);
}

}  // namespace zentrova::platform
