#pragma once

#include <string>
#include <vector>

namespace zentrova::platform {

struct DisplayRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const DisplayRect&) const = default;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

struct DisplayInfo {
    std::string name;
    DisplayRect bounds;    // in virtual-desktop coordinates
    DisplayRect workArea;  // bounds less task bars and docks
    double scale = 1.0;
    bool primary = false;
    bool operator==(const DisplayInfo&) const = default;
};

// All displays, the primary one first. Empty when no display can be reached.
std::vector<DisplayInfo> enumerateDisplays();

// Whether a graphical session is reachable, checked before the toolkit starts so that
// a headless start fails with one clear line instead of an abort deep in the toolkit.
bool graphicalSessionAvailable(std::string* why);

}  // namespace zentrova::platform
