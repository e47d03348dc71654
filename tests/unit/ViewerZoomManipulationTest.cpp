// Moving and resizing images and drawing on them at display zooms other than 1, where a
// missing or doubled scale factor shows: what hangs on an image stays where the user sees it.
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/canvas/ViewerCanvas.h"
#include "ViewerScreenFixture.h"

#include <QTest>

namespace zentrova {
namespace {

using Helper = ViewerCompositionHelper;
using Space = AnnotationCoordinateSpace;

// Where everything is shown at the current zoom: the frame and picture of each image, the
// points of each mark.
struct Shown {
    std::map<QString, QRectF> frames;
    std::map<QString, QRectF> pictures;
    std::map<QString, std::vector<QPointF>> marks;
};

void expectNear(QPointF actual, QPointF expected, const char* what) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6) << what;
}

void expectNear(const QRectF& actual, const QRectF& expected, const char* what) {
    expectNear(actual.topLeft(), expected.topLeft(), what);
    expectNear(actual.bottomRight(), expected.bottomRight(), what);
}

// A capture at (100, 100) shown 400 x 300 at zoom 1, a frame nested in it, marks in each
// image space on both, and a free mark.
class ViewerZoomFixture : public test::ViewerScreenFixture {
protected:
    void openDocumentAt(double zoom) {
        const QString shot = writeImage("shot.png", {400, 300});
        const QString small = writeImage("small.png", {100, 80}, Qt::blue);
        ImageFrameComponent base = frameAt("base", shot, {100, 100, 400, 300});
        base.style.padding = 10;
        openDocument(shot, {base, frameAt("nested", small, {150, 150, 100, 80}, QStringLiteral("base")),
                            markAt("onBase", AnnotationType::arrow, {250, 20}, QPointF(300, 60), "base",
                                   Space::imageContent),
                            markAt("label", AnnotationType::text, {20, 200}, std::nullopt, "base", Space::imageFrame),
                            markAt("onNested", AnnotationType::rectangle, {10, 10}, QPointF(40, 30), "nested",
                                   Space::imageContent),
                            markAt("free", AnnotationType::arrow, {1200, 800}, QPointF(1300, 850))});
        ASSERT_EQ(elements().size(), 6u);
        bloc.add(ViewerZoomChanged{zoom});
        ASSERT_EQ(s().canvasZoom, zoom);
    }

    Shown shown() const {
        const double z = s().canvasZoom;
        Shown out;
        for (const auto& e : elements()) {
            if (const auto* image = std::get_if<ImageFrameComponent>(&e)) {
                out.frames[image->id] = Helper::imageFrameRect(*image, &elements(), z);
                out.pictures[image->id] = Helper::imageDrawRect(*image, &elements(), z);
            } else {
                const auto q = Helper::projectAnnotation(elements(), std::get<AnnotationElement>(e), z);
                std::vector<QPointF> points{q.position};
                if (q.endPosition) points.push_back(*q.endPosition);
                points.insert(points.end(), q.points.begin(), q.points.end());
                out.marks[q.id] = points;
            }
        }
        return out;
    }

    // Everything listed in `moved` is shown `delta` away from where it was; everything else
    // is where it was.
    static void expectShifted(const Shown& before, const Shown& after, const QSet<QString>& moved, QPointF delta) {
        for (const auto& [id, rect] : before.frames) {
            const QPointF d = moved.contains(id) ? delta : QPointF();
            expectNear(after.frames.at(id), rect.translated(d), qPrintable("frame " + id));
            expectNear(after.pictures.at(id), before.pictures.at(id).translated(d), qPrintable("picture " + id));
        }
        for (const auto& [id, points] : before.marks) {
            const QPointF d = moved.contains(id) ? delta : QPointF();
            ASSERT_EQ(after.marks.at(id).size(), points.size());
            for (size_t i = 0; i < points.size(); ++i) expectNear(after.marks.at(id)[i], points[i] + d, qPrintable(id));
        }
    }

    // The stored rectangle the screen sends for a frame dragged to `display`.
    QRectF storedRect(const QString& id, const QRectF& display) const {
        return Helper::logicalFrameRectFromDisplayRect(display, elements(), image(id).parentId(), s().canvasZoom);
    }
};

class ViewerZoomManipulationTest : public ViewerZoomFixture, public ::testing::WithParamInterface<double> {};

TEST_P(ViewerZoomManipulationTest, MovingAnImageTakesWhatHangsOnItTheSameDistanceOnScreen) {
    openDocumentAt(GetParam());
    const double z = GetParam();

    // A top-level frame keeps its stored top-left on screen: moved 30 right, 20 down.
    Shown before = shown();
    bloc.add(ViewerElementMoved{"base", QPointF(130, 120)});
    expectShifted(before, shown(), {"base", "nested", "onBase", "label", "onNested"}, QPointF(30, 20));

    // A nested frame moves in its parent's stored units, shown z times.
    before = shown();
    bloc.add(ViewerElementMoved{"nested", image("nested").position + QPointF(20, 10)});
    expectShifted(before, shown(), {"nested", "onNested"}, QPointF(20, 10) * z);
}

TEST_P(ViewerZoomManipulationTest, ResizingAnImageLeavesThePictureAndWhatIsOnItStill) {
    openDocumentAt(GetParam());

    // The capture's top-left corner dragged 10 right and 6 down on screen.
    Shown before = shown();
    const QRectF dragged = before.frames.at("base").adjusted(10, 6, 0, 0);
    QRectF stored = storedRect("base", dragged);
    bloc.add(ViewerElementResized{"base", stored.size(), stored.topLeft()});
    Shown after = shown();
    expectNear(after.frames.at("base"), dragged, "the frame follows the pointer");
    after.frames["base"] = before.frames.at("base");
    expectShifted(before, after, {}, {});

    // The nested frame's bottom-right corner dragged out by (20, 10) on screen.
    before = shown();
    const QRectF grown = before.frames.at("nested").adjusted(0, 0, 20, 10);
    stored = storedRect("nested", grown);
    bloc.add(ViewerElementResized{"nested", stored.size(), stored.topLeft()});
    after = shown();
    expectNear(after.frames.at("nested"), grown, "the nested frame follows the pointer");
    after.frames["nested"] = before.frames.at("nested");
    expectShifted(before, after, {}, {});
}

TEST_P(ViewerZoomManipulationTest, MarksDrawnOnAnImageStayOnThePictureWhereTheyWereDrawn) {
    openDocumentAt(GetParam());
    const QRectF nested = shown().frames.at("nested");
    const QRectF base = shown().frames.at("base");
    const QPointF p = nested.topLeft() + QPointF(nested.width() * 0.2, nested.height() * 0.3);
    const QPointF m = nested.topLeft() + QPointF(nested.width() * 0.5, nested.height() * 0.4);
    const QPointF q = nested.topLeft() + QPointF(nested.width() * 0.8, nested.height() * 0.7);
    const QPointF onBase = base.bottomRight() - QPointF(base.width() * 0.1, base.height() * 0.1);

    const auto draw = [&](AnnotationType tool, std::vector<QPointF> points) {
        bloc.add(ViewerToolChanged{tool});
        bloc.add(ViewerAnnotationStarted{points.front()});
        for (size_t i = 1; i < points.size(); ++i) bloc.add(ViewerAnnotationUpdated{points[i]});
        bloc.add(ViewerAnnotationFinished{});
        return last().id;
    };
    const QString arrow = draw(AnnotationType::arrow, {p, q});
    const QString pencil = draw(AnnotationType::pencil, {p, m, q});
    const QString marker = draw(AnnotationType::stepMarker, {onBase});
    bloc.add(ViewerTextAdded{m, QStringLiteral("Aqui")});
    const QString text = last().id;

    const auto pictureOf = [&](const QString& id) { return shown().pictures.at(id); };
    for (const QString& id : {arrow, pencil, text}) EXPECT_EQ(annotation(id).attachedImageId, "nested");
    EXPECT_EQ(annotation(marker).attachedImageId, "base");
    expectNear(shown().marks.at(arrow)[0], p, "arrow start");
    expectNear(shown().marks.at(arrow)[1], q, "arrow end");
    const auto stroke = shown().marks.at(pencil);
    expectNear(stroke.front(), p, "pencil start");
    expectNear(stroke.back(), q, "pencil end");
    expectNear(stroke[stroke.size() - 2], m, "pencil middle");
    expectNear(shown().marks.at(marker)[0], onBase, "marker");
    expectNear(shown().marks.at(text)[0], m, "text");

    // At zoom 1 every mark is on the same spot of its picture.
    const QRectF pictureBefore = pictureOf("nested");
    bloc.add(ViewerZoomChanged{1.0});
    const QRectF pictureAfter = pictureOf("nested");
    const auto onPicture = [](QPointF point, const QRectF& picture) {
        return QPointF((point.x() - picture.left()) / picture.width(), (point.y() - picture.top()) / picture.height());
    };
    expectNear(onPicture(shown().marks.at(arrow)[1], pictureAfter), onPicture(q, pictureBefore), "arrow at zoom 1");
    expectNear(onPicture(shown().marks.at(text)[0], pictureAfter), onPicture(m, pictureBefore), "text at zoom 1");
}

INSTANTIATE_TEST_SUITE_P(Zooms, ViewerZoomManipulationTest, ::testing::Values(0.5, 1.0, 2.0));

// The same at zoom 2 through the canvas, with the pointer as the user moves it.
class ViewerZoomCanvasTest : public ViewerZoomFixture {
protected:
    void SetUp() override { canvas = showCanvas(); }
    void drag(QPointF from, QPointF to) { dragAcross(canvas.get(), from, to); }
    std::unique_ptr<ViewerCanvas> canvas;
};

TEST_F(ViewerZoomCanvasTest, DraggingANestedFrameAnEdgeAndDrawingAtZoomTwo) {
    openDocumentAt(2.0);
    canvas->setView(2.0, std::nullopt);

    // Select the nested frame with a click, then drag it by (40, 20) on screen.
    Shown before = shown();
    const QPointF grab = before.frames.at("nested").center() + QPointF(0, 40);
    QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, grab.toPoint());
    ASSERT_EQ(s().selectedElementId, "nested");
    drag(grab, grab + QPointF(40, 20));
    expectShifted(before, shown(), {"nested", "onNested"}, QPointF(40, 20));
    EXPECT_EQ(s().undoStack.size(), 1u);

    // The capture's left edge, well below the nested frame, dragged 30 right: only the
    // frame's edge moves on screen.
    before = shown();
    const QPointF edge(before.frames.at("base").left() + 5, before.frames.at("base").bottom() - 60);
    drag(edge, edge + QPointF(30, 0));
    Shown after = shown();
    expectNear(after.frames.at("base"), before.frames.at("base").adjusted(30, 0, 0, 0), "left edge");
    after.frames["base"] = before.frames.at("base");
    expectShifted(before, after, {}, {});

    // An arrow drawn across the nested picture lies where the pointer went.
    bloc.add(ViewerToolChanged{AnnotationType::arrow});
    const QPointF from = shown().frames.at("nested").topLeft() + QPointF(30, 30);
    drag(from, from + QPointF(80, 50));
    EXPECT_EQ(last().attachedImageId, "nested");
    expectNear(shown().marks.at(last().id)[0], from, "arrow start");
    expectNear(shown().marks.at(last().id)[1], from + QPointF(80, 50), "arrow end");
}

}  // namespace
}  // namespace zentrova
