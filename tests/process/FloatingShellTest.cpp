// The floating panel as a user meets it: the real executable under Xvfb with a window
// manager, driven with the pointer through xdotool.
#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "core/window/AppWindowSingleInstance.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/projects/data/PanelProjectChoice.h"
#include "features/projects/data/ProjectRepository.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/Xdotool.h"
#include "support/X11Desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using test::xdotool;

class FloatingShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
    }
    // Starts the floating role and waits until it sits docked at the top.
    void launch() {
        QProcessEnvironment env = folders.environment();
        env.insert(QStringLiteral("ZENTROVA_EVENT_LOG"), folders.root() + "/events.log");
        xdotool({"mousemove", "960", "700"});
        panel = std::make_unique<test::ChildProcess>(QStringLiteral(ZENTROVA_EXECUTABLE), QStringList{}, env);
        ASSERT_TRUE(test::waitUntil([&] { return !window().isEmpty(); }, 10000)) << panel->standardError().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == 18 - 96; }, 5000))
            << testing::PrintToString(geometry());
    }
    // A project folder in the store, as the projects screen leaves it.
    QString storeProject() { return test::storeProjectFolder(folders, "qa/Login"); }
    QStringList capturesIn(const QString& folder) const { return QDir(folder).entryList({"*.png"}, QDir::Files); }

    // Slides the docked panel out and clicks the button whose centre lies `x` units from the
    // panel's left end (the row is centred: viewer 66, slots 116 to 216, capture 273,
    // screen 330, region 380, clip 430, video 480, power 530).
    void clickOnPanel(int x) { ASSERT_TRUE(test::clickOnDockedPanel(window(), x)); }

    // Keys go to the focused window through the server's test extension. Sent to a window by
    // name instead, a key whose press closes that window can stay down, and the server then
    // repeats it into whatever window gets the focus next.
    static void pressKeys(const QString& target, const QStringList& keys) {
        xdotool({"windowactivate", "--sync", target});
        xdotool(QStringList{"key"} + keys);
    }

    static QString pickerWindow() {
        return test::visibleWindow("Seleccionar carpeta del proyecto");
    }
    // Waits for the panel's folder picker to show; empty when it does not.
    static QString folderPicker() {
        QString picker;
        test::waitUntil([&] { return !(picker = pickerWindow()).isEmpty(); }, 5000);
        return picker;
    }

    QString window() const {
        return test::visibleWindow("^Zentrova - Pantalla flotante$");
    }
    // The panel's window as the X server has it.
    QRect geometry() const {
        return test::windowGeometry(window());
    }
    bool becomes(const QRect& wanted) {
        const bool reached = test::waitUntil([&] { return geometry() == wanted; }, 4000);
        if (!reached) ADD_FAILURE() << "window at " << testing::PrintToString(geometry());
        return reached;
    }

    test::ScopedUserFolders folders;
    std::unique_ptr<test::ChildProcess> panel;
};

TEST_F(FloatingShellTest, DockedAtTheTopItSlidesOutUnderThePointerAndBackAfterIt) {
    storeProject();
    launch();
    // Only an 18-unit strip of the 596 x 96 panel shows at the top.
    const QRect docked = geometry();
    EXPECT_EQ(docked.size(), QSize(596, 96));
    xdotool({"mousemove", QString::number(docked.center().x()), "5"});
    EXPECT_TRUE(becomes(docked.translated(0, 96 - 18)));
    QElapsedTimer left;
    left.start();
    xdotool({"mousemove", "960", "700"});
    EXPECT_TRUE(becomes(docked));
    EXPECT_GE(left.elapsed(), 110);  // it waits 120 ms before sliding back
}

TEST_F(FloatingShellTest, DraggedNearTheLeftEdgeItDocksThereUpright) {
    launch();
    const int x = geometry().center().x();
    xdotool({"mousemove", QString::number(x), "5"});
    ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == 0; }, 4000));
    xdotool({"mousedown", "1"});
    for (const auto& [px, py] : {std::pair{x - 40, 30}, {x / 2, 300}, {30, 400}}) {
        xdotool({"mousemove", QString::number(px), QString::number(py)});
        test::pump(80);
    }
    xdotool({"mouseup", "1"});
    xdotool({"mousemove", "900", "900"});
    // Collapsed upright: an 18-unit strip on the left edge.
    ASSERT_TRUE(test::waitUntil([&] { return geometry().width() == 96 && geometry().x() == 18 - 96; }, 4000))
        << testing::PrintToString(geometry());
    EXPECT_EQ(geometry().height(), 596);
    // The pointer's first pass over the strip after the drop slides it out.
    const QString middle = QString::number(geometry().center().y());
    xdotool({"mousemove", "300", middle});
    test::pump(150);
    xdotool({"mousemove", "5", middle});
    EXPECT_TRUE(test::waitUntil([&] { return geometry().x() == 0; }, 1500)) << testing::PrintToString(geometry());
}

TEST_F(FloatingShellTest, AScreenCaptureLandsInTheProjectWithoutThePanel) {
    const QString project = storeProject();
    launch();
    const QRect docked = geometry();
    clickOnPanel(330);  // screen mode
    test::pump(200);
    clickOnPanel(273);  // capture
    QStringList shots;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            shots = QDir(project).entryList({"*.png"}, QDir::Files);
            return !shots.isEmpty();
        },
        8000));
    const QString path = project + "/" + shots.front();
    QImage shot;
    ASSERT_TRUE(test::waitUntil([&] { return shot.load(path); }, 3000));
    EXPECT_EQ(shot.size(), QSize(1920, 1080));
    // Where the slid-out panel stood, the capture shows what lies beneath it.
    const QRgb desktop = shot.pixel(1000, 700);
    for (int x : {docked.x() + 20, docked.x() + 120, docked.x() + 560}) {
        EXPECT_EQ(shot.pixel(x, 30), desktop) << x;
    }
    // The history holds its record and the clipboard its pixels.
    ASSERT_TRUE(test::waitUntil([&] {
        StorageService storage;
        storage.init();
        CaptureRepository history(storage);
        const auto records = test::await(history.getHistory());
        return !records.empty() && records.front().path == path;
    }));
    test::X11Desktop desktopServer(qEnvironmentVariable("DISPLAY").toStdString());
    const std::string png = desktopServer.paste("image/png");
    EXPECT_EQ(QImage::fromData(QByteArray(png.data(), static_cast<qsizetype>(png.size()))).size(), QSize(1920, 1080));
    // The panel is back after the capture.
    EXPECT_TRUE(test::waitUntil([&] { return !window().isEmpty(); }, 3000));
}

TEST_F(FloatingShellTest, TheCardShowsTheCaptureForThreeSecondsAndOpensTheEditor) {
    const QString project = storeProject();
    launch();
    clickOnPanel(330);  // screen mode
    test::pump(200);
    const auto card = [] {
        return test::visibleWindow("^Zentrova - Captura$");
    };
    const auto captureOnce = [&](int count) {
        clickOnPanel(273);
        EXPECT_TRUE(test::waitUntil([&] { return capturesIn(project).size() == count; }, 8000));
        xdotool({"mousemove", "960", "700"});
    };
    captureOnce(1);
    ASSERT_TRUE(test::waitUntil([&] { return !card().isEmpty(); }, 3000));
    QElapsedTimer shown;
    shown.start();
    EXPECT_TRUE(test::waitUntil([&] { return card().isEmpty(); }, 6000));
    EXPECT_GE(shown.elapsed(), 2500);  // it closes itself after 3 seconds

    // "Abrir Editor" starts the viewer on the capture; a second press hands the next one to it.
    const QString log = folders.root() + "/events.log";
    const auto events = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const auto pressOpen = [&] {
        ASSERT_TRUE(test::waitUntil([&] { return !card().isEmpty(); }, 3000));
        const QRect at = test::windowGeometry(card());
        ASSERT_FALSE(at.isNull());
        xdotool({"mousemove", QString::number(at.x() + 80), QString::number(at.y() + 116)});
        test::pump(100);
        xdotool({"click", "1"});
    };
    captureOnce(2);
    pressOpen();
    ASSERT_TRUE(test::waitUntil([&] { return events().contains("started viewer"); }, 10000)) << events().toStdString();
    const auto viewer = QRegularExpression(R"((\d+) started viewer)").match(events());
    QFile commandLine("/proc/" + viewer.captured(1) + "/cmdline");
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    const QByteArray arguments = commandLine.readAll().replace('\0', ' ');
    EXPECT_TRUE(arguments.contains("--role=viewer")) << arguments.toStdString();
    EXPECT_TRUE(arguments.contains((project + "/").toUtf8())) << arguments.toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return card().isEmpty(); }, 2000));
    captureOnce(3);
    const QStringList shots = capturesIn(project);
    pressOpen();
    EXPECT_TRUE(test::waitUntil([&] { return events().contains("image-path " + project + "/"); }, 10000))
        << events().toStdString();
    test::await(AppWindowSingleInstance::broadcastShutdown());  // the viewer the panel started, and the panel
}

TEST_F(FloatingShellTest, WithoutAProjectTheCaptureButtonAsksForAFolderAndCancellingCapturesNothing) {
    launch();
    const QRect docked = geometry();
    clickOnPanel(273);
    const QString picker = folderPicker();
    ASSERT_FALSE(picker.isEmpty()) << panel->standardError().toStdString();
    pressKeys(picker, {"Escape"});
    EXPECT_TRUE(test::waitUntil(
        [&] { return pickerWindow().isEmpty(); },
        3000));
    xdotool({"mousemove", "960", "700"});
    EXPECT_TRUE(becomes(docked));
    test::pump(300);
    EXPECT_TRUE(QDir(folders.root()).entryList({"*.png"}, QDir::Files).isEmpty());
    EXPECT_EQ(geometry().size(), QSize(596, 96));  // no overlay either
}

TEST_F(FloatingShellTest, AProjectAddedByAnotherProcessFillsTheFirstSlot) {
    launch();
    const QRect docked = geometry();
    const auto slotColour = [&] {
        // The first slot's badge below its label, grabbed from the screen while the panel is out.
        QProcess shot;
        shot.start(QStringLiteral(ZENTROVA_SHOT),
                   {folders.root() + "/grabs", "--region=" + QString::number(docked.x() + 116) + ",62,1,1"});
        shot.waitForFinished(10000);
        return QImage(QString::fromLocal8Bit(shot.readAllStandardOutput()).trimmed()).pixel(0, 0) & 0xFFFFFF;
    };
    xdotool({"mousemove", QString::number(docked.x() + 20), "5"});
    ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == 0; }, 4000));
    const QRgb empty = slotColour();
    storeProject();  // another process of the system adds a project
    // The panel follows the store: the project fills the first slot and, being the only one,
    // is active (a filled green badge).
    EXPECT_TRUE(test::waitUntil([&] { return slotColour() == 0x2C8C63; }, 5000)) << std::hex << empty;
}

TEST_F(FloatingShellTest, ARightClickOnASlotPutsAnotherFolderThereAndMakesItActive) {
    storeProject();
    const QString other = folders.makeFolder("qa/Pagos");
    launch();
    const QRect docked = geometry();
    const auto badge = [&](int slotX) {
        QProcess shot;
        shot.start(QStringLiteral(ZENTROVA_SHOT),
                   {folders.root() + "/grabs", "--region=" + QString::number(docked.x() + slotX) + ",62,1,1"});
        shot.waitForFinished(10000);
        return QImage(QString::fromLocal8Bit(shot.readAllStandardOutput()).trimmed()).pixel(0, 0) & 0xFFFFFF;
    };
    xdotool({"mousemove", QString::number(docked.x() + 166), "5"});
    ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == 0; }, 4000));
    ASSERT_TRUE(test::waitUntil([&] { return badge(116) == 0x2C8C63; }, 4000));  // Login, active in slot 1
    xdotool({"mousemove", QString::number(docked.x() + 166), "48"});
    test::pump(100);
    xdotool({"click", "3"});  // slot 2
    const QString picker = folderPicker();
    ASSERT_FALSE(picker.isEmpty()) << panel->standardError().toStdString();
    test::pump(300);
    pressKeys(picker, {"ctrl+a"});
    xdotool({"type", "--delay", "5", other});
    pressKeys(picker, {"Return"});
    ASSERT_TRUE(test::waitUntil(
        [&] { return pickerWindow().isEmpty(); },
        5000));
    // The panel slides out again under the pointer: Pagos fills slot 2 and is the active one.
    xdotool({"mousemove", "960", "700"});
    test::pump(300);
    xdotool({"mousemove", QString::number(docked.x() + 166), "5"});
    ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == 0; }, 4000));
    EXPECT_TRUE(test::waitUntil([&] { return badge(166) == 0x2C8C63; }, 5000)) << std::hex << badge(166);
    EXPECT_NE(badge(116), 0x2C8C63u);
}

// A test script's capture into "the active project" goes where the panel's next capture would
// go: the project active on the panel, whichever project was captured into last; once the
// panel is gone, its last choice no longer counts.
TEST_F(FloatingShellTest, TheShotCommandFilesIntoTheProjectActiveOnThePanel) {
    const QString login = storeProject();
    const QString pagos = test::storeProjectFolder(folders, "qa/Pagos");  // the default one now
    const auto mirrored = [] { return PanelProjectChoice::readLive().value_or(QString()); };
    StorageService storage;
    storage.init();
    FileSystemService files;
    const ProjectList projects = test::await(ProjectRepository(storage, files).getProjects());
    ASSERT_EQ(projects.size(), 2u);
    const int loginSlot = projects.at(0).folderPath == login ? 0 : 1;
    const QString loginId = projects.at(loginSlot).id, pagosId = projects.at(1 - loginSlot).id;
    const auto shootActive = [&] {
        QProcess shot;
        shot.setProcessEnvironment(folders.environment());
        shot.start(QStringLiteral(ZENTROVA_SHOT), {"--project=active", "--region=0,0,8,8"});
        shot.waitForFinished(30000);
        EXPECT_EQ(shot.exitCode(), 0) << shot.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(shot.readAllStandardOutput()).trimmed();
    };
    launch();
    ASSERT_TRUE(test::waitUntil([&] { return mirrored() == pagosId; }, 5000)) << mirrored().toStdString();
    EXPECT_TRUE(shootActive().startsWith(pagos + "/"));

    // Chosen on the panel without a capture: the command follows, though Pagos was used last.
    clickOnPanel(116 + 50 * loginSlot);
    ASSERT_TRUE(test::waitUntil([&] { return mirrored() == loginId; }, 5000)) << mirrored().toStdString();
    EXPECT_TRUE(shootActive().startsWith(login + "/"));
    EXPECT_TRUE(shootActive().startsWith(login + "/"));
    clickOnPanel(116 + 50 * (1 - loginSlot));
    ASSERT_TRUE(test::waitUntil([&] { return mirrored() == pagosId; }, 5000));
    EXPECT_TRUE(shootActive().startsWith(pagos + "/"));

    // Pagos chosen, Login captured into last (by name): with the panel gone, the last used.
    QProcess named;
    named.setProcessEnvironment(folders.environment());
    named.start(QStringLiteral(ZENTROVA_SHOT), {"--project=Login", "--region=0,0,8,8"});
    ASSERT_TRUE(named.waitForFinished(30000));
    ASSERT_EQ(named.exitCode(), 0) << named.readAllStandardError().toStdString();
    EXPECT_EQ(mirrored(), pagosId) << "the running panel's choice holds";
    panel->kill();
    ASSERT_TRUE(panel->waitForExit(5000));
    EXPECT_EQ(mirrored(), QString());
    EXPECT_TRUE(shootActive().startsWith(login + "/"));
}

// A desktop of known pixels: each pixel's colour says where it is.
std::uint32_t patternAt(int x, int y) { return 0xFF000000u | (static_cast<std::uint32_t>(x) << 12) | y; }

TEST_F(FloatingShellTest, ARegionDrawnOnTheOverlayIsCapturedExactly) {
    const QString project = storeProject();
    test::X11Desktop desktop(qEnvironmentVariable("DISPLAY").toStdString());
    std::vector<std::uint32_t> pixels(400 * 300);
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) pixels[static_cast<size_t>(y) * 400 + x] = patternAt(150 + x, 250 + y);
    }
    desktop.setBackground(150, 250, 400, 300, pixels);
    launch();
    const QRect docked = geometry();
    clickOnPanel(273);  // capture, in the region mode the panel starts in
    ASSERT_TRUE(test::waitUntil([&] { return geometry() == QRect(0, 0, 1920, 1080); }, 4000))
        << testing::PrintToString(geometry());
    test::pump(100);
    test::dragPointer({500, 450}, {200, 300});  // from the bottom right to the top left
    QStringList shots;
    ASSERT_TRUE(test::waitUntil([&] { return !(shots = capturesIn(project)).isEmpty(); }, 8000));
    QImage shot;
    ASSERT_TRUE(test::waitUntil([&] { return shot.load(project + "/" + shots.front()); }, 3000));
    ASSERT_EQ(shot.size(), QSize(300, 150));
    for (const QPoint& p : {QPoint(0, 0), QPoint(299, 0), QPoint(150, 75), QPoint(0, 149), QPoint(299, 140)}) {
        EXPECT_EQ(shot.pixel(p) & 0xFFFFFF, patternAt(200 + p.x(), 300 + p.y()) & 0xFFFFFF) << p.x() << "," << p.y();
    }
    // The panel is back where it was docked.
    xdotool({"mousemove", "960", "700"});
    EXPECT_TRUE(becomes(docked));
}

TEST_F(FloatingShellTest, ATinyDragOrARightClickOnTheOverlayCapturesNothing) {
    const QString project = storeProject();
    launch();
    const QRect docked = geometry();
    for (int attempt = 0; attempt < 2; ++attempt) {
        clickOnPanel(273);
        ASSERT_TRUE(test::waitUntil([&] { return geometry() == QRect(0, 0, 1920, 1080); }, 4000));
        test::pump(100);
        if (attempt == 0) {
            test::dragPointer({600, 600}, {603, 640});  // 3 units wide
        } else {
            xdotool({"mousemove", "600", "600"});
            xdotool({"click", "3"});
        }
        xdotool({"mousemove", "960", "700"});
        EXPECT_TRUE(becomes(docked)) << attempt;
    }
    test::pump(400);
    EXPECT_TRUE(capturesIn(project).isEmpty());
}

}  // namespace
}  // namespace zentrova
