/*
 * Checks the geometry rules of viewer documents in isolation, using small frames and annotations
 * built by two helpers. ImageFrameComponent clamps its own padding and content offset; FrameState,
 * normalizeZ and nextZ govern copies and stacking order. ViewerCompositionHelper maps frames,
 * content points and annotations to display coordinates at a zoom, following parents unless they
 * form a cycle, and ImageFrameComponentService keeps sizes, positions, padding and resizes within
 * a canvas. Expected values are exact, so each rectangle below can be checked by hand from the
 * inputs.
 */
#include "features/viewer/domain/FrameState.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using Helper = ViewerCompositionHelper;
using Frames = ImageFrameComponentService;

// Position and transform both start at `at`; with no content size given the content matches the
// frame, so there is nothing to pan.
ImageFrameComponent frame(const char* id, QPointF at, QSizeF size, QSizeF content = {}, double padding = 0) {
    ImageFrameComponent image;
    image.id = id;
    image.position = at;
    image.transform = {at, size, {}};
    image.contentSize = content.isEmpty() ? size : content;
    image.style.padding = padding;
    return image;
}

AnnotationElement mark(AnnotationType type, QPointF at, std::optional<QPointF> end = std::nullopt) {
    AnnotationElement a;
    a.id = "a";
    a.type = type;
    a.position = at;
    a.endPosition = end;
    return a;
}

// The expected values leave 2 units of viewport on the shorter side: (10 - 2) / 2 = 4, while a
// frame 1.5 wide has less than 2 and gets no padding at all.
TEST(ImageFrame, PaddingAndViewportNeverSwallowTheFrame) {
    const auto small = frame("i", {0, 0}, {10, 10}, {}, 100);
    EXPECT_DOUBLE_EQ(small.clampedPadding(), 4);
    EXPECT_EQ(small.contentViewportRect(), QRectF(4, 4, 2, 2));
    const auto thin = frame("i", {0, 0}, {1.5, 50}, {}, 10);
    EXPECT_DOUBLE_EQ(thin.clampedPadding(), 0);
    EXPECT_DOUBLE_EQ(thin.contentViewportRect().width(), 1.5);
}

// Larger content may shift from viewport minus content up to zero, here -40 to 0; smaller content
// from zero up to the spare space, here 0 to 20; a content height equal to the viewport pins y to
// 0.
TEST(ImageFrame, ContentOffsetsStayWithinTheirRange) {
    const auto wide = frame("i", {0, 0}, {60, 60}, {100, 60});
    EXPECT_EQ(wide.clampContentOffset({-70, 5}), QPointF(-40, 0));
    EXPECT_EQ(wide.clampContentOffset({10, 0}), QPointF(0, 0));
    const auto narrow = frame("i", {0, 0}, {60, 60}, {40, 60});
    EXPECT_EQ(narrow.clampContentOffset({30, 0}), QPointF(20, 0));
    EXPECT_EQ(narrow.clampContentOffset({-5, 0}), QPointF(0, 0));
}

TEST(ImageFrame, CopiesMovePositionOnlyWithANewTransform) {
    const auto image = frame("i", {1, 2}, {10, 10});
    const auto moved = image.copyWith({.transform = image.transform.copyWith({.position = QPointF(5, 6)})});
    EXPECT_EQ(moved.position, QPointF(5, 6));
    const auto restyled = image.copyWith({.style = image.style.copyWith({.borderWidth = 3})});
    EXPECT_EQ(restyled.position, QPointF(1, 2));
    EXPECT_EQ(restyled.style.borderWidth, 3);
    EXPECT_EQ(restyled.id, image.id);
}

TEST(Annotation, ClearingTheEndPositionWins) {
    const auto a = mark(AnnotationType::arrow, {0, 0}, QPointF(5, 5));
    EXPECT_FALSE(a.copyWith({.clearEndPosition = true, .endPosition = QPointF(9, 9)}).endPosition);
    EXPECT_EQ(a.copyWith({.endPosition = QPointF(9, 9)}).endPosition, QPointF(9, 9));
    auto attached = a.copyWith({.attachedImageId = QStringLiteral("img")});
    EXPECT_EQ(attached.copyWith({}).attachedImageId, QStringLiteral("img"));  // cannot be removed by a copy
    EXPECT_EQ(AnnotationElement::emptyRichTextDelta(), R"([{"insert":"\n"}])");
}

// Images come before annotations whatever their zIndex, so the annotation at 0 ends last; images
// keep their zIndex order, 1 before 5, and all are renumbered 0, 1, 2.
TEST(ZOrder, ImagesFirstThenAnnotationsDenseAndStable) {
    auto a = mark(AnnotationType::arrow, {0, 0});
    a.zIndex = 0;
    auto five = frame("five", {0, 0}, {10, 10});
    five.zIndex = 5;
    auto one = frame("one", {0, 0}, {10, 10});
    one.zIndex = 1;
    const auto normal = normalizeZ({a, five, one});
    ASSERT_EQ(normal.size(), 3u);
    EXPECT_EQ(elementId(normal[0]), "one");
    EXPECT_EQ(elementId(normal[1]), "five");
    EXPECT_TRUE(std::holds_alternative<AnnotationElement>(normal[2]));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(elementZ(normal[i]), i);
    EXPECT_EQ(nextZ({}), 0);
    auto z7 = a;
    z7.zIndex = 7;
    auto z3 = a;
    z3.zIndex = 3;
    // nextZ is one above the highest zIndex, not the count: 0, 7 and 3 give 8, and an empty list
    // gives 0.
    EXPECT_EQ(nextZ({a, z7, z3}), 8);
}

TEST(FrameStateCopies, AreNewFramesWithTheBackgroundKept) {
    const FramePtr first = FrameState::create({100, 50}, {}, 0xFF112233);
    const FramePtr second = first->copyWith(QSizeF(200, 50), std::nullopt);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->backgroundColor(), 0xFF112233u);
    EXPECT_EQ(second->canvasSize(), QSizeF(200, 50));
}

TEST(DisplayGeometry, TopLevelFramesGrowAboutTheirCorner) {
    const auto image = frame("i", {100, 50}, {200, 100});
    // Zoom 2 doubles the 200 x 100 frame while its top-left stays at (100, 50), giving (100, 50)
    // to (500, 250).
    EXPECT_EQ(Helper::imageFrameRect(image, nullptr, 2), QRectF(QPointF(100, 50), QPointF(500, 250)));
    EXPECT_EQ(Helper::imageFrameRect(image, nullptr, 50), QRectF(100, 50, 2000, 1000));  // zoom clamped to 10
}

TEST(DisplayGeometry, NestedFramesFollowTheirParentsViewport) {
    const auto parent = frame("p", {0, 0}, {400, 300}, {}, 10);  // viewport starts at (10, 10)
    auto child = frame("c", {20, 10}, {50, 50});
    child.parentImageId = "p";
    const std::vector<CanvasElement> elements{parent, child};
    const QRectF parentViewport = Helper::imageContentViewportRect(parent, &elements, 2);
    const QRectF display = Helper::imageFrameRect(child, &elements, 2);
    EXPECT_DOUBLE_EQ(display.left() - parentViewport.left(), 20);  // 10 units right of the viewport, at zoom 2
    EXPECT_EQ(display.size(), QSizeF(100, 100));
    // Converting the display top-left back through parent p returns the child's logical (20, 10);
    // with no parent, a display rect keeps its top-left and is halved in size at zoom 2.
    const QPointF back = Helper::logicalFrameTopLeftFromDisplayTopLeft(display.topLeft(), elements, "p", 2);
    EXPECT_EQ(back, child.position);
    EXPECT_EQ(Helper::logicalFrameRectFromDisplayRect(QRectF(7, 8, 400, 200), elements, std::nullopt, 2),
              QRectF(7, 8, 200, 100));
}

// a and b parent each other and s parents itself, so all three are laid out at their own positions
// with only their size scaled.
TEST(DisplayGeometry, FramesInAParentCycleAreLaidOutTopLevel) {
    auto a = frame("a", {10, 10}, {50, 50});
    auto b = frame("b", {30, 30}, {50, 50});
    auto c = frame("c", {40, 40}, {20, 20});
    a.parentImageId = "b";
    b.parentImageId = "a";
    c.parentImageId = "a";  // below the cycle, not part of it
    auto self = frame("s", {5, 5}, {20, 20});
    self.parentImageId = "s";
    const std::vector<CanvasElement> elements{a, b, c, self};
    EXPECT_EQ(Helper::imageFrameRect(a, &elements, 2), QRectF(10, 10, 100, 100));
    EXPECT_EQ(Helper::imageFrameRect(b, &elements, 2), QRectF(30, 30, 100, 100));
    EXPECT_EQ(Helper::imageFrameRect(self, &elements, 1), QRectF(5, 5, 20, 20));
    const QRectF nested = Helper::imageFrameRect(c, &elements, 2);  // laid out inside a, which is top-level
    // c stays nested: its corner is a's (10, 10) plus its 30-unit offset from a, doubled at zoom
    // 2, giving (70, 70).
    EXPECT_EQ(nested.topLeft(), QPointF(10 + 30 * 2, 10 + 30 * 2));
}

// Content 400 wide in a 200-wide frame can pan; at zoom 2 an offset of -30 moves content point (0,
// 0) to 100 + (-30 x 2) = 40.
TEST(DisplayGeometry, ContentPointsFollowThePanning) {
    auto image = frame("i", {100, 100}, {200, 100}, {400, 100});
    const std::vector<CanvasElement> elements{image};
    EXPECT_EQ(Helper::imageContentPointToCanvas(image, {0, 0}, &elements, 2), QPointF(100, 100));
    image.transform.contentOffset = {-30, 0};
    const std::vector<CanvasElement> panned{image};
    EXPECT_EQ(Helper::imageContentPointToCanvas(image, {0, 0}, &panned, 2), QPointF(40, 100));
    EXPECT_EQ(Helper::canvasPointToImageContent(image, QPointF(40, 100), &panned, 2), QPointF(0, 0));
    // Frame-relative points ignore the panning: (120, 110) is 20 and 10 display units past the
    // frame corner, halved to (10, 5).
    EXPECT_EQ(Helper::canvasPointToImageFrame(image, QPointF(120, 110), &panned, 2), QPointF(10, 5));
}

TEST(Projection, ImageSpacesFollowTheirImageAndMissingImagesFallBack) {
    const auto image = frame("img", {100, 100}, {200, 100});
    const std::vector<CanvasElement> elements{image};
    auto a = mark(AnnotationType::arrow, {10, 10}, QPointF(20, 20));
    a.points = {QPointF(10, 10)};
    a.attachedImageId = " img ";
    a.coordinateSpace = AnnotationCoordinateSpace::imageFrame;
    // The padded id ' img ' still finds img, and each image-frame point becomes 100 + 2 x point,
    // so (10, 10) and (20, 20) map to 120 and 140, returned in workspace space.
    const auto shown = Helper::projectAnnotation(elements, a, 2);
    EXPECT_EQ(shown.coordinateSpace, AnnotationCoordinateSpace::workspace);
    EXPECT_EQ(shown.position, QPointF(120, 120));
    EXPECT_EQ(shown.endPosition, QPointF(140, 140));
    EXPECT_EQ(shown.points.front(), QPointF(120, 120));
    a.attachedImageId = "gone";
    // With no image of that id the points stay as given, but the space is still reported as
    // workspace.
    const auto orphan = Helper::projectAnnotation(elements, a, 2);
    EXPECT_EQ(orphan.position, QPointF(10, 10));
    EXPECT_EQ(orphan.coordinateSpace, AnnotationCoordinateSpace::workspace);

    const auto panel = mark(AnnotationType::richTextPanel, {50, 60});
    const auto scaled = Helper::projectAnnotation({}, panel, 2);  // the default 360 x 220 box, scaled
    EXPECT_EQ(scaled.endPosition, QPointF(50 + 720, 60 + 440));
}

// Text pads its box by 4 and a comment bubble by 8 around the same 40 x 18.6 content; a step
// marker of stroke 30 spans 20 each way and an arrow 18; reversed rectangle corners are
// normalized, with margin 6 at stroke 2 and 10 at stroke 10; a pencil adds 6 around its points'
// extent.
TEST(Bounds, ByKind) {
    auto text = mark(AnnotationType::text, {0, 0});
    text.text = "abc";
    text.textSize = 10;
    EXPECT_EQ(Helper::annotationBounds(text), QRectF(-4, -4, 48, 18.6 + 8));
    auto bubble = text;
    bubble.type = AnnotationType::commentBubble;
    EXPECT_EQ(Helper::annotationBounds(bubble), QRectF(-8, -8, 56, 18.6 + 16));
    auto step = mark(AnnotationType::stepMarker, {100, 100});
    step.strokeWidth = 30;
    EXPECT_EQ(Helper::annotationBounds(step), QRectF(80, 80, 40, 40));
    auto arrow = mark(AnnotationType::arrow, {100, 100});
    arrow.strokeWidth = 30;
    EXPECT_EQ(Helper::annotationBounds(arrow), QRectF(82, 82, 36, 36));
    auto box = mark(AnnotationType::rectangle, {10, 10}, QPointF(0, 0));
    box.strokeWidth = 2;
    EXPECT_EQ(Helper::annotationBounds(box), QRectF(-6, -6, 22, 22));
    box.strokeWidth = 10;
    EXPECT_EQ(Helper::annotationBounds(box), QRectF(-10, -10, 30, 30));
    auto pencil = mark(AnnotationType::pencil, {0, 0});
    pencil.strokeWidth = 1;
    pencil.points = {QPointF(0, 0), QPointF(10, 5), QPointF(4, -3)};
    EXPECT_EQ(Helper::annotationBounds(pencil), QRectF(-6, -9, 22, 20));
    const auto panel = mark(AnnotationType::richTextPanel, {0, 0}, QPointF(100, 50));
    EXPECT_EQ(Helper::annotationBounds(panel), QRectF(-4, -4, 108, 58));
}

TEST(FrameConstraints, SizesPositionsAndFits) {
    const QRectF canvas(0, 0, 200, 100);
    // Widths are raised to at least 8 and heights capped at the canvas: 1 x 500 becomes 8 x 100,
    // and at zoom 2 the canvas holds at most 100 x 50.
    EXPECT_EQ(Frames::clampSizeToFrame(canvas, {1, 500}, 1), QSizeF(8, 100));
    EXPECT_EQ(Frames::clampSizeToFrame(canvas, {150, 80}, 2), QSizeF(100, 50));
    EXPECT_EQ(Frames::clampSizeToFrame(canvas, {150, 80}, 0), QSizeF(150, 80));  // zoom 0 read as 1
    // Bounds below the minimum: the frame fills them instead of leaving them.
    EXPECT_EQ(Frames::clampSizeToFrame(QRectF(0, 0, 5, 6), {50, 50}, 1), QSizeF(5, 6));
    // A frame wider than the canvas is pinned to x 0; otherwise it is pulled in to end at the
    // edge: 200 - 100 = 100 and 100 - 10 = 90.
    EXPECT_EQ(Frames::clampPositionToFrame(canvas, {150, 10}, {300, 10}), QPointF(0, 10));
    EXPECT_EQ(Frames::clampPositionToFrame(canvas, {150, 95}, {100, 10}, 1), QPointF(100, 90));
    // Padding 300 in a 100 x 40 frame keeps 2 units across the 40 side: (40 - 2) / 2 = 19.
    EXPECT_DOUBLE_EQ(Frames::clampPaddingToFrame({100, 40}, 300), 19);
    // The image fits 84% of the frame, 1260 x 756, by the smaller ratio 1260 / 1920 = 0.65625,
    // giving a height of 708.75; a 100 x 100 image already fits and is not enlarged.
    EXPECT_EQ(Frames::fitImageInsideFrame({1920, 1080}, {1500, 900}, 0.84), QSizeF(1260, 708.75));
    EXPECT_EQ(Frames::fitImageInsideFrame({100, 100}, {1500, 900}, 0.84), QSizeF(100, 100));
}

TEST(FrameConstraints, ResizingKeepsTheContentStill) {
    const QRectF canvas(0, 0, 1000, 1000);
    auto image = frame("i", {100, 100}, {300, 200}, {400, 200});
    // From the right edge: nothing moves.
    const auto right = Frames::resize(image, canvas, {100, 100}, {250, 200}, 1);
    EXPECT_EQ(right.transform.contentOffset, QPointF(0, 0));
    // From the left edge by +50: the frame moves, the content offset compensates.
    const auto left = Frames::resize(image, canvas, {150, 100}, {250, 200}, 1);
    EXPECT_EQ(left.position, QPointF(150, 100));
    EXPECT_EQ(left.transform.contentOffset, QPointF(-50, 0));
    // A padding too large for the new size is written back clamped.
    auto padded = frame("p", {0, 0}, {300, 300}, {}, 300);
    EXPECT_DOUBLE_EQ(Frames::resize(padded, canvas, {0, 0}, {100, 40}, 1).style.padding, 19);
    // Constraining pulls a frame back inside the canvas.
    auto outside = frame("o", {900, 900}, {300, 300});
    const auto inside = Frames::constrainToCanvas(outside, canvas);
    // The 300-unit frame at 900 would end at 1200, past the 1000 canvas, so it is moved back to
    // 700.
    EXPECT_EQ(inside.frameRect(), QRectF(700, 700, 300, 300));
    // The content, 400 wide in a 300-wide frame, may shift at most -100 in x, and being as tall as
    // the frame it cannot shift in y.
    EXPECT_EQ(Frames::moveContent(image, {-500, 3}).transform.contentOffset, QPointF(-100, 0));
}

}  // namespace
}  // namespace zentrova
