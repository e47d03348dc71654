#pragma once

#include <QtGlobal>

namespace zentrova {

// The floating window as the capture flow sees it. Any call may throw: a failing facility
// counts as a hidden window, and failed hides and shows are ignored.
class CaptureWindow {
public:
    virtual ~CaptureWindow() = default;
    virtual bool isVisible() = 0;
    virtual void hide() = 0;
    virtual void show() = 0;
    // Whether the window system still shows the window after hide(); the toolkit's
    // isVisible() turns false as soon as the request goes out.
    virtual bool shownOnScreen() { return isVisible(); }
    // How long the window has been hidden, in milliseconds; negative while it shows or when
    // that is not known.
    virtual qint64 msSinceHidden() { return -1; }
};

}  // namespace zentrova
