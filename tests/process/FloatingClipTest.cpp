// Clip sessions with the real floating process under Xvfb, a window manager and a
// compositor: the rectangle is drawn on the overlay, the naming dialog is answered with the
// keyboard, and the clicks are made in another application's window, as a tester would.
#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "features/capture/data/CaptureRepository.h"
#include "support/ChildProcess.h"
#include "support/ClickTargetColours.h"
#include "support/TestEnvironment.h"
#include "support/X11Desktop.h"
#include "support/Xdotool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using test::xdotool;

class FloatingShellClipTest : public ::testing::Test {
protected:
    // Where the click target stands, and the rectangle drawn inside it: the target is larger,
    // so the clicks (and the pointer drawn into a capture) stay outside the rectangle.
    static constexpr QRect kTarget{200, 200, 1200, 700};
    static constexpr QRect kDrawn{700, 400, 400, 300};

    virtual bool storesProject() const { return true; }
    // The target is a real window on the display, whatever platform the test itself uses.
    static QProcessEnvironment targetEnvironment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
        project = storesProject() ? test::storeProjectFolder(folders, "qa/Login") : folders.makeFolder("qa/Login");
        target = std::make_unique<test::ChildProcess>(
            QStringLiteral(ZENTROVA_CLICK_TARGET),
            QStringList{QString::number(kTarget.x()), QString::number(kTarget.y()), QString::number(kTarget.width()),
                        QString::number(kTarget.height())},
            targetEnvironment());
        ASSERT_TRUE(target->waitForLine([](const QString& l) { return l == "ready"; }, 20000))
            << target->standardError().toStdString();
        xdotool({"mousemove", "960", "1000"});
        panel = std::make_unique<test::ChildProcess>(QStringLiteral(ZENTROVA_EXECUTABLE), QStringList{},
                                                     folders.environment());
        ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == 18 - 96; }, 10000))
            << panel->standardError().toStdString();
    }
    void TearDown() override {
        panel.reset();
        target.reset();
    }

    QString window() const { return test::visibleWindow("^Zentrova - Pantalla flotante$"); }
    QRect geometry() const { return test::windowGeometry(window()); }
    bool docked() const { return geometry().y() == 18 - 96 && geometry().size() == QSize(596, 96); }

    // Slides the docked panel out and clicks the button whose centre lies `x` units from its
    // left end (capture 273, clip mode 430).
    void clickOnPanel(int x) {
        const QString at = QString::number(geometry().x() + x);
        xdotool({"mousemove", at, "5"});
        ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == 0; }, 4000));
        xdotool({"mousemove", at, "48"});
        test::pump(100);
        xdotool({"click", "1"});
    }
    static void drag(QPoint from, QPoint to) {
        xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())});
        xdotool({"mousedown", "1"});
        const QPoint middle = (from + to) / 2;
        xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y())});
        xdotool({"mousemove", QString::number(to.x()), QString::number(to.y())});
        xdotool({"mouseup", "1"});
    }
    // Clip mode, the capture button, and the rectangle drawn on the overlay.
    void startSession(QRect drawn = kDrawn) {
        clickOnPanel(430);
        test::pump(200);
        clickOnPanel(273);
        ASSERT_TRUE(test::waitUntil([&] { return geometry() == QRect(0, 0, 1920, 1080); }, 4000))
            << testing::PrintToString(geometry());
        test::pump(100);
        drag(drawn.topLeft(), drawn.bottomRight() + QPoint(1, 1));
    }
    bool namingDialogShown() const { return geometry().size() == QSize(560, 470); }
    bool finishedDialogShown() const { return geometry().size() == QSize(460, 260); }
    // Types into the naming dialog: the base name has the focus when it opens.
    void answerNaming(const QString& base, const QString& seed, bool pattern) {
        ASSERT_TRUE(test::waitUntil([&] { return namingDialogShown(); }, 5000)) << testing::PrintToString(geometry());
        test::pump(300);  // the dialog's entrance
        if (!base.isEmpty()) xdotool({"type", "--delay", "20", base});
        xdotool({"key", "Tab"});
        xdotool({"key", "ctrl+a"});
        if (!seed.isEmpty()) xdotool({"type", "--delay", "20", seed});
        if (pattern) {
            xdotool({"key", "Tab"});
            xdotool({"key", "space"});
            xdotool({"key", "shift+Tab"});
        }
        xdotool({"key", "Return"});
    }
    // Clicks in the target, away from the rectangle, once the panel's window is out of the way.
    void clickInTarget(const char* button = "1") {
        ASSERT_TRUE(test::waitUntil([&] { return window().isEmpty(); }, 5000));
        test::pump(250);
        xdotool({"mousemove", "300", "300"});
        xdotool({"click", button});
    }
    QStringList captures() const { return QDir(project).entryList({"*.png"}, QDir::Files, QDir::Name); }
    bool waitForCaptures(int count, int timeoutMs = 8000) const {
        return test::waitUntil([&] { return captures().size() == count; }, timeoutMs);
    }
    // The capture is exactly the drawn rectangle, and every pixel of it is the target's
    // colour after `clicks` clicks: neither the panel, a dialog nor an older colour shows.
    void expectShowsClicks(const QString& name, int clicks) const {
        QImage shot;
        ASSERT_TRUE(test::waitUntil([&] { return shot.load(project + "/" + name); }, 3000)) << name.toStdString();
        ASSERT_EQ(shot.size(), kDrawn.size()) << name.toStdString();
        const QRgb wanted = test::clickTargetColour(clicks);
        int wrong = 0;
        for (int y = 0; y < shot.height(); y += 3) {
            for (int x = 0; x < shot.width(); x += 3) wrong += (shot.pixel(x, y) & 0xFFFFFF) != wanted;
        }
        EXPECT_EQ(wrong, 0) << name.toStdString() << " shows " << std::hex << (shot.pixel(0, 0) & 0xFFFFFF)
                            << " where the target shows " << wanted;
    }
    // Holds for the whole time, looked at every 30 ms.
    static bool holdsFor(int ms, const std::function<bool()>& condition) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            if (!condition()) return false;
            test::pump(30);
        }
        return true;
    }
    QRgb colourOf(const QString& name) const {
        QImage shot;
        test::waitUntil([&] { return shot.load(project + "/" + name); }, 3000);
        return shot.isNull() ? 0 : shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFF;
    }
    std::string targetSaid() const {
        QStringList said;
        for (const auto& line : target->lines()) said << line.text;
        return (said.join(" | ") + " / panel at " + QString::number(geometry().x()) + "," +
                QString::number(geometry().y()) + " " + QString::number(geometry().width()) + "x" +
                QString::number(geometry().height()) + " / stderr: " + panel->standardError())
            .toStdString();
    }
    CaptureHistory history() const {
        StorageService storage;
        CaptureRepository repository(storage);
        return test::await(repository.getHistory());
    }

    test::ScopedUserFolders folders;
    QString project;
    std::unique_ptr<test::ChildProcess> target;
    std::unique_ptr<test::ChildProcess> panel;
};

TEST_F(FloatingShellClipTest, ThreeClicksInAnotherWindowGiveThreeNamedCapturesOfTheScreenAfterEachClick) {
    startSession();
    answerNaming("paso", "01", true);
    for (int i = 1; i <= 3; ++i) {
        clickInTarget();
        ASSERT_TRUE(target->waitForLineStartingWith(QStringLiteral("click %1 ").arg(i))) << targetSaid();
        ASSERT_TRUE(waitForCaptures(i)) << i << ": " << captures().join(',').toStdString();
    }
    EXPECT_EQ(captures(), (QStringList{"paso-01.png", "paso-02.png", "paso-03.png"}));
    for (int i = 1; i <= 3; ++i) expectShowsClicks(QStringLiteral("paso-0%1.png").arg(i), i);
    QStringList recorded;
    for (const auto& capture : history()) recorded << QFileInfo(capture.path).fileName();
    EXPECT_EQ(recorded, (QStringList{"paso-03.png", "paso-02.png", "paso-01.png"}));

    // The right click ends the session; the menu it opened in the target is closed again.
    const int menus = target->countLinesStartingWith("menu shown");
    clickInTarget("3");
    ASSERT_TRUE(test::waitUntil([&] { return finishedDialogShown(); }, 5000)) << testing::PrintToString(geometry());
    ASSERT_TRUE(test::waitUntil([&] { return target->countLinesStartingWith("menu shown") > menus; }, 3000));
    EXPECT_TRUE(target->waitForLine([](const QString& l) { return l == "menu hidden"; }, 3000));
    // The finished dialog closes by itself after 3 seconds and the panel is back in its place.
    EXPECT_TRUE(test::waitUntil([&] { return docked(); }, 6000)) << testing::PrintToString(geometry());
    EXPECT_EQ(captures().size(), 3);
    EXPECT_EQ(target->countLinesStartingWith("click 4"), 0);
}

TEST_F(FloatingShellClipTest, WithoutThePatternTheDialogAsksBeforeEveryCaptureAndOmitirWithoutANameAsksFirst) {
    startSession();
    ASSERT_TRUE(test::waitUntil([&] { return namingDialogShown(); }, 5000)) << testing::PrintToString(geometry());
    test::pump(300);
    // "Guardar" without a name: the message shows and the dialog stays.
    xdotool({"key", "Return"});
    EXPECT_TRUE(holdsFor(800, [&] { return namingDialogShown(); }));
    // "Omitir" (the fourth stop after the base name) asks first; "Entendido" confirms.
    for (int i = 0; i < 4; ++i) xdotool({"key", "Tab"});
    xdotool({"key", "space"});
    QString question;
    ASSERT_TRUE(test::waitUntil([&] { return !(question = test::visibleWindow("^Nombre por defecto$")).isEmpty(); }, 4000));
    EXPECT_TRUE(namingDialogShown());
    test::pump(200);
    xdotool({"key", "Return"});
    clickInTarget();
    ASSERT_TRUE(waitForCaptures(1)) << captures().join(',').toStdString();
    EXPECT_TRUE(QRegularExpression(R"(^\d{8}_\d{6}.*\.png$)").match(captures().front()).hasMatch())
        << captures().front().toStdString();
    expectShowsClicks(captures().front(), 1);
    // The dialog comes again before the next capture; "Cancelar" (Escape) ends the session
    // without the finished dialog.
    ASSERT_TRUE(test::waitUntil([&] { return namingDialogShown(); }, 5000)) << testing::PrintToString(geometry());
    test::pump(300);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(test::waitUntil([&] { return docked(); }, 4000)) << testing::PrintToString(geometry());
    EXPECT_TRUE(holdsFor(1000, [&] { return docked(); }));
    EXPECT_EQ(captures().size(), 1);
}

TEST_F(FloatingShellClipTest, AHeldPressAQuickDoubleClickAndARightClickDuringACapture) {
    startSession();
    answerNaming("p", "1", true);
    ASSERT_TRUE(test::waitUntil([&] { return window().isEmpty(); }, 5000));
    test::pump(250);
    xdotool({"mousemove", "300", "300"});
    // Held for 2 s: nothing until the release, then one capture of what the release did.
    xdotool({"mousedown", "1"});
    EXPECT_TRUE(holdsFor(2000, [&] { return captures().isEmpty(); }));
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(waitForCaptures(1));
    expectShowsClicks("p-1.png", 1);
    test::pump(300);
    // Two clicks 60 ms apart: the second falls while the first capture is under way, and
    // is neither lost nor doubled.
    xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
    ASSERT_TRUE(target->waitForLineStartingWith("click 3 "));
    ASSERT_TRUE(waitForCaptures(3)) << captures().join(',').toStdString();
    EXPECT_TRUE(holdsFor(800, [&] { return captures().size() == 3; })) << captures().join(',').toStdString();
    EXPECT_EQ(captures(), (QStringList{"p-1.png", "p-2.png", "p-3.png"}));
    EXPECT_TRUE(colourOf("p-2.png") == test::clickTargetColour(2) || colourOf("p-2.png") == test::clickTargetColour(3));
    expectShowsClicks("p-3.png", 3);
    test::pump(300);
    // A right click while a capture is pending ends the session without the finished dialog;
    // the menu it opened does not stay.
    // The right press comes 90 ms after the left release: after the session's 55 ms wait,
    // while the capture is still hiding the window and grabbing (at least 80 ms more).
    test::X11Desktop mouse(qgetenv("DISPLAY").toStdString());
    mouse.warpPointer(300, 300);
    mouse.setButton(1, true);
    mouse.setButton(1, false);
    QThread::msleep(90);
    mouse.setButton(3, true);
    mouse.setButton(3, false);
    EXPECT_TRUE(holdsFor(2500, [&] { return !finishedDialogShown() && !namingDialogShown(); }))
        << testing::PrintToString(geometry());
    EXPECT_TRUE(test::waitUntil([&] { return docked(); }, 4000)) << testing::PrintToString(geometry());
    ASSERT_TRUE(target->waitForLine([](const QString& l) { return l == "menu shown"; }, 3000));
    EXPECT_TRUE(target->waitForLine([](const QString& l) { return l == "menu hidden"; }, 3000));
    // No session is left listening: a further click captures nothing.
    const auto before = captures().size();
    xdotool({"mousemove", "300", "300"});
    xdotool({"click", "1"});
    EXPECT_TRUE(holdsFor(1000, [&] { return captures().size() == before; }));
}

TEST_F(FloatingShellClipTest, ARectangleBelowFourByFourEndsTheSessionBeforeAnyDialog) {
    startSession(QRect(700, 400, 3, 3));
    EXPECT_TRUE(test::waitUntil([&] { return docked(); }, 4000)) << testing::PrintToString(geometry());
    EXPECT_TRUE(holdsFor(1200, [&] { return docked(); })) << testing::PrintToString(geometry());
    xdotool({"mousemove", "300", "300"});
    xdotool({"click", "1"});
    EXPECT_TRUE(holdsFor(800, [&] { return captures().isEmpty(); }));
}

class FloatingShellClipWithoutProjectTest : public FloatingShellClipTest {
protected:
    bool storesProject() const override { return false; }
};

TEST_F(FloatingShellClipWithoutProjectTest, TheCaptureButtonAsksForTheProjectFolderFirstAndCancellingStartsNothing) {
    clickOnPanel(430);
    test::pump(200);
    clickOnPanel(273);
    QString picker;
    ASSERT_TRUE(test::waitUntil([&] { return !(picker = test::visibleWindow("Seleccionar carpeta del proyecto")).isEmpty(); },
                                5000));
    xdotool({"windowactivate", "--sync", picker});
    xdotool({"key", "Escape"});
    ASSERT_TRUE(test::waitUntil([&] { return test::visibleWindow("Seleccionar carpeta del proyecto").isEmpty(); }, 4000));
    // No overlay, no dialog: the panel stays where it was.
    EXPECT_TRUE(holdsFor(1200, [&] { return geometry().size() == QSize(596, 96); })) << testing::PrintToString(geometry());
}

}  // namespace
}  // namespace zentrova
