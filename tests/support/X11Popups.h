#pragma once

#include <string>
#include <vector>

namespace zentrova::test {

// The viewable override-redirect top-level windows of a display (menus, tooltips, popups).
std::vector<unsigned long> viewablePopups(const std::string& display);

// An override-redirect window that grabs nothing, shown for as long as this object lives:
// a tooltip or a notification as far as the display can tell.
class ScratchPopup {
public:
    ScratchPopup(const std::string& display, int x, int y);
    ~ScratchPopup();
    ScratchPopup(const ScratchPopup&) = delete;
    ScratchPopup& operator=(const ScratchPopup&) = delete;
    unsigned long window() const { return _window; }

private:
    void* _display = nullptr;
    unsigned long _window = 0;
};

}  // namespace zentrova::test
