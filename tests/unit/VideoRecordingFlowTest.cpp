// The recording flow in the floating panel: target choice, area, countdown, HUD, pause and
// stop, with the real state machines and shell and a recorder the test plays.
#include "core/navigation/FloatingShellGeometry.h"
#include "core/navigation/ShellPage.h"
#include "core/services/VideoRecordingRuntimeService.h"
#include "core/services/VideoRecordingService.h"
#include "core/utils/Await.h"
#include "core/utils/Failure.h"
#include "features/floating_button/presentation/FloatingButtonBody.h"
#include "features/floating_button/presentation/PanelButton.h"
#include "features/floating_button/presentation/RegionSelectionSurface.h"
#include "features/floating_button/presentation/VideoRecordingFlow.h"
#include "features/video/presentation/FloatingNotice.h"
#include "features/video/presentation/RecordingHudButton.h"
#include "features/video/presentation/VideoCountdownSurface.h"
#include "features/video/presentation/VideoRecordingHud.h"
#include "features/video/presentation/VideoStartFailureDialog.h"
#include "features/video/presentation/VideoTargetOptionTile.h"
#include "features/video/presentation/VideoTargetSelectionSurface.h"
#include "support/Await.h"
#include "support/FloatingStack.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

// A recording that ends with the file the test chooses.
class PlayedSession : public VideoRecordingSession {
    Q_OBJECT
public:
    // Counts each call. With holdPause set it suspends until released is emitted, so the pause
    // stays in progress for as long as the test wants, and only then flips the paused state.
    QCoro::Task<> togglePause() override {
        ++pauses;
        if (holdPause) co_await async::waitForAny(this, -1, &PlayedSession::released);
        _paused = !_paused;
    }
    // Returns result without waiting, so a stop finishes at once with whatever the test put there.
    QCoro::Task<VideoRecordingStopResult> stop() override {
        ++stops;
        co_return result;
    }
    bool isPaused() const override { return _paused; }
    QString outputPath() const override { return {}; }
    QString log() const override { return {}; }

    int pauses = 0;
    int stops = 0;
    bool holdPause = false;
    // By default a stop succeeds with 4096 in its second field; the empty-file test sets that
    // field to 0 before stopping.
    VideoRecordingStopResult result{true, 4096};

Q_SIGNALS:
    void released();

private:
    bool _paused = false;
};

// Records every start request's project and target in call order. It then either throws the set
// failure text as a Failure or hands out the shared session.
class PlayedRecorder : public VideoRecordingService {
public:
    using VideoRecordingService::VideoRecordingService;
    QCoro::Task<std::shared_ptr<VideoRecordingSession>> startRecording(ProjectEntity project,
                                                                       VideoRecordingTarget target) override {
        projects.push_back(project);
        targets.push_back(target);
        if (failure) throw Failure(*failure);
        std::shared_ptr<VideoRecordingSession> given = session;  // a copy: the test keeps its own
        co_return given;
    }
    bool excludeFloatingWindowFromCapture() override { return excludes; }

    std::vector<ProjectEntity> projects;
    std::vector<VideoRecordingTarget> targets;
    std::optional<QString> failure;
    bool excludes = false;
    std::shared_ptr<PlayedSession> session = std::make_shared<PlayedSession>();
};

// Builds the real floating stack and shell page with an active project folder and video mode. It
// collects the flow's notices and countdown steps from its signals so that tests can check them.
class VideoRecordingFlowTest : public ::testing::Test {
public:
    void SetUp() override {
        folder = folders.makeFolder("qa/Login");
        floating.add(FloatingButtonQuickSlotFolderSelected{0, folder});
        // Choosing the quick-slot folder is asynchronous, so video mode is set only once an active
        // project exists; that folder later reaches the recorder's calls.
        ASSERT_TRUE(test::waitUntil([&] { return floating.state().activeProject.has_value(); }));
        floating.add(FloatingButtonCaptureModeChanged{FloatingCaptureMode::video});
        // The shell gets the runtime and recorder by pointer. Both are fixture members that
        // outlive the page, which TearDown deletes.
        page = new ShellPage(floating, captureBloc, &runtime, &recorder);
        page->setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);  // as the floating role's window
        page->show();
        test::pump(200);  // docked at its place
        body = page->body();
        // Each countdown step is shortened to 40 ms so that the 3, 2, 1 countdown ends quickly.
        body->videoFlow()->setCountdownStepMsForTesting(40);
        QObject::connect(body->videoFlow(), &VideoRecordingFlow::noticeShown,
                         [this](const QString& text) { notices << text; });
        QObject::connect(body->videoFlow(), &VideoRecordingFlow::countdownStepShown,
                         [this](int n) { countdown.push_back(n); });
        // Taken after the first pump, this is the docked position that panelBack compares against.
        dockedPosition = floating.state().position;
    }
    // Deleting a null pointer does nothing, which the destroyed-panel test relies on after it sets
    // page to null.
    void TearDown() override { delete page; }

    void tapCapture() {
        auto* button = body->findChild<PanelButton*>(QStringLiteral("floatingCaptureButton"));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    VideoTargetSelectionSurface* targetSurface() const {
        auto* surface = body->findChild<VideoTargetSelectionSurface*>();
        // Gives null while the surface is missing or hidden, so waitUntil can poll until it
        // appears.
        return surface && surface->isVisible() ? surface : nullptr;
    }
    // Opens the target choice and picks the drawn area on it.
    void chooseArea() {
        tapCapture();
        ASSERT_TRUE(test::waitUntil([&] { return targetSurface() != nullptr; }));
        VideoTargetOptionTile* area = nullptr;
        // The last enabled tile in child order is the one clicked.
        for (auto* tile : targetSurface()->findChildren<VideoTargetOptionTile*>()) {
            if (tile->isEnabled()) area = tile;
        }
        ASSERT_TRUE(area);
        QTest::mouseClick(area, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return floating.state().isRegionSelecting; }));
    }
    // Draws an area on the overlay, in overlay units.
    void drawArea(QPoint from, QPoint to) {
        auto* surface = body->findChild<RegionSelectionSurface*>();
        ASSERT_TRUE(surface && surface->isVisible());
        QTest::mousePress(surface, Qt::LeftButton, {}, from);
        // Moving to the midpoint and then to the end makes the surface see a drag with movement,
        // not just a press and a release.
        QTest::mouseMove(surface, (from + to) / 2);
        QTest::mouseMove(surface, to);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
    }
    // Recording counts as started once the runtime holds a session and the flow is no longer busy
    // starting it.
    bool recording() const { return runtime.session() != nullptr && !body->isVideoFlowBusy(); }
    RecordingHudButton* hudButton(int index) const {
        auto buttons = body->findChild<VideoRecordingHud*>()->findChildren<RecordingHudButton*>();
        // Sorting by x makes index 0 the leftmost button, which the tests use as pause, and index
        // 1 the next one, used as stop.
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        return index < buttons.size() ? buttons[index] : nullptr;
    }
    // The panel at its docked place: collapsed, or slid out when the pointer is over it.
    bool panelBack() const {
        const FloatingButtonState& state = floating.state();
        // The place the window should occupy for the current state and hover, so both the
        // collapsed and the slid-out placement count as back.
        const QPoint place = FloatingShellGeometry::_effectiveWindowPosition(state, page->isHoverExpanded()).toPoint();
        // Back means the same docked position, the state's window size, that placement, and no
        // overlay, HUD, region selection or busy flow.
        return state.position == dockedPosition && page->size() == state.windowSize().toSize() &&
               page->pos() == place && !state.isVideoOverlayActive &&
               !floating.state().isVideoRecordingHud && !floating.state().isRegionSelecting && !body->isVideoFlowBusy();
    }

    // The stack is declared first, so the references below bind to members that are already built.
    test::FloatingStack stack;
    test::ScopedUserFolders& folders = stack.folders;
    FileSystemService& files = stack.files;
    CaptureBloc& captureBloc = stack.captureBloc;
    FloatingButtonBloc& floating = stack.floating;
    VideoRecordingRuntimeService runtime;
    PlayedRecorder recorder{files};
    QString folder;
    ShellPage* page = nullptr;
    FloatingButtonBody* body = nullptr;
    QPointF dockedPosition;
    QStringList notices;
    std::vector<int> countdown;
};

TEST_F(VideoRecordingFlowTest, AnAreaIsCountedDownRecordedFromTheHudPausedAndStopped) {
    chooseArea();
    drawArea({420, 330}, {100, 150});  // bottom right to top left
    ASSERT_TRUE(test::waitUntil([&] { return recording(); }));
    EXPECT_EQ(countdown, (std::vector<int>{3, 2, 1}));
    ASSERT_EQ(recorder.targets.size(), 1u);
    EXPECT_EQ(recorder.targets[0].label, QStringLiteral("Área personalizada"));
    // Dragging from bottom right to top left still gives the top-left corner as origin: x 100 to
    // 420 is 320 wide, and y 150 to 330 is 180 high.
    EXPECT_EQ(recorder.targets[0].rect, QRectF(100, 150, 320, 180));
    EXPECT_EQ(recorder.projects[0].folderPath, folder);
    // The HUD at the top of the display, centred, and the panel's buttons gone.
    const QRect display = QGuiApplication::primaryScreen()->availableGeometry();
    // While recording, the window is the 440 × 52 HUD, centred on the available area and 18 below
    // its top; a 1920-wide area at x 0 gives (1920 − 440) / 2 = 740.
    EXPECT_EQ(page->window()->size(), QSize(440, 52));
    EXPECT_EQ(page->window()->pos(), QPoint(display.x() + (display.width() - 440) / 2, display.y() + 18));
    EXPECT_TRUE(floating.state().isVideoRecordingHud);
    EXPECT_TRUE(body->findChild<VideoRecordingHud*>()->isVisible());
    EXPECT_FALSE(body->findChild<PanelButton*>(QStringLiteral("floatingCaptureButton"))->isVisible());

    QTest::mouseClick(hudButton(0), Qt::LeftButton);  // pause
    ASSERT_TRUE(test::waitUntil([&] { return runtime.isPaused(); }));
    EXPECT_EQ(recorder.session->pauses, 1);
    QTest::mouseClick(hudButton(0), Qt::LeftButton);  // resume
    ASSERT_TRUE(test::waitUntil([&] { return !runtime.isPaused() && !runtime.isBusy(); }));
    QTest::mouseClick(hudButton(1), Qt::LeftButton);  // stop
    // After the stop, the flow must give the panel back and clear the runtime's session; on
    // timeout the page geometry is printed.
    ASSERT_TRUE(test::waitUntil([&] { return panelBack() && runtime.session() == nullptr; }))
        << testing::PrintToString(page->geometry());
    EXPECT_EQ(recorder.session->stops, 1);
    EXPECT_EQ(notices, QStringList{QStringLiteral("Video guardado en la carpeta activa")});
    EXPECT_TRUE(body->findChild<PanelButton*>(QStringLiteral("floatingCaptureButton"))->isVisible());
}

TEST_F(VideoRecordingFlowTest, AnFfmpegThatEndsByItselfEndsTheRecordingWithWhatItWrote) {
    chooseArea();
    drawArea({10, 200}, {400, 500});
    ASSERT_TRUE(test::waitUntil([&] { return recording(); }));
    // The session ending by itself, with no stop from the HUD, must make the flow send exactly one
    // stop and show the interrupted notice.
    Q_EMIT recorder.session->recorderEnded();
    ASSERT_TRUE(test::waitUntil([&] { return panelBack() && runtime.session() == nullptr; }));
    EXPECT_EQ(recorder.session->stops, 1);
    EXPECT_EQ(notices, QStringList{QStringLiteral("La grabación se interrumpió: se guardó lo grabado hasta ese momento")});
}

TEST_F(VideoRecordingFlowTest, AStopWhileAPauseIsUnderWayLeavesTheRecordingAndItsHud) {
    chooseArea();
    drawArea({10, 200}, {400, 500});
    ASSERT_TRUE(test::waitUntil([&] { return recording(); }));
    // From here on, pause commands hang until released is emitted.
    recorder.session->holdPause = true;
    QTest::mouseClick(hudButton(0), Qt::LeftButton);  // pause, held by ffmpeg
    // Checked at once, with no waiting: the click has started the pause and it is still pending.
    ASSERT_TRUE(runtime.isBusy());
    test::await(body->videoFlow()->_stopVideoRecording());  // as the capture button asks
    // A stop during a pending pause is refused. No stop command is sent, no notice is shown, and
    // the session, the HUD state and the HUD window size all remain.
    EXPECT_EQ(recorder.session->stops, 0);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_NE(runtime.session(), nullptr);
    EXPECT_TRUE(floating.state().isVideoRecordingHud);
    EXPECT_EQ(page->window()->size(), QSize(440, 52));
    // Once released, the pause completes normally, so the refused stop left it intact.
    Q_EMIT recorder.session->released();
    ASSERT_TRUE(test::waitUntil([&] { return runtime.isPaused() && !runtime.isBusy(); }));
}

TEST_F(VideoRecordingFlowTest, ModeButtonsAndASecondStartDoNothingWhileARecordingRuns) {
    chooseArea();
    drawArea({10, 200}, {400, 500});
    ASSERT_TRUE(test::waitUntil([&] { return recording(); }));
    // Tapping screen mode mid-recording must leave the mode at video, and the pump shows that no
    // second start reached the recorder.
    body->_handleModeTap(FloatingCaptureMode::screen);
    EXPECT_EQ(floating.state().captureMode, FloatingCaptureMode::video);
    test::pump(50);
    EXPECT_EQ(recorder.targets.size(), 1u);
}

TEST_F(VideoRecordingFlowTest, AnEmptyFileIsReportedAsNotSaved) {
    // A successful stop with 0 in its second field must be reported as not saved.
    recorder.session->result = {true, 0};
    chooseArea();
    drawArea({10, 200}, {400, 500});
    ASSERT_TRUE(test::waitUntil([&] { return recording(); }));
    QTest::mouseClick(hudButton(1), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return panelBack(); }));
    EXPECT_EQ(notices, QStringList{QStringLiteral("La grabación no pudo guardarse correctamente")});
}

TEST_F(VideoRecordingFlowTest, CancellingTheChoiceOrDrawingTooSmallGivesThePanelBackWithoutACountdown) {
    struct Case {
        const char* name;
        std::function<void(VideoRecordingFlowTest&)> cancel;
    };
    // Three ways to abandon the start. They run in sequence in one fixture, so each must leave the
    // flow ready for the next tap, with no countdown and no start request.
    const std::vector<Case> cases{
        {"right click on the choice",
         [](VideoRecordingFlowTest& t) { QTest::mouseClick(t.targetSurface(), Qt::RightButton, {}, {50, 50}); }},
        {"Cancelar",
         [](VideoRecordingFlowTest& t) {
             for (auto* button : t.targetSurface()->findChildren<QAbstractButton*>()) {
                 if (button->text() == QStringLiteral("Cancelar")) QTest::mouseClick(button, Qt::LeftButton);
             }
         }},
        {"an area of 3 x 30", [](VideoRecordingFlowTest& t) {
             for (auto* tile : t.targetSurface()->findChildren<VideoTargetOptionTile*>()) {
                 if (tile->isEnabled()) QTest::mouseClick(tile, Qt::LeftButton);
             }
             ASSERT_TRUE(test::waitUntil([&] { return t.floating.state().isRegionSelecting; }));
             // A 3 × 30 drag must be rejected as too small and end the flow as a cancel.
             t.drawArea({100, 100}, {103, 130});
         }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tapCapture();
        ASSERT_TRUE(test::waitUntil([&] { return targetSurface() != nullptr; }));
        EXPECT_TRUE(floating.state().isVideoOverlayActive);
        c.cancel(*this);
        ASSERT_TRUE(test::waitUntil([&] { return panelBack(); }))
            << testing::PrintToString(page->geometry());
        EXPECT_TRUE(countdown.empty());
        EXPECT_TRUE(recorder.targets.empty());
        EXPECT_TRUE(body->findChild<PanelButton*>(QStringLiteral("floatingCaptureButton"))->isVisible());
    }
}

TEST_F(VideoRecordingFlowTest, AStartThatFailsShowsTheDialogThenTheNoticeAndGivesThePanelBack) {
    // The start throws this text as a Failure. The dialog detail and the later notice are both
    // expected to carry it with the prefix Exception:.
    recorder.failure = QStringLiteral("No se encontró ffmpeg empaquetado para iniciar la grabación.");
    QString detail;
    QObject::connect(body->videoFlow(), &VideoRecordingFlow::startFailureShown,
                     [&](const QString& text) { detail = text; });
    chooseArea();
    drawArea({10, 200}, {400, 500});
    VideoStartFailureDialog* dialog = nullptr;
    // The assignment inside the predicate keeps the found dialog for the checks below.
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = page->window()->findChild<VideoStartFailureDialog*>()); }));
    EXPECT_EQ(detail, QStringLiteral("Exception: No se encontró ffmpeg empaquetado para iniciar la grabación."));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Fallo al iniciar captura"));
    EXPECT_TRUE(notices.isEmpty());  // the notice follows the dialog
    EXPECT_EQ(runtime.session(), nullptr);
    for (auto* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->text() == QStringLiteral("OK")) QTest::mouseClick(button, Qt::LeftButton);
    }
    // Only after OK is clicked does the panel come back and the notice appear.
    ASSERT_TRUE(test::waitUntil([&] { return panelBack(); }));
    EXPECT_EQ(notices, QStringList{QStringLiteral("No se pudo iniciar la grabación: Exception: No se encontró ffmpeg "
                                                  "empaquetado para iniciar la grabación.")});
}

TEST_F(VideoRecordingFlowTest, APanelDestroyedWhileTheChoiceWaitsEndsTheFlowQuietly) {
    tapCapture();
    ASSERT_TRUE(test::waitUntil([&] { return targetSurface() != nullptr; }));
    // page is set to null after the delete so that TearDown's delete does nothing. The pump lets
    // the pending choice end with the page gone.
    delete page;
    page = nullptr;
    test::pump(100);
    EXPECT_TRUE(recorder.targets.empty());
    EXPECT_EQ(runtime.session(), nullptr);
}

// The HUD, 440 × 52, is centred on the area's display, 18 below its top. If the area covers that
// spot and the display's bottom is free, the HUD moves to 18 above the bottom.
TEST(VideoHudPlacementTest, TheHudSitsCentredAtTheTopOfTheAreasDisplayAndStepsOffTheArea) {
    struct Case {
        const char* name;
        QPointF origin;
        QSizeF size;
        QRectF area;
        QPointF expected;
        QPointF expectedClear;
    };
    // Second display: 1920 + (1280 − 440) / 2 = 2340. Narrow display: (450 − 440) / 2 = 5. Area
    // under the HUD: y is 1080 − 18 − 52 = 1010. When the area covers the whole display, no place
    // is clear and the HUD stays at the top.
    const std::vector<Case> cases{
        {"primary", {0, 0}, {1920, 1080}, {200, 300, 640, 360}, {740, 18}, {740, 18}},
        {"second display", {1920, 0}, {1280, 1024}, {2000, 400, 300, 300}, {1920 + 420, 18}, {1920 + 420, 18}},
        {"narrow display centred", {0, 0}, {450, 800}, {}, {5, 18}, {5, 18}},
        {"area under the HUD: to the display's bottom", {0, 0}, {1920, 1080}, {0, 0, 1920, 600}, {740, 18},
         {740, 1080 - 18 - 52}},
        {"whole display: nowhere clear", {0, 0}, {1920, 1080}, {0, 0, 1920, 1080}, {740, 18}, {740, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoTargetSelection selection;
        selection.anchorOrigin = c.origin;
        selection.anchorSize = c.size;
        selection.logicalArea = c.area;
        const QPointF position = VideoRecordingFlow::_resolveVideoHudPosition(selection);
        EXPECT_EQ(position, c.expected);
        EXPECT_EQ(VideoRecordingFlow::_resolveHudPositionClearOfArea(position, selection), c.expectedClear);
    }
}

}  // namespace
}  // namespace zentrova

#include "VideoRecordingFlowTest.moc"
