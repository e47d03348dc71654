#include "core/navigation/DockImpactLayer.h"
#include "core/navigation/FloatingShellGeometry.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using Geometry = FloatingShellGeometry;
using Edge = FloatingDockEdge;

TEST(FloatingShellGeometry, ExpandedPanelsSlideFullyOntoTheDisplay) {
    struct Case {
        Edge edge;
        QPointF docked;
        QPointF expanded;
    };
    const Case cases[] = {{Edge::left, {-78, 300}, {0, 300}},
                          {Edge::right, {1908, 300}, {1824, 300}},
                          {Edge::top, {600, -78}, {600, 0}},
                          {Edge::bottom, {600, 1062}, {600, 984}}};
    for (const auto& c : cases) {
        FloatingButtonState state;
        state.dockEdge = c.edge;
        state.position = c.docked;
        EXPECT_EQ(Geometry::_effectiveWindowPosition(state, false), c.docked);
        EXPECT_EQ(Geometry::_effectiveWindowPosition(state, true), c.expanded) << static_cast<int>(c.edge);
        state.isVideoRecordingHud = true;  // the HUD stays where it is
        EXPECT_EQ(Geometry::_effectiveWindowPosition(state, true), c.docked);
    }
}

TEST(FloatingShellGeometry, TheNearestUsableAreaTakesTheWindow) {
    platform::DisplayInfo left, right, bare;
    left.bounds = {0, 0, 1920, 1080};
    left.workArea = {0, 0, 1920, 1040};  // a task bar at the bottom
    right.bounds = {1920, 0, 1280, 1024};
    right.workArea = {1920, 0, 1280, 1024};
    bare.bounds = {3200, 0, 800, 600};  // no usable area reported: the whole display
    const std::vector displays{left, right, bare};
    const QRectF fallback(0, 0, 640, 480);
    EXPECT_EQ(Geometry::_resolveDisplayBoundsForPosition({100, 100}, displays, fallback), QRectF(0, 0, 1920, 1040));
    EXPECT_EQ(Geometry::_resolveDisplayBoundsForPosition({1950, 1050}, displays, fallback),
              QRectF(1920, 0, 1280, 1024));
    EXPECT_EQ(Geometry::_resolveDisplayBoundsForPosition({3300, 500}, displays, fallback), QRectF(3200, 0, 800, 600));
    // Below the corner where two areas of the same height meet, as far from each: the one listed first.
    platform::DisplayInfo level = right;
    level.workArea.height = 1040;
    EXPECT_EQ(Geometry::_resolveDisplayBoundsForPosition({1920, 1100}, {level, left}, fallback),
              QRectF(1920, 0, 1280, 1040));
    EXPECT_EQ(Geometry::_resolveDisplayBoundsForPosition({1920, 1100}, {left, level}, fallback),
              QRectF(0, 0, 1920, 1040));
    EXPECT_EQ(Geometry::_resolveDisplayBoundsForPosition({5, 5}, {}, fallback), fallback);
    // An area drawn on the overlay belongs to the display that holds its centre.
    EXPECT_EQ(Geometry::_resolveAnchorRectForSelection(displays, {0, 0}, QRectF(1800, 100, 400, 200)),
              QRectF(1920, 0, 1280, 1024));
    EXPECT_EQ(Geometry::_resolveAnchorRectForSelection({}, {-1280, 0}, QRectF(10, 20, 30, 40)),
              QRectF(-1270, 20, 30, 40));
    EXPECT_EQ(Geometry::_distanceToRect({-3, 14}, QRectF(0, 10, 5, 5)), 9);
    EXPECT_EQ(Geometry::_distanceToRect({2, 12}, QRectF(0, 10, 5, 5)), 0);
}

TEST(DockImpact, LightsTheDockedSideAndFadesOut) {
    const auto paint = [](Edge edge, double v) {
        QImage image(596, 96, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        DockImpactLayer::_paintImpact(painter, edge, v, image.size());
        return image;
    };
    const QImage early = paint(Edge::top, 0.1);
    EXPECT_GT(qAlpha(early.pixel(298, 90)), 0);  // near the middle of the side left on the display
    EXPECT_EQ(qAlpha(early.pixel(10, 10)), 0);
    EXPECT_EQ(paint(Edge::top, 1.0), paint(Edge::top, 5.0));  // clamped, and nothing left at the end
    EXPECT_EQ(qAlpha(paint(Edge::top, 1.0).pixel(298, 90)), 0);
}

}  // namespace
}  // namespace zentrova

#include "features/capture/presentation/CaptureThumbnailOverlay.h"
#include "features/floating_button/presentation/VirtualDesktopOverlayMetrics.h"

namespace zentrova {
namespace {

TEST(RegionOverlay, SelectionsBecomePhysicalDesktopPixels) {
    // A second display to the left of the primary one: the desktop starts at x = -1280.
    const auto left = buildVirtualDesktopOverlayMetrics(QRectF(-1280, 0, 3200, 1080), 1);
    EXPECT_EQ(left.logicalOrigin(), QPointF(-1280, 0));
    EXPECT_EQ(left.selectionToPhysicalRect(QRectF(100, 50, 200, 100)), QRectF(-1180, 50, 200, 100));
    // Scale 1.5 everywhere: a 200 x 100 drag is 300 x 150 pixels.
    const auto scaled = buildVirtualDesktopOverlayMetrics(QRectF(0, 0, 2880, 1620), 1.5);
    EXPECT_EQ(scaled.logicalSize(), QSizeF(1920, 1080));
    EXPECT_EQ(scaled.selectionToPhysicalRect(QRectF(10, 20, 200, 100)), QRectF(15, 30, 300, 150));
    // Drawn from bottom right to top left: the same rectangle.
    EXPECT_EQ(scaled.selectionToPhysicalRect(QRectF(QPointF(210, 120), QPointF(10, 20))), QRectF(15, 30, 300, 150));
    EXPECT_EQ(buildVirtualDesktopOverlayMetrics(QRectF(0, 0, 100, 100), 0).devicePixelRatio, 1);
}

TEST(CaptureThumbnail, TheCardSitsBesideThePanelOnItsDisplay) {
    const QRect display(0, 0, 1920, 1040);
    // A panel docked in the middle of a display: 20 from its right, 100 above its bottom.
    EXPECT_EQ(CaptureThumbnailOverlay::_cardGeometry(QRect(600, 500, 596, 96), display),
              QRect(1196 - 20 - 160, 596 - 100 - 132, 160, 132));
    // Docked at the top the card would sit above the display: it is held inside.
    EXPECT_EQ(CaptureThumbnailOverlay::_cardGeometry(QRect(661, -78, 596, 96), display).top(), 0);
    // A panel docked left, mostly off the display: the card stays on it.
    EXPECT_EQ(CaptureThumbnailOverlay::_cardGeometry(QRect(-78, 200, 96, 596), display).left(), 0);
}

}  // namespace
}  // namespace zentrova
