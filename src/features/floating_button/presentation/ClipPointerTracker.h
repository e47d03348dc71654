#pragma once

#include "platform/GlobalMouse.h"

#include <QDateTime>
#include <QPointF>

#include <deque>
#include <functional>
#include <optional>

namespace zentrova {

// The clicks a clip session has seen and not yet used. The desktop's mouse is read at every
// look of the session's waits; a press counts once however many looks come after it, and a
// press made while a capture is still being written waits here for the next capture
// instead of being lost between two looks.
class ClipPointerTracker {
public:
    // Tells whether the pointer is over one of our own windows (the panel, a dialog) right
    // now: a click there is an answer to that window, never a capture click.
    using OwnWindowTest = std::function<bool()>;
    // Where the pointer is now, in the display's pixels.
    using PointerPosition = std::function<QPointF()>;

    // A left press: where and when it was seen.
    struct Press {
        QPointF at;
        QDateTime when;
    };

    explicit ClipPointerTracker(platform::GlobalMouse& mouse, OwnWindowTest ownWindowUnderPointer = {},
                                PointerPosition pointer = {});

    // Reads both buttons and adds the presses made since the last look.
    void poll();

    bool leftDown() const { return _leftDown; }
    bool rightDown() const { return _rightDown; }
    int pendingLeftPresses() const { return _pendingLeft; }
    int pendingRightPresses() const { return _pendingRight; }

    // The presses seen so far belonged to something else (the region overlay, a dialog, the
    // panel's own button): none of them is a capture click or a stop.
    void discardPending();
    void discardPendingLeft() {
        _pendingLeft = 0;
        _leftPresses.clear();
    }
    void discardPendingRight() { _pendingRight = 0; }
    // One left click has been turned into a capture: the oldest one, with where it was made
    // (none when the pointer cannot be read).
    std::optional<Press> takeLeftPress();

private:
    struct Reading {
        bool down = false;
        int presses = 0;
    };
    Reading _read(platform::MouseButton button, bool wasDown);

    platform::GlobalMouse& _mouse;
    OwnWindowTest _ownWindowUnderPointer;
    PointerPosition _pointer;
    std::deque<Press> _leftPresses;  // one for each pending left press, oldest first
    bool _leftDown = false;
    bool _rightDown = false;
    int _pendingLeft = 0;
    int _pendingRight = 0;
};

}  // namespace zentrova
