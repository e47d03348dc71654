// The eraser on the real canvas, clicked as a user clicks.
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/canvas/ViewerCanvas.h"
#include "ViewerScreenFixture.h"

#include <QTest>

namespace zentrova {
namespace {

class ViewerEraserTest : public test::ViewerScreenFixture, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override { canvas = showCanvas(); }
    void click(QPointF at) { QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, at.toPoint()); }
    std::unique_ptr<ViewerCanvas> canvas;
};

// A click that reaches no mark erases nothing, not even the capture under it; marks and
// images added to the capture go.
TEST_P(ViewerEraserTest, RemovesMarksAndAddedImagesButNeverTheCapture) {
    const double zoom = GetParam();
    const QString base = open(writeImage("shot.png", {400, 300}));  // at (550, 300)
    const QString added = addImage(writeImage("logo.png", {80, 60}, Qt::blue), QPointF(600, 350));
    ASSERT_EQ(image(added).parentImageId, base);
    bloc.add(ViewerZoomChanged{zoom});
    canvas->setView(zoom, std::nullopt);
    // On the capture, away from the added image: a mark there.
    const QPointF onCapture(550 + 300 * zoom, 300 + 200 * zoom);
    const QString mark = place(AnnotationType::rectangle, onCapture - QPointF(20, 20), onCapture + QPointF(20, 20));
    ASSERT_EQ(elements().size(), 3u);
    const size_t steps = s().undoStack.size();

    bloc.add(ViewerToolChanged{AnnotationType::eraser});
    events.clear();
    const QPointF missesTheMark(550 + 150 * zoom, 300 + 250 * zoom);
    click(missesTheMark);
    click({20, 20});  // the empty workspace
    EXPECT_EQ(count<ViewerElementDeleted>(), 0);
    EXPECT_EQ(elements().size(), 3u);
    EXPECT_EQ(s().undoStack.size(), steps);

    click(onCapture);
    EXPECT_EQ(elements().size(), 2u);
    EXPECT_THROW(annotation(mark), std::runtime_error);
    const QRectF shownAdded = ViewerCompositionHelper::imageFrameRect(image(added), &elements(), zoom);
    click(shownAdded.center());
    ASSERT_EQ(elements().size(), 1u);
    EXPECT_EQ(elementId(elements()[0]), base);
    EXPECT_EQ(count<ViewerElementDeleted>(), 2);
}

INSTANTIATE_TEST_SUITE_P(Zooms, ViewerEraserTest, ::testing::Values(1.0, 2.0));

}  // namespace
}  // namespace zentrova
