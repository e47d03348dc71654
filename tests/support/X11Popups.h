#pragma once

#include <string>
#include <vector>

namespace zentrova::test {

// The viewable override-redirect top-level windows of a display (menus, tooltips, popups).
std::vector<unsigned long> viewablePopups(const std::string& display);

// An override-redirect window shown for as long as this object lives. Without the keyboard it
// is a tooltip or a notification as far as the display can tell; holding the keyboard grab it
// behaves like an open menu, and counts the keys it is sent.
class ScratchPopup {
public:
    ScratchPopup(const std::string& display, int x, int y, bool holdsKeyboard = false);
    ~ScratchPopup();
    ScratchPopup(const ScratchPopup&) = delete;
    ScratchPopup& operator=(const ScratchPopup&) = delete;
    unsigned long window() const { return _window; }
    bool holdsKeyboard() const { return _holdsKeyboard; }
    // Key presses that reached the popup so far.
    int keyPresses();

private:
    void* _display = nullptr;
    unsigned long _window = 0;
    bool _holdsKeyboard = false;
    int _keyPresses = 0;
};

}  // namespace zentrova::test
