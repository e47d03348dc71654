#pragma once

#include <memory>

namespace zentrova::platform {

enum class MouseButton { left, right };

struct MouseButtonReading {
    bool down = false;             // held at this moment
    int pressesSinceLastRead = 0;  // presses of this button since this button was last read (Windows: 0 or 1)
};

// The mouse buttons as the whole desktop sees them, whatever application lies under the pointer. Watching never grabs
// the pointer: the application under it gets its clicks as usual.
class GlobalMouse {
public:
    virtual ~GlobalMouse() = default;
    virtual MouseButtonReading read(MouseButton button) = 0;
};

// Never null. Where the buttons cannot be watched (no display), a mouse whose buttons are always up.
std::unique_ptr<GlobalMouse> createGlobalMouse();

}  // namespace zentrova::platform
