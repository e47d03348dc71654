// Canvas gestures as the user makes them, on the real canvas over a real editor.
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/canvas/ViewerCanvas.h"
#include "features/viewer/presentation/canvas/ViewerCanvasDropTarget.h"
#include "features/viewer/presentation/canvas/ViewerCanvasInteractionService.h"
#include "features/viewer/presentation/strip/RecentStripThumbnailTile.h"
#include "ViewerScreenFixture.h"

#include <QMimeData>
#include <QTest>

namespace zentrova {
namespace {

using Service = ViewerCanvasInteractionService;
using Handle = ViewerImageResizeHandle;

TEST(ViewerCanvasHandles, ZonesReachInsideAndCornersComeFirst) {
    const QRectF frame(100, 100, 200, 200);
    struct Case {
        QPointF point;
        Handle expected;
    };
    const Case cases[] = {
        {{120, 200}, Handle::left},       // 20 inside the left edge, halfway down
        {{130, 200}, Handle::none},       // 30 inside: a move
        {{85, 200}, Handle::left},        // outside, within 22
        {{118, 118}, Handle::topLeft},    // near both edges, within 30 of the corner
        {{121, 121}, Handle::topLeft},    // 29.7 from the corner
        {{290, 110}, Handle::topRight},
        {{110, 290}, Handle::bottomLeft},
        {{300, 300}, Handle::bottomRight},
        {{200, 80}, Handle::top},
        {{200, 321}, Handle::bottom},
        {{200, 323}, Handle::none},
        {{77, 200}, Handle::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Service::handleAt(frame, c.point), c.expected) << c.point.x() << "," << c.point.y();
    }
    // Near both edges but 30.4 from the corner: the edge listed first.
    EXPECT_EQ(Service::handleAt(frame, {122, 79}), Handle::left);
    // A small rectangle is all handle.
    EXPECT_NE(Service::handleAt(QRectF(0, 0, 40, 40), {20, 20}), Handle::none);
}

TEST(ViewerCanvasHandles, ResizingKeepsAMinimumAndTheCanvas) {
    const QSizeF canvas(500, 400);
    const QRectF start(100, 100, 50, 50);
    // 3 units wide from the right: the left edge stays, the width becomes 8.
    EXPECT_EQ(Service::computeResizedRect({-47, 0}, canvas, Handle::right, start), QRectF(100, 100, 8, 50));
    // From the left: the right edge stays.
    EXPECT_EQ(Service::computeResizedRect({47, 0}, canvas, Handle::left, start), QRectF(142, 100, 8, 50));
    EXPECT_EQ(Service::computeResizedRect({1000, 0}, canvas, Handle::right, start).right(), 500);
    EXPECT_EQ(Service::computeResizedRect({-500, -500}, canvas, Handle::topLeft, start), QRectF(0, 0, 150, 150));
    EXPECT_EQ(Service::computeResizedRect({30, 30}, canvas, Handle::none, start), start);
    EXPECT_EQ(Service::computeResizedRect({10, 20}, canvas, Handle::bottomRight, start), QRectF(100, 100, 60, 70));
}

class ViewerCanvasTest : public test::ViewerScreenFixture {
protected:
    void SetUp() override { canvas = showCanvas(); }
    // Press, move in steps, release: what a user's drag looks like to the canvas.
    void drag(QPointF from, QPointF to) { dragAcross(canvas.get(), from, to); }
    void click(QPointF at) { QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, at.toPoint()); }
    std::unique_ptr<ViewerCanvas> canvas;
};

TEST_F(ViewerCanvasTest, BelowThreeQuartersADragOnlyBringsTheZoomUp) {
    bloc.add(ViewerZoomChanged{0.5});
    bloc.add(ViewerToolChanged{AnnotationType::arrow});
    drag({100, 100}, {300, 200});
    EXPECT_EQ(s().canvasZoom, 0.75);
    EXPECT_TRUE(elements().empty());
    drag({100, 100}, {300, 200});
    ASSERT_EQ(elements().size(), 1u);
    EXPECT_EQ(last().type, AnnotationType::arrow);

    // The cursor tool: a tap selects without touching the zoom, a drag only zooms.
    const QString marker = last().id;
    bloc.add(ViewerZoomChanged{0.5});
    bloc.add(ViewerToolChanged{AnnotationType::selection});
    bloc.add(ViewerElementSelected{std::nullopt});
    canvas->setView(0.75, std::nullopt);
    click({200, 150});
    EXPECT_EQ(s().selectedElementId, marker);
    EXPECT_EQ(s().canvasZoom, 0.5);
    events.clear();
    drag({200, 150}, {260, 190});
    EXPECT_EQ(s().canvasZoom, 0.75);
    EXPECT_EQ(count<ViewerElementMoved>(), 0);
}

TEST_F(ViewerCanvasTest, ImageHandlesResizeAndTheSelectedImageMovesEvenUnderAnother) {
    const QString a = writeImage("a.png", {200, 200}, Qt::red);
    const QString b = writeImage("b.png", {200, 200}, Qt::blue);
    openDocument(a, {frameAt("B", b, QRectF(100, 100, 200, 200)), frameAt("A", a, QRectF(200, 200, 200, 200))});
    bloc.add(ViewerElementSelected{std::nullopt});
    canvas->setView(1.0, std::nullopt);
    ASSERT_EQ(canvas->size(), s().frame->canvasSize().toSize());

    // 20 inside B's left edge, halfway down: a left resize.
    drag({120, 200}, {80, 200});
    ASSERT_FALSE(sent<ViewerElementResized>().empty());
    EXPECT_EQ(sent<ViewerElementResized>().back().elementId, "B");
    EXPECT_EQ(image("B").transform.size.width(), 240);
    bloc.add(ViewerUndoRequested{});

    // 30 inside: a move.
    events.clear();
    drag({130, 150}, {150, 170});
    ASSERT_FALSE(sent<ViewerElementMoved>().empty());
    EXPECT_EQ(image("B").position, QPointF(120, 120));
    ASSERT_EQ(s().selectedElementId, "B");

    // A lies in front of B at (250, 250); B is selected, so B moves.
    events.clear();
    drag({250, 250}, {260, 250});
    ASSERT_FALSE(sent<ViewerElementMoved>().empty());
    EXPECT_EQ(sent<ViewerElementMoved>().back().elementId, "B");
    EXPECT_EQ(count<ViewerInteractionStarted>(), 1);
    EXPECT_EQ(count<ViewerInteractionFinished>(), 1);
}

TEST_F(ViewerCanvasTest, AMarkFollowsItsHandleAndDoesNotGrowWhenTouched) {
    place(AnnotationType::rectangle, {100, 100}, QPointF(300, 200));
    bloc.add(ViewerToolChanged{AnnotationType::selection});
    const QString id = last().id;
    const QRectF before = ViewerCompositionHelper::elementBounds(last(), elements(), 1.0);
    // Pressing the right edge and letting go where it was changes nothing.
    canvas->_onPanStart(QPointF(before.right() + 2, before.center().y()));
    canvas->_onPanUpdate(QPointF(before.right() + 2, before.center().y()));
    canvas->_onPanEnd();
    EXPECT_EQ(ViewerCompositionHelper::elementBounds(annotation(id), elements(), 1.0), before);
    drag({before.right() + 2, before.center().y()}, {before.right() + 32, before.center().y()});
    const QRectF after = ViewerCompositionHelper::elementBounds(annotation(id), elements(), 1.0);
    // Within the stroke's margin, which scales with the mark.
    EXPECT_NEAR(after.width(), before.width() + 30, 1);
    EXPECT_NEAR(after.left(), before.left(), 1);
    EXPECT_NEAR(after.height(), before.height(), 1);
}

TEST_F(ViewerCanvasTest, EraserTextPromptsAndMarkerEditing) {
    bloc.add(ViewerToolChanged{AnnotationType::eraser});
    events.clear();
    click({400, 400});
    EXPECT_TRUE(events.empty());  // nothing under the eraser: nothing sent

    // Only spaces in the prompt: back to the cursor, no text.
    bloc.add(ViewerToolChanged{AnnotationType::text});
    dialogs.answers = {QStringLiteral("   ")};
    click({50, 60});
    ASSERT_TRUE(test::waitUntil([&] { return s().activeTool == AnnotationType::selection; }));
    EXPECT_EQ(count<ViewerTextAdded>(), 0);
    EXPECT_EQ(dialogs.asked.back().title, "Agregar texto");

    bloc.add(ViewerToolChanged{AnnotationType::text});
    dialogs.answers = {QStringLiteral("  Falla aqui ")};
    click({50, 60});
    ASSERT_TRUE(test::waitUntil([&] { return count<ViewerTextAdded>() == 1; }));
    EXPECT_EQ(sent<ViewerTextAdded>()[0], (ViewerTextAdded{QPointF(50, 60), QStringLiteral("Falla aqui")}));

    // A double click on a step marker with the cursor edits its number.
    bloc.add(ViewerToolChanged{AnnotationType::stepMarker});
    click({300, 300});
    const QString marker = s().selectedElementId.value_or(QString());
    ASSERT_FALSE(marker.isEmpty());
    bloc.add(ViewerToolChanged{AnnotationType::selection});
    dialogs.answers = {QStringLiteral("7 ")};
    QTest::mouseDClick(canvas.get(), Qt::LeftButton, {}, QPoint(300, 300));
    ASSERT_TRUE(test::waitUntil([&] { return count<ViewerSelectedElementTextUpdated>() == 1; }));
    EXPECT_EQ(dialogs.asked.back().title, "Editar texto");
    EXPECT_EQ(dialogs.asked.back().initialValue, "1");
    EXPECT_EQ(sent<ViewerSelectedElementTextUpdated>()[0].text, "7 ");  // as typed
    EXPECT_EQ(annotation(marker).text, "7 ");
}

TEST_F(ViewerCanvasTest, DropsTakeAPathAndLandAtThePreviewCorner) {
    const QString shot = writeImage("shot.png", {300, 200});
    const QSize box = canvas->size();
    ViewerCanvasDropTarget target(bloc, canvas.release());  // the target owns the canvas now
    target.resize(box);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));

    // The payload is the one a tile of the strip carries.
    std::unique_ptr<QMimeData> blank(RecentStripThumbnailTile::dragPayload(QStringLiteral("   "), QPoint(30, 20)));
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, blank.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&target, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(target.isHovering());

    std::unique_ptr<QMimeData> payload(RecentStripThumbnailTile::dragPayload(" " + shot + " ", QPoint(30, 20)));
    QDragEnterEvent enter(QPoint(200, 150), Qt::CopyAction, payload.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(target.isHovering());
    QDropEvent drop(QPointF(200, 150), Qt::CopyAction, payload.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&target, &drop);
    EXPECT_FALSE(target.isHovering());
    ASSERT_EQ(count<ViewerImageAdded>(), 1);
    const auto added = sent<ViewerImageAdded>()[0];
    EXPECT_EQ(added.imagePath, shot);
    EXPECT_EQ(added.dropPoint, QPointF(170, 130));
    EXPECT_EQ(added.frameBorderColor, 0x33000000u);
    EXPECT_EQ(added.framePadding, 0.0);
}

}  // namespace
}  // namespace zentrova
