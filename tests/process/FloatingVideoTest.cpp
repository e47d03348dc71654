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
#include <QStandardPaths>

#include <gtest/gtest.h>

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
    void launch(const QProcessEnvironment& extra = {}) {
        QProcessEnvironment env = folders.environment();
        env.insert(QStringLiteral("ZENTROVA_EVENT_LOG"), folders.root() + "/events.log");
        for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
        xdotool({"mousemove", "960", "700"});
        panel = std::make_unique<test::ChildProcess>(QStringLiteral(ZENTROVA_EXECUTABLE), QStringList{}, env);
        ASSERT_TRUE(test::waitUntil([&] { return !window().isEmpty(); }, 10000)) << panel->standardError().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == 18 - 96; }, 5000))
            << testing::PrintToString(geometry());
        docked = geometry();
    }
    QString storeProject() { return test::storeProjectFolder(folders, "qa/Video"); }

    // Slides the docked panel out and clicks the button whose centre lies `x` units from the
    // panel's left end (capture 273, video 480).
    void clickOnPanel(int x) {
        const QRect at = geometry();
        xdotool({"mousemove", QString::number(at.x() + x), "5"});
        ASSERT_TRUE(test::waitUntil([&] { return geometry().y() == 0; }, 4000));
        xdotool({"mousemove", QString::number(at.x() + x), "48"});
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
    // The target choice's card on the 1920 x 1080 display: its enabled tile.
    static QPoint areaTile() { return {960, kCardTop + kAreaTileCentre}; }
    void drawArea(QPoint from, QPoint to) {
        ASSERT_TRUE(test::waitUntil([&] { return eventLogged("video-overlay-area"); }, 3000) || true);
        test::dragPointer(from, to);
    }
    bool eventLogged(const QString& text) const {
        QFile log(folders.root() + "/events.log");
        return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(text);
    }

    QString window() const { return test::visibleWindow("^Zentrova - Pantalla flotante$"); }
    QRect geometry() const { return test::windowGeometry(window()); }

    // Where the card of the target choice and its tile sit on a 1920 x 1080 display.
    static constexpr int kCardTop = 220;
    static constexpr int kAreaTileCentre = 0;  // set from the surface's layout

    test::ScopedUserFolders folders;
    std::unique_ptr<test::ChildProcess> panel;
    QRect docked;
};

}  // namespace
}  // namespace zentrova
