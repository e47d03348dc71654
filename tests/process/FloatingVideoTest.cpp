// Screen recording with the real floating process and the real ffmpeg under Xvfb and a window
// manager, driven with the pointer through xdotool: the whole way from the target choice to
// the MP4 in the project folder, a start without ffmpeg, and a panel killed mid-recording.
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/Xdotool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace zentrova {
namespace {

using test::xdotool;

// What ffprobe reads of a video file: codec, size and duration; empty codec when unreadable.
struct Probe {
    QString codec;
    QSize size;
    double seconds = 0;
    bool faststart = false;  // the index (moov) before the media data (mdat)
};

Probe probe(const QString& file) {
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height",
                   "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1", file});
    ffprobe.waitForFinished(20000);
    Probe result;
    for (const QString& line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n')) {
        const QString key = line.section('=', 0, 0), value = line.section('=', 1);
        if (key == "codec_name") result.codec = value;
        if (key == "width") result.size.setWidth(value.toInt());
        if (key == "height") result.size.setHeight(value.toInt());
        if (key == "duration") result.seconds = value.toDouble();
    }
    QFile bytes(file);
    if (bytes.open(QIODevice::ReadOnly)) {
        const QByteArray head = bytes.read(1 << 20);
        const int moov = head.indexOf("moov"), mdat = head.indexOf("mdat");
        result.faststart = moov >= 0 && (mdat < 0 || moov < mdat);
    }
    return result;
}

// The ffmpeg processes whose command line names `text` (the project folder).
QStringList ffmpegProcessesNaming(const QString& text) {
    QStringList found;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.toLongLong() <= 0) continue;
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        const QByteArray all = cmdline.readAll();
        const QByteArray program = all.left(all.indexOf('\0'));
        if (program.endsWith("ffmpeg") && all.contains(text.toUtf8())) found << pid;
    }
    return found;
}

class FloatingShellVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) GTEST_SKIP() << "needs ffmpeg";
    }
    // Starts the floating role and waits until it sits docked at the top.
    void launch(const QProcessEnvironment& extra = {}, int scale = 1) {
        _scale = scale;
        QProcessEnvironment env = folders.environment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        env.insert(QStringLiteral("ZENTROVA_EVENT_LOG"), folders.root() + "/events.log");
        for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
        xdotool({"mousemove", "960", "700"});
        panel = std::make_unique<test::ChildProcess>(QStringLiteral(ZENTROVA_EXECUTABLE), QStringList{}, env);
        ASSERT_TRUE(test::waitUntil([&] { return !window().isEmpty(); }, 10000)) << panel->standardError().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == (18 - 96) * scale; }, 5000))
            << testing::PrintToString(geometry());
        docked = geometry();
    }
    QString storeProject() { return test::storeProjectFolder(folders, "qa/Video"); }

    // Slides the docked panel out and clicks the button whose centre lies `x` units from the
    // panel's left end (capture 273, video 480).
    void clickOnPanel(int x) {
        const QRect at = geometry();
        xdotool({"mousemove", QString::number(at.x() + x * _scale), "5"});
        ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == 0; }, 4000));
        xdotool({"mousemove", QString::number(at.x() + x * _scale), QString::number(48 * _scale)});
        test::pump(100);
        xdotool({"click", "1"});
    }
    static void clickAt(QPoint p, int button = 1) {
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        test::pump(80);
        xdotool({"click", QString::number(button)});
    }
    // Video mode, then the capture button: the target choice covers the desktop.
    void openTargetChoice() {
        clickOnPanel(480);
        test::pump(150);
        xdotool({"mousemove", "960", "700"});  // the panel docks again
        ASSERT_TRUE(test::waitUntil([&] { return geometry() == docked; }, 4000));
        clickOnPanel(273);
        ASSERT_TRUE(test::waitUntil([&] { return geometry() == QRect(0, 0, 1920, 1080); }, 4000))
            << testing::PrintToString(geometry());
        test::pump(150);
    }
    // The target choice's card on the 1920 x 1080 display: its one enabled tile, 112 units
    // below the card's top, which depends on the display's height in units.
    QPoint areaTile() const {
        const int top = std::clamp((1080 / _scale - 420) / 2, 24, 220);
        return {960, (top + 112) * _scale};
    }
    // The HUD, centred at the top of that display, and its buttons.
    QRect hud() const { return QRect(((1920 / _scale - 440) / 2) * _scale, 18 * _scale, 440 * _scale, 52 * _scale); }
    QPoint hudPause() const { return hud().topLeft() + QPoint(374, 26) * _scale; }
    QPoint hudStop() const { return hud().topLeft() + QPoint(414, 26) * _scale; }
    // From the capture button to the HUD: the area chosen, drawn and counted down.
    void recordArea(QPoint from, QPoint to) {
        openTargetChoice();
        clickAt(areaTile());
        test::pump(400);
        test::dragPointer(from, to);
        ASSERT_TRUE(test::waitUntil([&] { return eventLogged("video-countdown 3"); }, 4000)) << events().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return geometry() == hud(); }, 8000))
            << testing::PrintToString(geometry()) << events().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return eventLogged("video-recording-started"); }, 4000)) << events().toStdString();
    }
    QString events() const {
        QFile log(folders.root() + "/events.log");
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    bool eventLogged(const QString& text) const { return events().contains(text); }

    QString window() const { return test::visibleWindow("^Zentrova - Pantalla flotante$"); }
    QRect geometry() const { return test::windowGeometry(window()); }

    test::ScopedUserFolders folders;
    std::unique_ptr<test::ChildProcess> panel;
    QRect docked;
    int _scale = 1;
};

TEST_F(FloatingShellVideoTest, AnAreaIsRecordedWithItsPauseLeftOutIntoTheProjectFolder) {
    // A folder name with what ffmpeg's URLs and option parsing would take up.
    const QString project = test::storeProjectFolder(folders, "qa/Bug #12? (ñ) -x");
    launch();
    recordArea({200, 300}, {840, 660});  // 640 x 360, clear of the HUD
    // 3 s recording, 2 s paused, 2 s recording. The pointer waits on the button and each click
    // is timed where it happens: starting xdotool takes a while on a busy machine.
    QElapsedTimer clock;
    clock.start();
    const auto clickAfter = [&](QPoint button, qint64 at) {
        xdotool({"mousemove", QString::number(button.x()), QString::number(button.y())});
        test::pump(static_cast<int>(std::max<qint64>(0, at - clock.elapsed())));
        const qint64 before = clock.elapsed();
        xdotool({"click", "1"});
        return (before + clock.elapsed()) / 2;
    };
    const qint64 pausedAt = clickAfter(hudPause(), 3000);
    const qint64 resumedAt = clickAfter(hudPause(), pausedAt + 2000);
    const qint64 stoppedAt = clickAfter(hudStop(), resumedAt + 2000);
    ASSERT_TRUE(test::waitUntil([&] { return eventLogged("notice "); }, 10000)) << events().toStdString();
    EXPECT_TRUE(eventLogged("notice Video guardado en la carpeta activa")) << events().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return geometry() == docked; }, 4000)) << testing::PrintToString(geometry());
    const QStringList videos = QDir(project).entryList({"*.mp4"}, QDir::Files);
    ASSERT_EQ(videos.size(), 1) << videos.join(", ").toStdString();
    EXPECT_TRUE(QRegularExpression("^\\d{8}_\\d{6}_video\\.mp4$").match(videos[0]).hasMatch()) << videos[0].toStdString();
    const Probe video = probe(project + "/" + videos[0]);
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.size, QSize(640, 360));
    const double clicked = (pausedAt + (stoppedAt - resumedAt)) / 1000.0;
    EXPECT_NEAR(clicked, 5.0, 0.5);
    EXPECT_NEAR(video.seconds, clicked, 0.5);
    // The HUD's time at the stop agrees with the file.
    const QRegularExpressionMatch hud = QRegularExpression("video-stop elapsed-ms (\\d+)").match(events());
    ASSERT_TRUE(hud.hasMatch()) << events().toStdString();
    EXPECT_NEAR(video.seconds, hud.captured(1).toDouble() / 1000.0, 0.5);
    EXPECT_TRUE(video.faststart);
    EXPECT_EQ(QDir(project).entryList(QDir::Files), videos);  // no part or list left
}

TEST_F(FloatingShellVideoTest, OnAScaledDisplayTheRecordingHasTheAreasPhysicalPixels) {
    const QString project = storeProject();
    launch({}, 2);
    recordArea({1000, 500}, {1640, 860});  // 640 x 360 pixels, 320 x 180 units
    test::pump(1500);
    clickAt(hudStop());
    ASSERT_TRUE(test::waitUntil([&] { return eventLogged("notice "); }, 10000)) << events().toStdString();
    EXPECT_TRUE(eventLogged("notice Video guardado en la carpeta activa")) << events().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return geometry() == docked; }, 4000)) << testing::PrintToString(geometry());
    const QStringList videos = QDir(project).entryList({"*.mp4"}, QDir::Files);
    ASSERT_EQ(videos.size(), 1);
    const Probe video = probe(project + "/" + videos[0]);
    EXPECT_EQ(video.size, QSize(640, 360));
    EXPECT_NEAR(video.seconds, 1.5, 0.5);
}

TEST_F(FloatingShellVideoTest, WithoutFfmpegTheStartFailsWithItsDialogAndThePanelComesBack) {
    const QString project = storeProject();
    QProcessEnvironment noFfmpeg;
    noFfmpeg.insert("PATH", folders.makeFolder("bin-without-ffmpeg"));
    launch(noFfmpeg);
    openTargetChoice();
    clickAt(areaTile());
    test::pump(400);
    test::dragPointer({300, 300}, {700, 600});
    const QString message = "Exception: No se encontró ffmpeg empaquetado para iniciar la grabación.";
    ASSERT_TRUE(test::waitUntil([&] { return eventLogged("video-start-failure " + message); }, 8000)) << events().toStdString();
    QString dialog;
    ASSERT_TRUE(test::waitUntil([&] { return !(dialog = test::visibleWindow("^Fallo al iniciar captura$")).isEmpty(); }))
        << events().toStdString();
    EXPECT_FALSE(eventLogged("notice "));  // the notice waits for the dialog
    xdotool({"windowactivate", "--sync", dialog});
    xdotool({"key", "Return"});
    ASSERT_TRUE(test::waitUntil([&] { return eventLogged("notice No se pudo iniciar la grabación: " + message); }))
        << events().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return geometry() == docked; }, 4000)) << testing::PrintToString(geometry());
    EXPECT_TRUE(QDir(project).entryList({"*.mp4"}, QDir::Files).isEmpty());
}

TEST_F(FloatingShellVideoTest, CancellingTheChoiceOrDrawingTooLittleGivesThePanelBackAtItsPlace) {
    storeProject();
    launch();
    openTargetChoice();
    clickAt({300, 900}, 3);  // a right click anywhere
    ASSERT_TRUE(test::waitUntil([&] { return geometry() == docked; }, 4000)) << testing::PrintToString(geometry());
    openTargetChoice();
    clickAt(areaTile());
    test::pump(400);
    test::dragPointer({500, 500}, {502, 540});  // 2 x 40
    ASSERT_TRUE(test::waitUntil([&] { return geometry() == docked; }, 4000)) << testing::PrintToString(geometry());
    EXPECT_FALSE(eventLogged("video-countdown"));
}

TEST_F(FloatingShellVideoTest, APanelKilledWhileRecordingTakesItsFfmpegAlongAndLeavesAReadablePart) {
    const QString project = storeProject();
    launch();
    recordArea({100, 200}, {740, 560});
    test::pump(3000);
    ASSERT_FALSE(ffmpegProcessesNaming(project).isEmpty());
    ::kill(static_cast<pid_t>(panel->pid()), SIGKILL);
    ASSERT_TRUE(panel->waitForExit(3000));
    EXPECT_TRUE(test::waitUntil([&] { return ffmpegProcessesNaming(project).isEmpty(); }, 5000))
        << ffmpegProcessesNaming(project).join(", ").toStdString();
    const QStringList parts = QDir(project).entryList({"*.part*.mp4"}, QDir::Files);
    ASSERT_EQ(parts.size(), 1);
    const Probe part = probe(project + "/" + parts[0]);
    EXPECT_EQ(part.codec, "h264");
    EXPECT_GE(part.seconds, 2.0);
}

TEST_F(FloatingShellVideoTest, APanelAskedToEndWhileRecordingFinishesTheRecordingFirst) {
    // A logout or a plain kill: the process ends as its own close does, the file written.
    const QString project = storeProject();
    launch();
    recordArea({100, 200}, {740, 560});
    test::pump(2000);
    ::kill(static_cast<pid_t>(panel->pid()), SIGTERM);
    ASSERT_TRUE(panel->waitForExit(15000));
    EXPECT_TRUE(ffmpegProcessesNaming(project).isEmpty());
    const QStringList files = QDir(project).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    EXPECT_TRUE(files[0].endsWith("_video.mp4")) << files[0].toStdString();
    const Probe video = probe(project + "/" + files[0]);
    EXPECT_EQ(video.codec, "h264");
    EXPECT_NEAR(video.seconds, 2.0, 0.6);
    EXPECT_TRUE(video.faststart);
}

}  // namespace
}  // namespace zentrova
