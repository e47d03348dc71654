/*
 * Keeps three process-wide recent-colour lists, each a function-local static made on first use,
 * and updates one by moving a colour to its front and trimming the tail.
 */
#include "features/viewer/presentation/toolbar/ViewerRecentColors.h"

#include <algorithm>

namespace zentrova {

ViewerRecentColors& ViewerRecentColors::annotation() {
    static ViewerRecentColors list;
    return list;
}

ViewerRecentColors& ViewerRecentColors::highlight() {
    static ViewerRecentColors list;
    return list;
}

ViewerRecentColors& ViewerRecentColors::frame() {
    static ViewerRecentColors list;
    return list;
}

void ViewerRecentColors::remember(std::uint32_t argb) {
    std::erase(_colors, argb);
    _colors.insert(_colors.begin(), argb);
    // With eight colours held, remembering a new ninth makes the vector nine long, and the resize
    // drops the oldest at the back.
    if (_colors.size() > kLimit) _colors.resize(kLimit);
}

}  // namespace zentrova
