#include "platform/GlobalMouse.h"

#include <windows.h>

namespace zentrova::platform {
namespace {

class Win32GlobalMouse final : public GlobalMouse {
public:
    MouseButtonReading read(MouseButton button) override {
        // GetAsyncKeyState reports the physical buttons: with swapped buttons the logical left
        // one is VK_RBUTTON.
        const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
        const bool left = (button == MouseButton::left) != swapped;
        const SHORT state = GetAsyncKeyState(left ? VK_LBUTTON : VK_RBUTTON);
        MouseButtonReading reading;
        reading.down = (state & 0x8000) != 0;
        reading.pressesSinceLastRead = (state & 0x0001) != 0 ? 1 : 0;
        return reading;
    }
};

}  // namespace

std::unique_ptr<GlobalMouse> createGlobalMouse() { return std::make_unique<Win32GlobalMouse>(); }

}  // namespace zentrova::platform
