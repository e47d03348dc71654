#pragma once

#include <cstdint>

namespace zentrova::platform {

// Whether the window system still shows a window: a toolkit's "hidden" only says that the
// request went out, and a grab taken before the window is really gone would show it.
// `window` is the native handle (an X window id, an HWND). A window that no longer exists
// counts as not shown.
bool windowShownOnScreen(std::uintptr_t window);

}  // namespace zentrova::platform
