#include "features/floating_button/presentation/ClipPointerTracker.h"

#include <algorithm>

namespace zentrova {

ClipPointerTracker::ClipPointerTracker(platform::GlobalMouse& mouse, OwnWindowTest ownWindowUnderPointer,
                                       PointerPosition pointer)
    : _mouse(mouse), _ownWindowUnderPointer(std::move(ownWindowUnderPointer)), _pointer(std::move(pointer)) {}

ClipPointerTracker::Reading ClipPointerTracker::_read(platform::MouseButton button, bool wasDown) {
    const platform::MouseButtonReading reading = _mouse.read(button);
    // Where the window system only keeps "pressed since the last look", a button found down
    // that was up before is the same press, never a second one.
    int presses = std::max(0, reading.pressesSinceLastRead);
    if (presses == 0 && reading.down && !wasDown) presses = 1;
    return {reading.down, presses};
}

void ClipPointerTracker::poll() {
    const Reading left = _read(platform::MouseButton::left, _leftDown);
    const Reading right = _read(platform::MouseButton::right, _rightDown);
    _leftDown = left.down;
    _rightDown = right.down;
    if (left.presses == 0 && right.presses == 0) return;
    // A look comes within a few milliseconds of the press, so the pointer is still where the
    // button went down.
    if (_ownWindowUnderPointer && _ownWindowUnderPointer()) return;
    _pendingLeft += left.presses;
    _pendingRight += right.presses;
    if (left.presses > 0) {
        const Press press{_pointer ? _pointer() : QPointF(), QDateTime::currentDateTime()};
        for (int i = 0; i < left.presses; ++i) _leftPresses.push_back(press);
    }
}

void ClipPointerTracker::discardPending() {
    _pendingLeft = 0;
    _pendingRight = 0;
    _leftPresses.clear();
}

std::optional<ClipPointerTracker::Press> ClipPointerTracker::takeLeftPress() {
    _pendingLeft = std::max(0, _pendingLeft - 1);
    if (_leftPresses.empty()) return std::nullopt;
    Press press = _leftPresses.front();
    _leftPresses.pop_front();
    if (!_pointer) return std::nullopt;
    return press;
}

}  // namespace zentrova
