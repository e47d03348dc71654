#pragma once

#include <cstdint>

namespace zentrova::platform {

// Makes a window take the pointer over the whole of its area again, at any size it is given
// later. When a window stops letting the pointer pass through it, the toolkit may limit its
// input to the size the window has at that moment (an input shape on X11); a window later
// stretched over the desktop would then take the pointer only in that corner. `window` is the
// native handle; nothing happens where the window system needs no such step.
void takePointerEverywhere(std::uintptr_t window);

}  // namespace zentrova::platform
