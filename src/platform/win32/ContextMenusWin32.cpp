#include "platform/ContextMenus.h"

#include <windows.h>

namespace zentrova::platform {
namespace {

// EndMenu closes a menu tracked by this process; the application under the pointer is reached
// through WM_CANCELMODE, which makes its window leave any modal state, its menu included.
class Win32ContextMenus final : public ContextMenus {
public:
    void noteOpenMenus() override {}

    void dismissOpenedSinceNote() override {
        EndMenu();
        if (HWND foreground = GetForegroundWindow()) PostMessageW(foreground, WM_CANCELMODE, 0, 0);
    }
};

}  // namespace

std::unique_ptr<ContextMenus> createContextMenus() { return std::make_unique<Win32ContextMenus>(); }

}  // namespace zentrova::platform
