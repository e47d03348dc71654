// The one-shot command and the panel's capture path, run as real processes on file
// systems and kernels that misbehave: the faults are injected by a preloaded library
// (tests/helpers/FileFaults.cpp), since tests here cannot mount a FAT image.
#include "support/ChildProcess.h"
#include "support/ScopedXvfb.h"
#include "support/TestEnvironment.h"
#include "support/X11Desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using test::ScopedXvfb;
using test::X11Desktop;

QRgb colourAt(int x, int y) { return qRgb((x * 5) & 0xFF, (y * 3) & 0xFF, (x + y) & 0xFF); }

// A painted 320 x 200 desktop with the pointer parked in its last pixel.
class ShotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_server.ok());
        X11Desktop desktop(_server.display().toStdString());
        ASSERT_TRUE(desktop.ok());
        std::vector<std::uint32_t> pixels(320 * 200);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) pixels[static_cast<size_t>(y) * 320 + x] = colourAt(x, y);
        }
        desktop.paint(0, 0, 320, 200, pixels);
        desktop.warpPointer(319, 199);
        _folder = _folders.root() + "/qa";
    }

    struct Run {
        int code = -1;
        QString out, err;
        bool finished = false;
    };

    Run shot(const QStringList& args, const QStringList& faults = {}, const QString& display = {}) {
        QProcess process;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display.isEmpty() ? _server.display() : display);
        if (!faults.isEmpty()) env.insert("LD_PRELOAD", QStringLiteral(ZENTROVA_FILE_FAULTS));
        for (const QString& fault : faults) env.insert(fault.section('=', 0, 0), fault.section('=', 1));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZENTROVA_SHOT), args);
        Run run;
        run.finished = process.waitForFinished(15000);
        if (!run.finished) process.kill(), process.waitForFinished(5000);
        run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
        run.err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return run;
    }

    QStringList folderEntries() const {
        return QDir(_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name);
    }

    // The image at `path` shows the desktop's (x, y, w, h).
    static void expectDesktopArea(const QString& path, int x, int y, int w, int h) {
        const QImage image(path);
        ASSERT_EQ(image.size(), QSize(w, h)) << path.toStdString();
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) {
                if (x + column == 319 && y + row == 199) continue;  // under the pointer
                ASSERT_EQ(image.pixel(column, row), colourAt(x + column, y + row)) << column << "," << row;
            }
        }
    }

    ScopedXvfb _server{320, 200};
    test::ScopedUserFolders _folders;
    QString _folder;
};

// FAT, exFAT and many network and FUSE mounts refuse hard links; some also refuse the
// no-replace rename. The capture still lands under its free name, never over another.
TEST_F(ShotTest, ACaptureLandsOnAFileSystemWithoutHardLinks) {
    const std::vector<QStringList> fileSystems = {
        {"ZENTROVA_FAULT_NO_LINK=1"},
        {"ZENTROVA_FAULT_NO_LINK=1", "ZENTROVA_FAULT_NO_RENAME_NOREPLACE=1"},
    };
    for (const QStringList& faults : fileSystems) {
        SCOPED_TRACE(faults.join(' ').toStdString());
        QDir(_folder).removeRecursively();
        const Run first = shot({_folder, "--region=10,20,30,40", "--name=login"}, faults);
        ASSERT_EQ(first.code, 0) << first.err.toStdString();
        EXPECT_EQ(first.out, _folder + "/login.png");
        expectDesktopArea(first.out, 10, 20, 30, 40);
        const Run second = shot({_folder, "--region=50,60,7,8", "--name=login"}, faults);
        ASSERT_EQ(second.code, 0) << second.err.toStdString();
        EXPECT_EQ(second.out, _folder + "/login _(1).png");
        expectDesktopArea(first.out, 10, 20, 30, 40);  // the first capture is left alone
        expectDesktopArea(second.out, 50, 60, 7, 8);
        EXPECT_EQ(folderEntries(), QStringList({"login _(1).png", "login.png"}));  // no temporary left behind
    }
}

// A link whose target is gone still holds its name: the capture takes the next number
// and the link is left as it was.
TEST_F(ShotTest, ADanglingLinkAtTheNameIsPassedOver) {
    QDir().mkpath(_folder);
    ASSERT_TRUE(QFile::link(_folders.root() + "/gone.png", _folder + "/login.png"));
    const Run run = shot({_folder, "--region=0,0,16,16", "--name=login"});
    ASSERT_TRUE(run.finished) << "the command never ended";
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, _folder + "/login _(1).png");
    expectDesktopArea(run.out, 0, 0, 16, 16);
    EXPECT_TRUE(QFileInfo(_folder + "/login.png").isSymLink());
    EXPECT_FALSE(QFile::exists(_folders.root() + "/gone.png"));
}

TEST_F(ShotTest, ANameTakenByAnotherProcessMeanwhileMovesOnToTheNextNumber) {
    QDir().mkpath(_folder);
    QFile existing(_folder + "/login.png");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // "login _(1).png" looks free, and is taken just before the capture claims it.
    const Run run = shot({_folder, "--region=0,0,16,16", "--name=login"}, {"ZENTROVA_FAULT_TAKE_PNG_NAMES=1"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, _folder + "/login _(2).png");
    expectDesktopArea(run.out, 0, 0, 16, 16);
}

// A kernel that refuses shared memory still gets its capture, through the plain X request.
TEST_F(ShotTest, ARefusedSharedMemorySegmentFallsBackToThePlainGrab) {
    for (const QString& region : {QStringLiteral("--region=0,0,320,200"), QStringLiteral("--region=5,6,70,80")}) {
        SCOPED_TRACE(region.toStdString());
        const Run run = shot({_folder, region}, {"ZENTROVA_FAULT_NO_SHMAT=1"});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QStringList numbers = region.section('=', 1).split(',');
        expectDesktopArea(run.out, numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
    }
}

// Regions that cannot give a picture are refused in one line, and nothing is written.
TEST_F(ShotTest, EmptyOffDesktopAndNonNumericRegionsAreRefused) {
    const QStringList refused = {"0,0,0,0",     "10,10,-5,20",        "10,10,20,0.4",  "320,0,10,10",
                                 "0,200,10,10", "-50,-50,40,40",      "400,10,50,20",  "nan,0,10,10",
                                 "0,0,inf,10",  "0,0,10,-inf",        "1e300,0,10,10", "0,0,10,1e10",
                                 "-1e300,-1e300,1e300,1e300"};
    for (const QString& region : refused) {
        SCOPED_TRACE(region.toStdString());
        const Run run = shot({_folder, "--region=" + region});
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.count('\n'), 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("zentrova-shot: ")) << run.err.toStdString();
        EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(' ').toStdString();
    }
}

// A region partly off the desktop is captured as its part on the desktop, and the
// command says which part it wrote.
TEST_F(ShotTest, ARegionPartlyOffTheDesktopIsClippedAndSaysSo) {
    const Run run = shot({_folder, "--region=300,190,50,20", "--name=corner"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, _folder + "/corner.png");
    expectDesktopArea(run.out, 300, 190, 20, 10);
    EXPECT_EQ(run.err, "zentrova-shot: la región sale del escritorio; se guardó solo su parte visible: 300,190,20,10");

    const Run left = shot({_folder, "--region=-10.5,-4,30,14", "--name=edge"});
    ASSERT_EQ(left.code, 0) << left.err.toStdString();
    expectDesktopArea(left.out, 0, 0, 19, 10);
    EXPECT_TRUE(left.err.endsWith(": 0,0,19,10")) << left.err.toStdString();

    const Run inside = shot({_folder, "--region=10.5,20,30,40", "--name=inside"});
    ASSERT_EQ(inside.code, 0);
    expectDesktopArea(inside.out, 11, 20, 30, 40);
    EXPECT_TRUE(inside.err.isEmpty()) << inside.err.toStdString();
}

TEST_F(ShotTest, AnXServerThatIsNotThereIsNamed) {
    const Run run = shot({_folder}, {}, QStringLiteral(":59999"));
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.count('\n'), 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(":59999")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("DC")) << run.err.toStdString();
    EXPECT_FALSE(QDir(_folder).exists() && !folderEntries().isEmpty());
}

// A capture into a folder starts as fast as a capture tool can: it loads the toolkit's core
// only. The project mode is the main program's, found beside the command; a command copied
// alone says so in one line and writes nothing, and still captures into folders.
TEST_F(ShotTest, TheFolderModeLoadsOnlyTheToolkitsCoreAndTheProjectModeNeedsTheMainProgram) {
    QProcess trace;
    QProcessEnvironment traced = QProcessEnvironment::systemEnvironment();
    traced.insert("LD_TRACE_LOADED_OBJECTS", "1");
    trace.setProcessEnvironment(traced);
    trace.start(QStringLiteral(ZENTROVA_SHOT), {_folder});
    ASSERT_TRUE(trace.waitForFinished(15000));
    const QString loaded = QString::fromLocal8Bit(trace.readAllStandardOutput());
    EXPECT_TRUE(loaded.contains("libQt6Core")) << loaded.toStdString();
    for (const char* heavy : {"libQt6Gui", "libQt6Widgets", "libQt6Network", "libsqlite3"}) {
        EXPECT_FALSE(loaded.contains(heavy)) << heavy;
    }

    const QString alone = _folders.makeFolder("alone") + "/zentrova-shot";
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZENTROVA_SHOT), alone));
    QProcess copy;
    QProcessEnvironment env = _folders.environment();
    env.insert("DISPLAY", _server.display());
    copy.setProcessEnvironment(env);
    copy.start(alone, {"--project=active"});
    ASSERT_TRUE(copy.waitForFinished(15000));
    EXPECT_EQ(copy.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(copy.readAllStandardError()).trimmed();
    EXPECT_EQ(err.count('\n'), 0) << err.toStdString();
    EXPECT_TRUE(err.startsWith("zentrova-shot: --project necesita el programa zentrova junto a zentrova-shot"))
        << err.toStdString();
    EXPECT_TRUE(copy.readAllStandardOutput().isEmpty());
    copy.start(alone, {_folder, "--region=0,0,10,10"});
    ASSERT_TRUE(copy.waitForFinished(15000));
    EXPECT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().toStdString();
    EXPECT_EQ(folderEntries().size(), 1);
}

// The panel's capture path: the name that looked free is taken by another process just
// before each of the first two claims, and the capture takes the next number in turn.
TEST(PanelCaptureFiles, ANameLostToAnotherProcessMovesOnToTheNextFreeNumber) {
    ScopedXvfb server(320, 200);
    ASSERT_TRUE(server.ok());
    test::ScopedUserFolders folders;
    auto env = folders.environment();
    env.insert("DISPLAY", server.display());
    env.insert("LD_PRELOAD", QStringLiteral(ZENTROVA_FILE_FAULTS));
    env.insert("ZENTROVA_FAULT_TAKE_PNG_NAMES", "2");
    test::ChildProcess floating(QStringLiteral(ZENTROVA_PROBE), {"--capture", folders.root() + "/qa"}, env);
    ASSERT_TRUE(floating.waitForLineStartingWith("ready"));
    floating.write("capture 20 30 100 50\n");
    ASSERT_TRUE(floating.waitForLineStartingWith("captured", 10000)) << floating.standardError().toStdString();
    const QString path = floating.lines().back().text.section(' ', 1);
    EXPECT_TRUE(path.endsWith(" _(2).png")) << path.toStdString();
    EXPECT_EQ(QImage(path).size(), QSize(100, 50));
    const QString stem = QFileInfo(path).fileName().section(' ', 0, 0);
    EXPECT_TRUE(QFile::exists(folders.root() + "/qa/" + stem + ".png"));
    EXPECT_TRUE(QFile::exists(folders.root() + "/qa/" + stem + " _(1).png"));
}

}  // namespace
}  // namespace zentrova
