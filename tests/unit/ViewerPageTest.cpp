// The editor page: zoom rules, canvas sizing, shortcuts and guarded sections, on the real
// widgets with a real editor state machine.
#include "features/viewer/presentation/canvas/ViewerCanvas.h"
#include "features/viewer/presentation/page/ViewerPage.h"
#include "features/viewer/presentation/page/ViewerSectionBoundary.h"
#include "features/viewer/presentation/page/ViewerViewportTransformService.h"
#include "features/viewer/presentation/page/ViewerWindowHost.h"
#include "features/viewer/presentation/page/ViewerZoomControls.h"
#include "features/viewer/presentation/strip/RecentStripSaveIndicator.h"
#include "features/viewer/presentation/toolbar/ViewerToolbar.h"
#include "ViewerScreenFixture.h"
#include "support/HeldPipe.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

namespace zentrova {
namespace {

using Transform = ViewerViewportTransformService;

// Builds a state holding one image frame "a" at (10, 10) with the given content size. The default
// 3000 x 3000 canvas lets a 1000-wide image reach a maximum zoom of 3000 / 1000 = 3.
ViewerState stateWithImage(QSizeF imageSize, QSizeF canvas = {3000, 3000}, double zoom = 1.0) {
    ViewerState state;
    ImageFrameComponent image;
    image.id = QStringLiteral("a");
    image.path = QStringLiteral("a.png");
    image.position = QPointF(10, 10);
    image.contentSize = imageSize;
    image.transform = {image.position, imageSize, QPointF(0, 0)};
    state.frame = FrameState::create(canvas, {image}, 0xFF111111);
    // The zoom is set on the state directly, so no event goes through the editor.
    state.canvasZoom = zoom;
    return state;
}

// These rules are pure static functions on the page and the transform service, so no window is
// needed.
TEST(ViewerZoomRules, FitAndMaximumZoom) {
    const ViewerState empty;
    EXPECT_EQ(ViewerPage::_maxZoomForState(empty), 3.0);
    // With no frame, fit zoom is 1.0 whatever the viewport size.
    EXPECT_EQ(ViewerPage::_fitZoomForState(empty, {800, 600}), 1.0);

    const ViewerState image = stateWithImage({1000, 500});
    EXPECT_EQ(ViewerPage::_fitZoomForState(image, {0, 0}), 1.0);  // before the first layout
    // The expectations match 48 taken off the viewport before dividing by the image size. The
    // width gives (548 − 48) / 1000 = 0.5 and the height gives (548 − 48) / 500 = 1.0; the smaller
    // of the two wins.
    EXPECT_DOUBLE_EQ(ViewerPage::_fitZoomForState(image, {1048, 1048}), 1.0);
    EXPECT_DOUBLE_EQ(ViewerPage::_fitZoomForState(image, {548, 548}), 0.5);
    // The image bounds the zoom: 3000 / 1000 = 3, 1500 / 1000 = 1.5, and never below 0.1.
    EXPECT_EQ(ViewerPage::_maxZoomForState(image), 3.0);
    // A 1500-wide canvas over the same 1000-wide image caps the zoom at 1500 / 1000 = 1.5.
    EXPECT_EQ(ViewerPage::_maxZoomForState(stateWithImage({1000, 500}, {1500, 900})), 1.5);
    // 100 / 5000 = 0.02 is lifted to the 0.1 floor. A zero second size falls back to the 3.0
    // default.
    EXPECT_EQ(Transform::resolveMaxZoom({100, 100}, {5000, 5000}), 0.1);
    EXPECT_EQ(Transform::resolveMaxZoom({100, 100}, {0, 0}), 3.0);
    // The third argument caps the fit zoom: a huge viewport still gives only 1.5.
    EXPECT_EQ(Transform::resolveFitZoom({1000, 500}, {10000, 10000}, 1.5), 1.5);
}

TEST(ViewerZoomRules, CanvasFollowsTheViewportWithinLimits) {
    // The canvas never goes below 320 x 220, and its width is cut to 12000.
    EXPECT_EQ(ViewerCanvasResizePolicy::expectedCanvasSize({300, 200}), QSizeF(320, 220));
    EXPECT_EQ(ViewerCanvasResizePolicy::expectedCanvasSize({20000, 900}), QSizeF(12000, 900));
    // Aligned means within half a unit: 0.4 off still counts as aligned, and 0.5 off does not.
    EXPECT_TRUE(ViewerCanvasResizePolicy::isCanvasAligned({800.4, 600}, {800, 600}));
    EXPECT_FALSE(ViewerCanvasResizePolicy::isCanvasAligned({800.5, 600}, {800, 600}));
}

TEST(ViewerZoomControlsLook, PercentLabelAndHighlights) {
    EXPECT_EQ(ViewerZoomControls::percentText(0.5), "50%");
    EXPECT_EQ(ViewerZoomControls::percentText(0.125), "13%");  // halves away from zero
    // 0.5 is drawn in amber and 0.73 is not.
    EXPECT_TRUE(ViewerZoomControls::isAmber(0.5));
    EXPECT_FALSE(ViewerZoomControls::isAmber(0.73));

    // The four callbacks do nothing, so only the look of the controls is checked here.
    ViewerZoomControls controls({[] {}, [] {}, [] {}, [] {}});
    const auto* actual = controls.findChild<QPushButton*>("zoomActual");
    // Highlighted: the label is white on the accent tint; otherwise dimmed on nothing.
    const auto highlighted = [&] {
        actual->ensurePolished();
        return actual->palette().color(actual->foregroundRole()) == QColor(Qt::white);
    };
    // A zoom of 0.99 still lights the actual-size button, and 0.97 does not.
    controls.setValues(0.99, 0.5, 0.75, true);
    EXPECT_TRUE(highlighted());
    controls.setValues(0.97, 0.5, 0.75, true);
    EXPECT_FALSE(highlighted());
}

// Each test gets a page shown over the fixture's editor state machine (`bloc`). Events the page
// sends are recorded in `events`.
class ViewerPageTest : public test::ViewerScreenFixture {
protected:
    void SetUp() override { page = showPage(); }
    // Clearing after the dispatch makes later counts see only the events the page itself sends.
    void setZoom(double zoom) {
        bloc.add(ViewerZoomChanged{zoom});
        events.clear();
    }
    // This needs at least one recorded zoom event; `back()` on an empty list would be undefined.
    double lastZoomSent() const { return sent<ViewerZoomChanged>().back().zoom; }
    QAbstractButton* button(const char* name) const { return page->findChild<QAbstractButton*>(name); }
    QString percent() const { return page->findChild<QLabel*>("zoomPercent")->text(); }

    std::unique_ptr<ViewerPage> page;
};

TEST_F(ViewerPageTest, ZoomStepsStayBetweenThreeQuartersAndTheMaximum) {
    struct Case {
        double from;
        bool zoomIn;
        double expected;
    };
    // With no image the maximum is 3.0.
    const Case cases[] = {{0.5, true, 0.75}, {0.5, false, 0.75}, {0.76, false, 0.75},
                          {2.95, true, 3.0}, {1.0, true, 1.1},   {1.0, false, 0.9}};
    // Worked cases: from 0.5, both in and out land on the 0.75 floor. From 0.76, out is clamped to
    // 0.75, and from 2.95, in is clamped to the 3.0 maximum. From 1.0, the steps are ±0.1.
    for (const auto& c : cases) {
        setZoom(c.from);
        if (c.zoomIn) page->_zoomIn(); else page->_zoomOut();
        // Each button press sends exactly one zoom event, whatever the clamping.
        ASSERT_EQ(count<ViewerZoomChanged>(), 1);
        EXPECT_NEAR(lastZoomSent(), c.expected, 1e-9) << c.from << (c.zoomIn ? " in" : " out");
    }
    setZoom(0.5);
    // At 0.5 the zoom is already below the floor, so zooming out is disabled.
    EXPECT_FALSE(button("zoomOut")->isEnabled());
    EXPECT_EQ(percent(), "50%");
    auto* label = page->findChild<QLabel*>("zoomPercent");
    label->ensurePolished();
    EXPECT_EQ(label->palette().color(label->foregroundRole()), QColor(0xFF, 0xD1, 0x80));  // amber
    setZoom(0.76);
    EXPECT_TRUE(button("zoomOut")->isEnabled());
    setZoom(2.0);
    // Actual size sends 1.0 whatever the zoom was.
    page->_setActualSize();
    EXPECT_EQ(lastZoomSent(), 1.0);
}

TEST_F(ViewerPageTest, FitUsesTheLastViewportAndTheWheelStepsOnce) {
    open(writeImage("shot.png", {1000, 500}));
    // The canvas area is what the toolbar (66) and the strip (176) leave of the page.
    page->resize(900, 548 + 66 + 176);
    // The viewport size is only known after a layout pass, so the test waits for it rather than
    // reading it at once.
    ASSERT_TRUE(test::waitUntil([&] { return page->lastViewportSize() == QSizeF(900, 548); }));
    events.clear();
    // The fit is worked out from the last viewport the page recorded.
    page->_fitToScreen();
    ASSERT_EQ(count<ViewerZoomChanged>(), 1);
    EXPECT_DOUBLE_EQ(lastZoomSent(), ViewerPage::_fitZoomForState(s(), QSizeF(900, 548)));
    EXPECT_LT(lastZoomSent(), 1.0);

    setZoom(1.0);
    // A big wheel turn towards the user is still one step out.
    QWheelEvent towards(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, -480), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
    // A delta of −480 is four wheel notches of 120, yet the zoom moves only one step, from 1.0 to
    // 0.9.
    page->_onPointerSignal(&towards);
    ASSERT_EQ(count<ViewerZoomChanged>(), 1);
    EXPECT_NEAR(lastZoomSent(), 0.9, 1e-9);
}

TEST_F(ViewerPageTest, TheCanvasIsResizedOncePerNewSizeAndNeverBelowItsMinimum) {
    page->resize(700, 500 + 66 + 176);
    events.clear();
    page->_layoutCanvasArea({700, 500});
    // Only requests for exactly 700 x 500 are counted below, since the earlier resize may send
    // other sizes.
    page->_layoutCanvasArea({700, 500});  // a second layout before the first request went out
    test::pump(50);
    int requests = 0;
    for (const auto& e : sent<ViewerCanvasResized>()) requests += e.size == QSizeF(700, 500);
    EXPECT_EQ(requests, 1);
    // The request reached the state machine, and the frame now has that canvas size.
    EXPECT_EQ(s().frame->canvasSize(), QSizeF(700, 500));

    // Below the smallest canvas: the request is 320 x 220, and the canvas box, larger than
    // the area, is clipped by it.
    events.clear();
    page->_layoutCanvasArea({300, 200});
    ASSERT_TRUE(test::waitUntil([&] { return count<ViewerCanvasResized>() >= 1; }));
    // A 300 x 200 area is raised to the 320 x 220 minimum.
    EXPECT_EQ(sent<ViewerCanvasResized>()[0].size, QSizeF(320, 220));
}

TEST_F(ViewerPageTest, ShortcutsUndoRedoAndDeleteButNotWhileTyping) {
    const QString shot = writeImage("shot.png", {400, 300});
    open(shot);
    const QString marker = place(AnnotationType::stepMarker, {100, 100});
    ASSERT_FALSE(marker.isEmpty());
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    events.clear();

    // Ctrl+Shift+Z must not count as undo.
    QTest::keyClick(page.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(count<ViewerUndoRequested>(), 0);
    QTest::keyClick(page.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(count<ViewerUndoRequested>(), 1);
    QTest::keyClick(page.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(count<ViewerRedoRequested>(), 1);

    // The marker is selected so that Delete has something to remove.
    bloc.add(ViewerElementSelected{marker});
    // A text field of the window has the focus: Backspace edits it.
    auto* field = new QLineEdit(QStringLiteral("abc"), page->toolbar()->contextArea());
    page->toolbar()->contextArea()->layout()->addWidget(field);
    field->show();
    field->setFocus();
    // The cursor goes to the end of the text, so Backspace removes the "c".
    field->end(false);
    test::pump(20);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(count<ViewerElementDeleted>(), 0);

    // Focus is taken back from the field; only then does Delete reach the page's shortcut.
    page->setFocus();
    QTest::keyClick(page.get(), Qt::Key_Delete);
    ASSERT_EQ(count<ViewerElementDeleted>(), 1);
    EXPECT_EQ(sent<ViewerElementDeleted>()[0].elementId, marker);
}

TEST_F(ViewerPageTest, EmptyStateOverAnEmptyCanvasOnly) {
    EXPECT_TRUE(page->showsEmptyState());
    open(writeImage("shot.png", {400, 300}));
    EXPECT_FALSE(page->showsEmptyState());
    EXPECT_FALSE(page->showsBusyIndicator());
}

TEST_F(ViewerPageTest, TheSaveIndicatorSaysWhatTheFileHolds) {
    const QString shot = writeImage("shot.png", {400, 300});
    open(shot);
    // A freshly opened capture with no edits shows the local-editing label.
    EXPECT_EQ(page->saveIndicator()->label(), "Edicion local");
    place(AnnotationType::stepMarker, {600, 400});
    // Export writes the annotated file; the label then changes once the save finishes.
    bloc.add(ViewerExportRequested{});
    ASSERT_TRUE(test::waitUntil([&] { return page->saveIndicator()->label() == "Imagen final guardada"; }));

    // An edit left unsaved comes back as a recovered session.
    place(AnnotationType::stepMarker, {650, 420});
    // The first state machine is closed before the second opens the same file, so the second reads
    // the draft left behind.
    test::await(bloc.close());
    // The reopened state machine shares the fixture's services, so it sees the same files and
    // settings.
    ViewerBloc reopened{clipboard, persistence, files, settings, share};
    ViewerPage second(reopened, projectBloc, dialogs);
    second.show();
    reopened.add(ViewerStarted{shot});
    ASSERT_TRUE(test::waitUntil([&] { return !reopened.state().isLoading && reopened.state().recoveredSession; }));
    EXPECT_EQ(second.saveIndicator()->label(), "Borrador recuperado");
}

TEST_F(ViewerPageTest, TheHostOpensHandedOverPathsAndKeepsUnsavedEditsWhenClosed) {
    const QString first = writeImage("first.png", {400, 300});
    const QString second = writeImage("second.png", {300, 200}, Qt::blue);
    EventChannel<QString> paths;
    QWidget window;
    // The start path is padded with blanks; the host trims them before it sends `ViewerStarted`.
    auto* host = new ViewerWindowHost(bloc, projectBloc, QStringLiteral("  ") + first + QStringLiteral(" "), &paths,
                                      std::make_unique<test::ScriptedDialogs>(), &window);
    window.resize(1200, 800);
    host->resize(window.size());
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return !s().isLoading && !elements().empty(); }));
    EXPECT_EQ(sent<ViewerStarted>().front().imagePath, first);  // trimmed

    // A blank path is dropped: after `second` only two starts are counted.
    paths.send(QStringLiteral("   "));  // blank: nothing
    paths.send(second);
    ASSERT_EQ(count<ViewerStarted>(), 2);
    EXPECT_EQ(host->currentImagePath(), second);
    ASSERT_TRUE(test::waitUntil([&] { return !s().isLoading && bloc.imagePath() == second; }));

    // Closing with an edit the file lacks: the window waits for the draft, then closes.
    place(AnnotationType::stepMarker, {100, 100});
    // The first close is held back while the draft for the unsaved marker is written.
    window.close();
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return !window.isVisible(); }));
    EXPECT_TRUE(QFile::exists(ViewerDocumentPersistenceService::recoveryDraftPathForImage(second)));
}

// A close that waits behind a save stuck on a folder that stopped answering (here the capture
// is a pipe nobody writes): the page takes no more edits, and a later close is held only for
// a while, then goes through instead of keeping the window open for good.
TEST_F(ViewerPageTest, AClosingStuckBehindASaveGivesWayToALaterClose) {
    // The original bytes are kept so the pipe can hand them to the stuck save at the end.
    const QString shot = writeImage("stuck.png", {400, 300});
    QFile image(shot);
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    const QByteArray original = image.readAll();
    image.close();
    QWidget window;
    // No path channel is given: this host only opens `shot`.
    auto* host = new ViewerWindowHost(bloc, projectBloc, shot, nullptr, std::make_unique<test::ScriptedDialogs>(),
                                      &window);
    window.resize(1200, 800);
    host->resize(window.size());
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return !s().isLoading && !elements().empty(); }));
    place(AnnotationType::stepMarker, {100, 100});

    ASSERT_TRUE(QFile::remove(shot));
    // The capture is replaced by a pipe with no writer, so the export's read of it blocks.
    test::HeldPipe pipe(QFile::encodeName(shot));
    ASSERT_TRUE(pipe.made());
    bloc.add(ViewerExportRequested{});
    // Once the save has the pipe open, it is stuck.
    ASSERT_TRUE(pipe.waitForReader());

    // The close patience is cut to 300 ms for this test.
    ViewerWindowHost::setCloseStepPatienceForTesting(300);
    window.close();
    EXPECT_TRUE(window.isVisible());
    // While the close waits, the host is disabled and takes no edits.
    EXPECT_FALSE(host->isEnabled());
    window.close();  // at once: still waiting for the step
    EXPECT_TRUE(window.isVisible());
    // 400 ms is past the 300 ms patience, so the next close goes through.
    test::pump(400);
    window.close();
    EXPECT_FALSE(window.isVisible());
    // The patience is a static setting, so it is put back for the tests that follow.
    ViewerWindowHost::setCloseStepPatienceForTesting(ViewerWindowHost::kCloseStepPatienceMs);

    // Let the save go on, so that nothing is left blocked behind the test.
    pipe.release(original);
    test::await(bloc.close());
}

// The section builds its content through the given factory. The factory throws while `fail` is
// true, and the section then shows its fallback.
TEST(ViewerSectionBoundaryTest, AFailingSectionShowsItsFallbackAndCanBeRetried) {
    bool fail = true;
    ViewerSectionBoundary section(
        QStringLiteral("canvas"),
        [&](QWidget* parent) -> QWidget* {
            if (fail) throw std::runtime_error("sin lienzo");
            auto* label = new QLabel(QStringLiteral("lienzo"), parent);
            return label;
        },
        66);
    ASSERT_TRUE(section.failure());
    EXPECT_EQ(section.height(), 66);
    const auto labels = section.findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    // The fallback label names the section passed in, "canvas".
    EXPECT_EQ(labels.front()->text(), "Error en canvas");
    auto* retry = section.findChild<QPushButton*>();
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), "Reintentar seccion");

    // With `fail` cleared, Retry runs the factory again, and the label it returns becomes the
    // content.
    fail = false;
    retry->click();
    EXPECT_FALSE(section.failure());
    ASSERT_TRUE(qobject_cast<QLabel*>(section.content()));
    EXPECT_EQ(qobject_cast<QLabel*>(section.content())->text(), "lienzo");
}

}  // namespace
}  // namespace zentrova
