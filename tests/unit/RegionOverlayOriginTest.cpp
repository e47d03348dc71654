// The region overlay on desktops that do not start at (0, 0), at scales other than 1: the
// window goes where the desktop's corner is, and a selection maps to the pixels under it.
#include "features/floating_button/presentation/VirtualDesktopOverlayMetrics.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace zentrova {
namespace {

TEST(RegionOverlayOrigin, TheOverlaySitsAtTheDesktopsCornerAndSelectionsMapUnderIt) {
    struct Case {
        const char* name;
        QRectF physical;
        double ratio;
        QRectF overlay;    // where the overlay window is placed, logical extent
        QRectF selection;  // drawn on the overlay, from its top-left
        QRectF pixels;     // what the grab is asked for
    };
    const Case cases[] = {
        {"a 150 % display left of the primary one", QRectF(-2880, 0, 5760, 1620), 1.5, QRectF(-2880, 0, 3840, 1080),
         QRectF(100, 50, 200, 100), QRectF(-2730, 75, 300, 150)},
        {"a 200 % display above the primary one", QRectF(0, -2160, 3840, 4320), 2, QRectF(0, -2160, 1920, 2160),
         QRectF(10, 20, 30, 40), QRectF(20, -2120, 60, 80)},
        {"X11 with no monitor at x = 0, at 200 %", QRectF(100, 0, 3840, 1080), 2, QRectF(100, 0, 1920, 540),
         QRectF(1700, 350, 150, 150), QRectF(3500, 700, 300, 300)},
        {"a display left of the primary one at 100 %", QRectF(-1280, 0, 3200, 1080), 1, QRectF(-1280, 0, 3200, 1080),
         QRectF(100, 50, 200, 100), QRectF(-1180, 50, 200, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto metrics = buildVirtualDesktopOverlayMetrics(c.physical, c.ratio);
        EXPECT_EQ(metrics.logicalBounds, c.overlay);
        EXPECT_EQ(metrics.selectionToPhysicalRect(c.selection), c.pixels);
    }
}

}  // namespace
}  // namespace zentrova
