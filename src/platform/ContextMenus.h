#pragma once

#include <memory>

namespace zentrova::platform {

// Closes a context menu that the right click ending a clip session may have opened in the application under the
// pointer. The session notes the open menus when it starts waiting for a click, and after the ending click asks for
// the ones opened since then to be closed (it calls dismissOpenedSinceNote() three times, 40, 120 and 220 ms apart).
class ContextMenus {
public:
    virtual ~ContextMenus() = default;
    virtual void noteOpenMenus() = 0;
    // Called as soon as the ending click is seen: where the pointer is now is where that click
    // was, and where a menu it opened stands. Nothing to do where the window system knows.
    virtual void noteClickPosition() {}
    virtual void dismissOpenedSinceNote() = 0;
};

std::unique_ptr<ContextMenus> createContextMenus();  // never null

}  // namespace zentrova::platform
