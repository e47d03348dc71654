/*
 * Drives the viewer's bloc with events and checks the stored document and its on-screen
 * projection: opening and failed loading, the first canvas size, moving, resizing and deleting
 * images and marks, frame style limits, and images dropped into nested frames. Each test first
 * opens a document through the fixture, then sends events and reads the state back through `s()`,
 * `elements()`, `image()` and `annotation()`. Stored and shown positions are compared through
 * `ViewerCompositionHelper`. At zoom 1 a workspace mark's shown point equals its stored one, while
 * an image-content mark is stored relative to its image.
 */
#include "ViewerTestFixture.h"

#include "features/viewer/domain/ViewerCompositionHelper.h"

namespace zentrova {
namespace {

using Helper = ViewerCompositionHelper;
using Space = AnnotationCoordinateSpace;

// A base image at (100, 100) of 400 x 300 with a frame nested in it, an arrow and
// a content-space mark attached to the base, and a free arrow. Zoom 1: display = stored.
class ViewerManipulationTest : public test::ViewerFixture {
protected:
    // Builds the five-element document described above; "pinned" is attached to the base but given
    // in workspace coordinates, "inside" is stored in the base's content space, and "nested" is
    // parented to the base.
    void openNestedDocument() {
        const QString shot = writeImage("shot.png", {400, 300});
        const QString small = writeImage("small.png", {100, 80}, Qt::blue);
        openDocument(shot, {frameAt("base", shot, {100, 100, 400, 300}),
                            frameAt("nested", small, {150, 150, 100, 80}, QStringLiteral("base")),
                            markAt("pinned", AnnotationType::arrow, {120, 120}, QPointF(200, 200), "base"),
                            markAt("inside", AnnotationType::rectangle, {10, 10}, QPointF(40, 40), "base",
                                   Space::imageContent),
                            markAt("free", AnnotationType::arrow, {300, 700}, QPointF(400, 750))});
        ASSERT_EQ(elements().size(), 5u);
    }
    // Projects a mark at zoom 1, so for an image-content mark this gives the workspace point the
    // user sees rather than the stored one.
    QPointF shown(const QString& id) const { return Helper::projectAnnotation(elements(), annotation(id), 1).position; }
};

// Opening selects the new base image, lists the file as a recent capture, records the folder as
// the project path and leaves no undo step.
TEST_F(ViewerManipulationTest, OpeningShowsTheDocumentSelectsTheBaseAndListsTheFolder) {
    const QString shot = writeImage("shot.png", {400, 300});
    const QString id = open(shot);
    EXPECT_EQ(s().selectedElementId, id);
    EXPECT_EQ(image(id).frameRect(), QRectF(550, 300, 400, 300));
    EXPECT_EQ(s().recentCaptures, QStringList{shot});
    EXPECT_EQ(s().recentProjectPath, folder());
    EXPECT_FALSE(s().recoveredSession);
    EXPECT_TRUE(s().undoStack.empty());

    // Loading runs until `isLoading` drops, so the test waits; the failed load clears the project
    // path but keeps the document already shown and its image path.
    bloc.add(ViewerStarted{folder() + "/missing.png"});
    ASSERT_TRUE(test::waitUntil([&] { return !s().isLoading; }));
    EXPECT_TRUE(s().errorMessage->startsWith("Error al cargar el visor: "));
    EXPECT_FALSE(s().recentProjectPath);
    EXPECT_EQ(image(id).frameRect(), QRectF(550, 300, 400, 300));  // the document shown stays
    EXPECT_EQ(bloc.imagePath(), shot);
}

// Only the first `ViewerCanvasResized` after an open may pull content in, and only content that
// lies wholly outside the canvas.
TEST_F(ViewerManipulationTest, OnlyTheFirstCanvasSizePullsContentLyingWhollyOutside) {
    const QString id = open(writeImage("shot.png", {400, 300}));
    bloc.add(ViewerCanvasResized{QSizeF(1200, 800)});  // overlaps the image: nothing moves
    EXPECT_EQ(s().frame->canvasSize(), QSizeF(1200, 800));
    EXPECT_EQ(image(id).frameRect(), QRectF(550, 300, 400, 300));
    // The requested 100 x 100 comes back as 320 x 220, so the canvas is held to at least that
    // size.
    bloc.add(ViewerCanvasResized{QSizeF(100, 100)});
    EXPECT_EQ(s().frame->canvasSize(), QSizeF(320, 220));
    EXPECT_EQ(image(id).frameRect(), QRectF(550, 300, 400, 300));  // later sizes never move content

    // A fresh open resets the first-size rule; the frame at (550, 300) lies wholly outside 320 x
    // 220 and is pulled inside, with no undo step.
    const QString again = open(writeImage("other.png", {400, 300}));
    bloc.add(ViewerCanvasResized{QSizeF(100, 100)});  // wholly outside: pulled in
    const QRectF pulled = image(again).frameRect();
    EXPECT_TRUE(QRectF(0, 0, 320, 220).contains(pulled)) << testing::PrintToString(pulled);
    EXPECT_TRUE(s().undoStack.empty());
}

TEST_F(ViewerManipulationTest, MovingAnImageCarriesWhatHangsOnIt) {
    openNestedDocument();
    // Opening moved the attached workspace arrow into the image's space, as any stored mark.
    ASSERT_EQ(annotation("pinned").coordinateSpace, Space::imageContent);
    const auto storedPinned = annotation("pinned");
    const auto storedInside = annotation("inside");
    const QPointF insideBefore = shown("inside");
    // Moving the base by (+30, 0) drags the nested frame from x 150 to 180, and the shown points
    // of both attached marks move by the same 30 while their stored values stay unchanged.
    bloc.add(ViewerElementMoved{"base", QPointF(130, 100)});
    EXPECT_EQ(image("base").position, QPointF(130, 100));
    EXPECT_EQ(image("nested").position, QPointF(180, 150));
    EXPECT_EQ(annotation("pinned"), storedPinned);  // stored relative to the image
    EXPECT_EQ(shown("pinned"), QPointF(150, 120));
    EXPECT_EQ(annotation("inside"), storedInside);
    EXPECT_EQ(shown("inside"), insideBefore + QPointF(30, 0));
    EXPECT_EQ(annotation("free").position, QPointF(300, 700));
    EXPECT_TRUE(s().undoStack.empty());  // drags get their undo step from the interaction events

    // x 0 would put the nested frame left of its parent, so it is held at the base's left edge,
    // 130.
    bloc.add(ViewerElementMoved{"nested", QPointF(0, 150)});  // against the parent's left edge
    EXPECT_EQ(image("nested").position, QPointF(130, 150));
    // The base is held to the canvas at (1100, 600), and the nested frame keeps its offset of (0,
    // 50) from it, ending at (1100, 650).
    bloc.add(ViewerElementMoved{"base", QPointF(5000, 5000)});  // the canvas holds a top-level frame
    EXPECT_EQ(image("base").frameRect(), QRectF(1100, 600, 400, 300));
    EXPECT_EQ(image("nested").position, QPointF(1100, 650));
    // An unknown id has no expectation attached; the event must simply pass without failing the
    // test.
    bloc.add(ViewerElementMoved{"nobody", QPointF(1, 1)});
}

TEST_F(ViewerManipulationTest, DraggingAMarkFarOutsideKeepsItsAnchorOnTheCanvas) {
    openNestedDocument();
    // Only the anchor is held to the canvas, going from (300, 700) to (0, 900); the end keeps the
    // same (100, 50) offset and lands at (100, 950).
    bloc.add(ViewerElementMoved{"free", QPointF(-500, 5000)});
    EXPECT_EQ(annotation("free").position, QPointF(0, 900));
    EXPECT_EQ(annotation("free").endPosition, QPointF(100, 950));  // the rest may reach beyond
    // The target is a workspace point; it is held to the base's viewport, whose corner at (100,
    // 100) is content point (0, 0).
    bloc.add(ViewerElementMoved{"inside", QPointF(0, 0)});  // held to the image's viewport
    EXPECT_EQ(shown("inside"), QPointF(100, 100));
    EXPECT_EQ(annotation("inside").position, QPointF(0, 0));
    EXPECT_EQ(annotation("inside").coordinateSpace, Space::imageContent);
}

TEST_F(ViewerManipulationTest, ResizingAnImageFromItsLeftEdgeKeepsEverythingStillOnScreen) {
    openNestedDocument();
    const QRectF picture = Helper::imageDrawRect(image("base"), &elements(), 1);
    const QPointF inside = shown("inside");
    // Moving the left edge from 100 to 150 keeps the right edge at 500; the picture is cropped
    // rather than shifted, so nothing drawn inside moves.
    bloc.add(ViewerElementResized{"base", QSizeF(350, 300), QPointF(150, 100)});
    EXPECT_EQ(image("base").frameRect(), QRectF(150, 100, 350, 300));
    EXPECT_EQ(Helper::imageDrawRect(image("base"), &elements(), 1), picture);  // cropped, not moved
    EXPECT_EQ(image("nested").position, QPointF(150, 150));
    EXPECT_EQ(shown("inside"), inside);

    // A 2 x 2 request is held to the minimum frame size of 8 x 8.
    bloc.add(ViewerElementResized{"base", QSizeF(2, 2), QPointF(150, 100)});
    EXPECT_EQ(image("base").transform.size, QSizeF(8, 8));
}

TEST_F(ViewerManipulationTest, ResizingTextsAndMarkersScalesTheirText) {
    const QString shot = writeImage("shot.png", {400, 300});
    openDocument(shot, {frameAt("base", shot, {100, 100, 400, 300}),
                        markAt("text", AnnotationType::text, {700, 100}, std::nullopt),
                        markAt("step", AnnotationType::stepMarker, {700, 400}, std::nullopt),
                        markAt("onImage", AnnotationType::text, {10, 10}, std::nullopt, "base", Space::imageContent)});
    const auto widthOf = [&](const QString& id) { return Helper::annotationBounds(annotation(id), &elements(), 1).width(); };

    // Doubling the box width doubles the text size, here to 40. Growing it ten times more is held
    // at 120.
    bloc.add(ViewerElementResized{"text", QSizeF(2 * widthOf("text"), 50), QPointF(600, 120)});
    EXPECT_DOUBLE_EQ(annotation("text").textSize, 40);
    EXPECT_EQ(annotation("text").position, QPointF(600, 120));
    bloc.add(ViewerElementResized{"text", QSizeF(10 * widthOf("text"), 50), QPointF(600, 120)});
    EXPECT_DOUBLE_EQ(annotation("text").textSize, 120);

    // The new 200 x 200 box starts at (600, 300), so the marker is centred at (700, 400).
    bloc.add(ViewerElementResized{"step", QSizeF(200, 200), QPointF(600, 300)});
    EXPECT_DOUBLE_EQ(annotation("step").textSize, 96);  // 20 x 5, held to 96
    EXPECT_EQ(annotation("step").position, QPointF(700, 400));  // the centre of the new box

    // The new box is given in workspace coordinates; (150, 150) minus the base origin (100, 100)
    // gives the stored (50, 50).
    bloc.add(ViewerElementResized{"onImage", QSizeF(2 * widthOf("onImage"), 50), QPointF(150, 150)});
    EXPECT_DOUBLE_EQ(annotation("onImage").textSize, 40);
    EXPECT_EQ(annotation("onImage").position, QPointF(50, 50));  // stored in the image's space again
    EXPECT_EQ(annotation("onImage").coordinateSpace, Space::imageContent);
}

// The pencil's points are mapped from the old bounds to the new ones, so doubling the width turns
// a run of 100 into 200 while the height of 100 stays. The nearness check allows for rounding in
// that mapping.
TEST_F(ViewerManipulationTest, ResizingShapesAndPencilStrokesMapsTheirPoints) {
    const QString shot = writeImage("shot.png", {400, 300});
    auto stroke = markAt("stroke", AnnotationType::pencil, {700, 100}, std::nullopt);
    stroke.points = {QPointF(700, 100), QPointF(800, 200)};
    stroke.strokeWidth = 4;
    auto box = markAt("box", AnnotationType::rectangle, {700, 400}, QPointF(800, 500));
    box.strokeWidth = 4;
    openDocument(shot, {frameAt("base", shot, {100, 100, 400, 300}), stroke, box});
    const QRectF before = Helper::annotationBounds(annotation("stroke"));
    bloc.add(ViewerElementResized{"stroke", QSizeF(before.width() * 2, before.height()), before.topLeft()});
    const auto& points = annotation("stroke").points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[1].x() - points[0].x(), 200, 1e-9);
    EXPECT_NEAR(points[1].y() - points[0].y(), 100, 1e-9);
    EXPECT_EQ(annotation("stroke").position, points[0]);

    const QRectF boxBefore = Helper::annotationBounds(annotation("box"));
    bloc.add(ViewerElementResized{"box", boxBefore.size() * 2, boxBefore.topLeft()});
    // Mirrors the expected mapping: each corner is scaled by two about the box's old top-left.
    const auto grown = [&](QPointF p) { return boxBefore.topLeft() + (p - boxBefore.topLeft()) * 2; };
    EXPECT_EQ(annotation("box").position, grown(QPointF(700, 400)));
    EXPECT_EQ(annotation("box").endPosition, grown(QPointF(800, 500)));
}

TEST_F(ViewerManipulationTest, DeletingAnImageTakesItsNestedImagesAndTheirMarks) {
    const QString shot = writeImage("shot.png", {400, 300});
    const QString small = writeImage("small.png", {100, 80});
    openDocument(shot, {frameAt("base", shot, {100, 100, 400, 300}),
                        frameAt("child", small, {150, 150, 200, 150}, QStringLiteral("base")),
                        frameAt("grandchild", small, {160, 160, 50, 40}, QStringLiteral("child")),
                        frameAt("other", small, {800, 100, 100, 80}),
                        markAt("onBase", AnnotationType::arrow, {120, 120}, QPointF(200, 200), "base"),
                        markAt("onGrandchild", AnnotationType::stepMarker, {5, 5}, std::nullopt, "grandchild",
                               Space::imageContent),
                        markAt("free", AnnotationType::arrow, {700, 700}, QPointF(750, 750))});
    const FramePtr before = s().frame;
    bloc.add(ViewerElementSelected{QStringLiteral("base")});
    // Deleting the base takes the whole chain base → child → grandchild and the marks attached to
    // any of them, clears the selection, and leaves "other" and "free" in their order.
    bloc.add(ViewerElementDeleted{"base"});
    std::vector<QString> left;
    for (const auto& e : elements()) left.push_back(elementId(e));
    EXPECT_EQ(left, (std::vector<QString>{"other", "free"}));
    EXPECT_FALSE(s().selectedElementId);
    // Undo must bring back the frame held before the delete.
    bloc.add(ViewerUndoRequested{});
    EXPECT_EQ(s().frame, before);
}

TEST_F(ViewerManipulationTest, FrameStyleHoldsThePaddingToTheFrame) {
    const QString shot = writeImage("shot.png", {400, 300});
    openDocument(shot, {frameAt("base", shot, {100, 100, 400, 300}),
                        frameAt("small", shot, {150, 150, 60, 60}, QStringLiteral("base"))});
    // The base is selected on open, so the style goes to it.
    bloc.add(ViewerSelectedFrameStyleChanged{.padding = 50});  // the base is selected
    EXPECT_DOUBLE_EQ(image("base").style.padding, 50);
    bloc.add(ViewerElementSelected{QStringLiteral("small")});
    const size_t steps = s().undoStack.size();
    // Out-of-range values are held: padding 29 on a 60 x 60 frame, background opacity 1, border
    // width 20. The whole change is still one undo step and keeps the selection.
    bloc.add(ViewerSelectedFrameStyleChanged{.backgroundOpacity = 3, .borderWidth = 99, .padding = 50});
    EXPECT_DOUBLE_EQ(image("small").style.padding, 29);
    EXPECT_DOUBLE_EQ(image("small").style.backgroundOpacity, 1);
    EXPECT_DOUBLE_EQ(image("small").style.borderWidth, 20);
    EXPECT_EQ(s().undoStack.size(), steps + 1);
    EXPECT_EQ(s().selectedElementId, "small");
    // The base's wider padding shrank its viewport: the nested frame was fitted back inside.
    EXPECT_TRUE(image("base").contentViewportRect().contains(image("small").frameRect()));

    // Switching to a drawing tool leaves nothing selected, so the following style change adds no
    // step.
    bloc.add(ViewerToolChanged{AnnotationType::arrow});  // nothing selected: ignored
    bloc.add(ViewerSelectedFrameStyleChanged{.padding = 1});
    EXPECT_EQ(s().undoStack.size(), steps + 1);
}

TEST_F(ViewerManipulationTest, ImagesDroppedOnANestedFrameLandInsideIt) {
    openNestedDocument();
    bloc.add(ViewerZoomChanged{2});
    const QRectF nestedOnScreen = Helper::imageFrameRect(image("nested"), &elements(), 2);
    // The drop point is given on screen at zoom 2; it falls inside the nested frame, so that frame
    // becomes the new image's parent.
    const QString added = addImage(writeImage("drop.png", {200, 200}), nestedOnScreen.center());
    const auto& dropped = image(added);
    EXPECT_EQ(dropped.parentImageId, "nested");
    // Fitted into 72 % of the nested viewport and constrained there at scale 1.
    EXPECT_NEAR(dropped.transform.size.width(), 80 * 0.72, 1e-9);
    EXPECT_TRUE(image("nested").contentViewportRect().contains(dropped.frameRect()));
    EXPECT_EQ(s().activeTool, AnnotationType::selection);
    EXPECT_EQ(s().undoStack.size(), 1u);

    const size_t count = elements().size();
    // A missing file fails asynchronously, sets an error message and adds no element.
    bloc.add(ViewerImageAdded{.imagePath = folder() + "/missing.png", .dropPoint = std::nullopt});
    ASSERT_TRUE(test::waitUntil([&] { return !s().isLoading; }));
    EXPECT_TRUE(s().errorMessage->startsWith("No se pudo agregar imagen: "));
    EXPECT_EQ(elements().size(), count);
}

}  // namespace
}  // namespace zentrova
