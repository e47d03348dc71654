// Clip sessions in the floating panel, with the real state machines, a desktop mouse the
// test plays and a screen that can hold a capture until the test lets it finish.
#include "core/navigation/ShellPage.h"
#include "core/services/CaptureService.h"
#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/services/NativeScreenCaptureService.h"
#include "core/utils/Await.h"
#include "platform/ScreenGrabber.h"
#include "core/storage/StorageService.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/capture/presentation/CaptureBloc.h"
#include "features/floating_button/presentation/ClipCaptureNamingDialog.h"
#include "features/floating_button/presentation/ClipSession.h"
#include "features/floating_button/presentation/ClipSessionFinishedDialog.h"
#include "features/floating_button/presentation/FloatingButtonBloc.h"
#include "features/floating_button/presentation/FloatingButtonBody.h"
#include "features/floating_button/presentation/PanelButton.h"
#include "features/floating_button/presentation/RegionSelectionSurface.h"
#include "features/projects/data/ProjectFolderWatchService.h"
#include "features/projects/data/ProjectRepository.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "features/step_report/data/ClipSessionFiles.h"
#include "features/step_report/data/ClipStepRecorder.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace zentrova {
namespace {

using platform::MouseButton;

// The desktop's mouse as the test plays it. A click is a press and a release that both fall
// between two reads, the case that looking at the buttons alone would miss.
struct MouseScript {
    struct Button {
        bool down = false;
        int presses = 0;
    };
    std::array<Button, 2> buttons{};
    Button& at(MouseButton b) { return buttons[static_cast<int>(b)]; }
    void press(MouseButton b) {
        at(b).down = true;
        ++at(b).presses;
    }
    void release(MouseButton b) { at(b).down = false; }
    void click(MouseButton b) { ++at(b).presses; }
};

class ScriptedMouse : public platform::GlobalMouse {
public:
    explicit ScriptedMouse(std::shared_ptr<MouseScript> script) : _script(std::move(script)) {}
    platform::MouseButtonReading read(MouseButton button) override {
        MouseScript::Button& b = _script->at(button);
        const platform::MouseButtonReading reading{b.down, b.presses};
        b.presses = 0;
        return reading;
    }

private:
    std::shared_ptr<MouseScript> _script;
};

struct MenuLog {
    int notes = 0;
    int dismissals = 0;
};
class LoggedMenus : public platform::ContextMenus {
public:
    explicit LoggedMenus(std::shared_ptr<MenuLog> log) : _log(std::move(log)) {}
    void noteOpenMenus() override { ++_log->notes; }
    void dismissOpenedSinceNote() override { ++_log->dismissals; }

private:
    std::shared_ptr<MenuLog> _log;
};

// A small desktop; every grab is counted and can be held until the test lets it go.
class HeldScreen : public NativeScreenCaptureService {
public:
    HeldScreen() : NativeScreenCaptureService(nullptr) {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        _png = test::encodeImage(image);
        _released.setSingleShot(true);
    }
    int grabs = 0;
    bool hold = false;
    void release() {
        hold = false;
        _released.start(0);
    }
    QCoro::Task<QByteArray> capturePngBytes(std::optional<QRectF>) override {
        ++grabs;
        if (hold) {
            const int released = co_await async::waitForAny(&_released, -1, &QTimer::timeout);
            Q_UNUSED(released);
        }
        QByteArray png = _png;
        co_return png;
    }

private:
    QByteArray _png;
    QTimer _released;
};

class ClipSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(596, 96);
        window.show();
        body->resize(window.size());
        body->show();
        ASSERT_TRUE(body->clipSession());
        body->clipSession()->setInputForTesting(std::make_unique<ScriptedMouse>(mouse),
                                                std::make_unique<LoggedMenus>(menus));
        body->clipSession()->setFinishedDialogCloseDelayForTesting(300);
        QObject::connect(body->clipSession(), &ClipSession::finishedDialogShown, [this] { ++finishedDialogs; });
        QObject::connect(body->clipSession(), &ClipSession::namingDialogShown, [this] { ++namingDialogs; });
        QObject::connect(body->clipSession(), &ClipSession::ended, [this] { ++endings; });
        folder = folders.makeFolder("qa/Login");
        floating.add(FloatingButtonQuickSlotFolderSelected{0, folder});
        ASSERT_TRUE(test::waitUntil([&] { return floating.state().activeProject.has_value(); }));
        floating.add(FloatingButtonCaptureModeChanged{FloatingCaptureMode::clip});
    }
    void TearDown() override {
        screen.release();
        if (body && body->clipSession()->isRunning()) {
            floating.add(FloatingButtonClipSessionStopped{});
            test::waitUntil([&] { return !body->clipSession()->isRunning(); }, 3000);
        }
        // The panel goes before the fixture's services, and its waits still under way see it
        // gone and end (a wait left parked at the end of the run is memory never given back).
        delete body;
        body = nullptr;
        test::pump(150);
    }
    // Presses the capture button and draws the rectangle on the overlay.
    void startSession(QRect drawn = QRect(40, 30, 200, 150)) { startSessionIn(body, drawn); }
    void startSessionIn(FloatingButtonBody* panel, QRect drawn = QRect(40, 30, 200, 150)) {
        auto* capture = panel->findChild<PanelButton*>(QStringLiteral("floatingCaptureButton"));
        ASSERT_TRUE(capture);
        QTest::mouseClick(capture, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return floating.state().isRegionSelecting; }));
        auto* surface = panel->findChild<RegionSelectionSurface*>();
        ASSERT_TRUE(surface);
        QTest::mousePress(surface, Qt::LeftButton, {}, drawn.topLeft());
        QMouseEvent move(QEvent::MouseMove, drawn.bottomRight(), surface->mapToGlobal(drawn.bottomRight()),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(surface, &move);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, drawn.bottomRight());
    }
    ClipCaptureNamingDialog* namingDialog(FloatingButtonBody* panel = nullptr) const {
        for (auto* dialog : (panel ? panel : body)->findChildren<ClipCaptureNamingDialog*>()) {
            if (dialog->isVisible()) return dialog;
        }
        return nullptr;
    }
    // Answers the naming dialog once it is up.
    void answerNaming(std::optional<ClipCaptureNamingDecision> decision, FloatingButtonBody* panel = nullptr) {
        ASSERT_TRUE(test::waitUntil([&] { return namingDialog(panel) != nullptr; })) << "no naming dialog";
        Q_EMIT namingDialog(panel)->finished(std::move(decision));
        ASSERT_TRUE(test::waitUntil([&] { return namingDialog(panel) == nullptr; }));
    }
    // Waits until the session looks at the mouse for the next click (the window is hidden
    // and the dialogs are gone), then lets a little more time pass.
    void waitForClickWait() {
        ASSERT_TRUE(test::waitUntil([&] { return !window.isVisible() && namingDialog() == nullptr; }));
        test::pump(ClipSession::kPrepareWaitMs + 60);
    }
    // A session named "p" with the pattern on, waiting for its first click.
    void startCountingSession() {
        startSession();
        answerNaming(ClipCaptureNamingDecision{.baseName = "p", .sequenceSeed = "1", .usePattern = true});
        waitForClickWait();
    }
    // The finished dialog once it is on screen; none before.
    ClipSessionFinishedDialog* shownFinishedDialog() const {
        for (auto* dialog : body->findChildren<ClipSessionFinishedDialog*>()) {
            if (dialog->isVisible()) return dialog;
        }
        return nullptr;
    }
    QStringList captures() const {
        return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    }
    int successes() const { return static_cast<int>(captures().size()); }

    test::ScopedUserFolders folders;
    StorageService storage;
    FileSystemService files;
    ProjectRepository repository{storage, files};
    ProjectFolderWatchService watcher{3000};
    ProjectBloc projectBloc{repository, storage, watcher};
    CaptureRepository history{storage};
    HeldScreen screen;
    CaptureService capture{files, screen};
    ClipboardService clipboard;
    CaptureBloc captureBloc{history, capture, clipboard};
    FloatingButtonBloc floating{captureBloc, projectBloc, repository};
    QWidget window;
    FloatingButtonBody* body = new FloatingButtonBody(floating, &captureBloc, &window);
    std::shared_ptr<MouseScript> mouse = std::make_shared<MouseScript>();
    std::shared_ptr<MenuLog> menus = std::make_shared<MenuLog>();
    QString folder;
    int namingDialogs = 0;
    int finishedDialogs = 0;
    int endings = 0;
};

TEST_F(ClipSessionTest, WithThePatternEveryClickIsOneNamedCaptureAndTheRightClickEndsWithTheFinishedDialog) {
    startSession();
    answerNaming(ClipCaptureNamingDecision{.baseName = "paso", .sequenceSeed = "01", .usePattern = true});
    for (int i = 1; i <= 3; ++i) {
        waitForClickWait();
        mouse->click(MouseButton::left);
        ASSERT_TRUE(test::waitUntil([&] { return successes() == i; })) << i;
    }
    EXPECT_EQ(captures(), (QStringList{"paso-01.png", "paso-02.png", "paso-03.png"}));
    EXPECT_EQ(namingDialogs, 1);  // the pattern names the later captures
    EXPECT_FALSE(window.isVisible());  // hidden between captures
    test::pump(100);
    mouse->click(MouseButton::right);
    ASSERT_TRUE(test::waitUntil([&] { return finishedDialogs == 1; }));
    EXPECT_FALSE(floating.state().isClipSessionActive);
    EXPECT_EQ(menus->dismissals, 3);  // a menu the right click opened is closed
    // The finished dialog closes by itself and the panel comes back in its place.
    ASSERT_TRUE(test::waitUntil([&] { return body->findChildren<ClipSessionFinishedDialog*>().isEmpty(); }, 3000));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), floating.state().windowSize().toSize());
    EXPECT_EQ(window.pos(), floating.state().position.toPoint());
    EXPECT_FALSE(body->showsClipNamingTransition());
    EXPECT_EQ(screen.grabs, 3);
}

TEST_F(ClipSessionTest, WithoutThePatternTheNamingDialogComesBeforeEveryCapture) {
    startSession();
    answerNaming(ClipCaptureNamingDecision{.baseName = "uno", .sequenceSeed = "", .usePattern = false});
    waitForClickWait();
    mouse->click(MouseButton::left);
    answerNaming(ClipCaptureNamingDecision{.baseName = "dos", .sequenceSeed = "7", .usePattern = false});
    waitForClickWait();
    mouse->click(MouseButton::left);
    ASSERT_TRUE(test::waitUntil([&] { return namingDialog() != nullptr; }));
    EXPECT_EQ(captures(), (QStringList{"dos-7.png", "uno.png"}));
    // "Cancelar" ends the session without the finished dialog.
    answerNaming(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return endings == 1; }));
    EXPECT_EQ(finishedDialogs, 0);
    EXPECT_FALSE(floating.state().isClipSessionActive);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ClipSessionTest, APressHeldLongCapturesOnceAfterItsRelease) {
    startSession();
    answerNaming(ClipCaptureNamingDecision{.baseName = "larga", .sequenceSeed = "1", .usePattern = true});
    waitForClickWait();
    mouse->press(MouseButton::left);
    test::pump(2000);
    EXPECT_EQ(screen.grabs, 0);
    mouse->release(MouseButton::left);
    ASSERT_TRUE(test::waitUntil([&] { return successes() == 1; }));
    test::pump(300);
    EXPECT_EQ(captures(), QStringList{"larga-1.png"});
}

TEST_F(ClipSessionTest, AClickWhileACaptureIsBeingWrittenIsTakenOnceForTheNextCapture) {
    startCountingSession();
    screen.hold = true;
    mouse->click(MouseButton::left);
    ASSERT_TRUE(test::waitUntil([&] { return screen.grabs == 1; }));
    mouse->click(MouseButton::left);  // made and finished while the first capture is pending
    test::pump(100);
    screen.release();
    ASSERT_TRUE(test::waitUntil([&] { return successes() == 2; }));
    test::pump(500);
    EXPECT_EQ(captures(), (QStringList{"p-1.png", "p-2.png"}));
    EXPECT_EQ(screen.grabs, 2);
}

TEST_F(ClipSessionTest, ARightClickWhileACaptureIsPendingEndsWithoutTheFinishedDialog) {
    startCountingSession();
    screen.hold = true;
    mouse->click(MouseButton::left);
    ASSERT_TRUE(test::waitUntil([&] { return screen.grabs == 1; }));
    mouse->click(MouseButton::right);
    ASSERT_TRUE(test::waitUntil([&] { return endings == 1; }));
    EXPECT_FALSE(floating.state().isClipSessionActive);
    EXPECT_EQ(finishedDialogs, 0);
    EXPECT_EQ(menus->dismissals, 3);  // that right click may have opened a menu too
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), floating.state().windowSize().toSize());
}

TEST_F(ClipSessionTest, ATinyRectangleEndsTheSessionBeforeAnyDialog) {
    startSession(QRect(40, 30, 2, 2));
    ASSERT_TRUE(test::waitUntil([&] { return endings == 1; }));
    test::pump(200);
    EXPECT_EQ(namingDialogs, 0);
    EXPECT_EQ(finishedDialogs, 0);
    EXPECT_FALSE(floating.state().isClipSessionActive);
    EXPECT_FALSE(floating.state().isRegionSelecting);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), floating.state().windowSize().toSize());
}

TEST_F(ClipSessionTest, AModeChangeEndsTheSessionAtTheNextLook) {
    startCountingSession();
    floating.add(FloatingButtonCaptureModeChanged{FloatingCaptureMode::region});
    ASSERT_TRUE(test::waitUntil([&] { return endings == 1; }));
    EXPECT_FALSE(floating.state().isClipSessionActive);
    EXPECT_EQ(screen.grabs, 0);
    EXPECT_EQ(menus->dismissals, 0);  // no right click, so no menu of the application to close
    ASSERT_TRUE(test::waitUntil([&] { return body->findChildren<ClipSessionFinishedDialog*>().isEmpty(); }, 3000));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ClipSessionTest, ACaptureThatFailsEndsTheSessionAtOnceWithoutWaitingOutTheDeadline) {
    startCountingSession();
    // The project folder cannot be written: the capture fails.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile(folder).open(QIODevice::WriteOnly));
    mouse->click(MouseButton::left);
    ASSERT_TRUE(test::waitUntil([&] { return endings == 1; }, 3000));  // the deadline is 12 s
    EXPECT_EQ(finishedDialogs, 0);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ClipSessionTest, AShellDestroyedDuringASessionLeavesNoSessionBehind) {
    // The floating role's real screen: the page, its body and the capture card. At shutdown
    // the page goes while the state machines stay.
    auto* page = new ShellPage(floating, captureBloc);
    page->resize(596, 96);
    page->show();
    auto* pageBody = page->findChild<FloatingButtonBody*>();
    ASSERT_TRUE(pageBody);
    pageBody->clipSession()->setInputForTesting(std::make_unique<ScriptedMouse>(mouse),
                                                std::make_unique<LoggedMenus>(menus));
    body->hide();
    startSessionIn(pageBody);
    answerNaming(ClipCaptureNamingDecision{.baseName = "p", .sequenceSeed = "1", .usePattern = true}, pageBody);
    test::pump(ClipSession::kPrepareWaitMs + 100);
    ASSERT_TRUE(pageBody->clipSession()->isRunning());
    delete page;
    EXPECT_FALSE(floating.state().isClipSessionActive);
    test::pump(100);
}

TEST_F(ClipSessionTest, ACaptureWaitsOutTheHidingOfTheLastCardButNotOfAPanelHiddenLongAgo) {
    ShellPage page(floating, captureBloc);
    page.resize(596, 96);
    page.show();
    test::pump(200);  // the page settles at its docked place first
    page.hide();      // as the region overlay leaves it before asking for the capture
    test::pump(300);
    EXPECT_GE(page.msSinceHidden(), 250);
    ProjectEntity project = *floating.state().activeProject;
    const auto regionCapture = [&] {
        captureBloc.add(CaptureResetRequested{});
        captureBloc.add(CaptureRequested{.project = project, .region = QRectF(10, 10, 50, 40), .fileName = std::nullopt, .restoreWindow = false,
                                         .windowHiddenByCaller = true});
    };
    regionCapture();
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<CaptureSuccessViewer>(captureBloc.state()); }));
    // The card of that capture shows; the next capture takes it away and waits for it to go.
    test::pump(100);
    EXPECT_EQ(page.msSinceHidden(), -1);
    qint64 atStart = -2;
    const auto watch = QObject::connect(&captureBloc, &BlocBase::stateChanged, [&] {
        if (std::holds_alternative<CaptureInProgress>(captureBloc.state())) atStart = page.msSinceHidden();
    });
    regionCapture();
    QObject::disconnect(watch);
    EXPECT_GE(atStart, 0);
    EXPECT_LT(atStart, CaptureBloc::kCallerHiddenWaitMs);
}

TEST_F(ClipSessionTest, APanelDestroyedDuringASessionLeavesNoSessionBehind) {
    startCountingSession();
    ASSERT_TRUE(floating.state().isClipSessionActive);
    delete body;
    body = nullptr;
    EXPECT_FALSE(floating.state().isClipSessionActive);
    test::pump(100);  // the session's pending waits end quietly
    mouse->click(MouseButton::left);
    test::pump(200);
    EXPECT_EQ(screen.grabs, 0);
}

// With "Marcar el clic en cada captura" each capture's document gets its numbered marker over
// the click; every capture's step goes to the session's file; "Crear informe" asks for the
// report of the session's captures.
TEST_F(ClipSessionTest, EachClickIsKeptAsAStepAndMarkedWhenAskedAndTheFinishedDialogOffersTheReport) {
    ViewerDocumentPersistenceService persistence{files};
    ClipStepRecorder recorder{persistence};
    ClipSession* session = body->clipSession();
    session->setStepRecorder(&recorder);
    QPointF pointer;
    session->setPointerForTesting([&pointer] { return pointer; });
    std::vector<ClipStep> reported;
    QObject::connect(session, &ClipSession::reportRequested,
                     [&](const std::vector<ClipStep>& steps, const QString&) { reported = steps; });
    startSession();
    answerNaming(ClipCaptureNamingDecision{
        .baseName = "paso", .sequenceSeed = "1", .usePattern = true, .markClicks = true});
    // The fake desktop gives 320 x 240 pictures of the rectangle (about 200 x 150 units): a
    // unit is some 1.6 of its pixels. The third click lies outside the rectangle.
    const QRectF rect = session->rect();
    ASSERT_FALSE(rect.isEmpty());
    const QPointF clicks[] = {{10, 10}, {100.7, 5.2}, {-20, 40}};
    QPoint pixels[3];
    for (int i = 0; i < 3; ++i) {
        pixels[i] = QPoint(int(std::floor(clicks[i].x() * 320 / rect.width())),
                           int(std::floor(clicks[i].y() * 240 / rect.height())));
    }
    for (int i = 0; i < 3; ++i) {
        waitForClickWait();
        pointer = rect.topLeft() + clicks[i];
        mouse->click(MouseButton::left);
        ASSERT_TRUE(test::waitUntil([&] { return successes() == i + 1; })) << i;
    }
    const QString file = ClipSessionFiles::pathFor(folder, session->steps().front().sessionId);
    ASSERT_TRUE(test::waitUntil([&] { return ClipSessionFiles::readSession(file).size() == 3; }));
    const std::vector<ClipStep> steps = ClipSessionFiles::readSession(file);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].number, i + 1);
        EXPECT_EQ(QFileInfo(steps[i].imagePath).fileName(), QStringLiteral("paso-%1.png").arg(i + 1));
        EXPECT_EQ(steps[i].click, pixels[i]);
        EXPECT_EQ(steps[i].imageSize, QSize(320, 240));
        const auto loaded = test::await(persistence.loadFrameResultForImage({}, steps[i].imagePath));
        QStringList markers;
        for (const auto& element : loaded.frame->elements()) {
            const auto* a = std::get_if<AnnotationElement>(&element);
            if (a && a->type == AnnotationType::stepMarker) markers << a->text;
        }
        // A click outside the capture is kept, and marks nothing.
        EXPECT_EQ(markers, i < 2 ? QStringList{QString::number(i + 1)} : QStringList{});
    }

    mouse->click(MouseButton::right);
    ClipSessionFinishedDialog* finished = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (finished = shownFinishedDialog()) != nullptr; }));
    auto* report = finished->findChild<QPushButton*>(QStringLiteral("clipFinishedReport"));
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->isVisible());
    QTest::mouseClick(report, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return reported.size() == 3; }));
    EXPECT_EQ(reported, session->steps());
    EXPECT_TRUE(window.isVisible());
}

// A new session starts with the marking off, and a session without captures offers no report.
TEST_F(ClipSessionTest, TheMarkingStartsOffAndASessionWithoutCapturesOffersNoReport) {
    startSession();
    ClipCaptureNamingDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = namingDialog()) != nullptr; }));
    auto* mark = dialog->findChild<QCheckBox*>(QStringLiteral("clipNamingMarkClicks"));
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->isChecked());
    EXPECT_EQ(mark->text(), QStringLiteral("Marcar el clic en cada captura"));
    answerNaming(ClipCaptureNamingDecision{.baseName = "a", .sequenceSeed = "1", .usePattern = true});
    waitForClickWait();
    mouse->click(MouseButton::right);
    ClipSessionFinishedDialog* finished = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (finished = shownFinishedDialog()) != nullptr; }));
    EXPECT_FALSE(finished->findChild<QPushButton*>(QStringLiteral("clipFinishedReport"))->isVisible());
}

}  // namespace
}  // namespace zentrova
