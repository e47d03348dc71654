// The history window as a user meets it: the real executable under Xvfb with a window
// manager, captures on disk and in the shared store, clicks through xdotool, and what it
// shows read back from the screen, what it keeps from the store and the files.
#include "core/controls/AppColorScheme.h"
#include "core/storage/StorageService.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/history/presentation/HistoryFilterChips.h"
#include "main/AppTheme.h"
#include "support/ChildProcess.h"
#include "support/RawDatabase.h"
#include "support/TestEnvironment.h"
#include "support/Xdotool.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>

namespace zentrova {
namespace {

using test::xdotool;

constexpr QRgb kRed = 0xFFC62828;
constexpr QRgb kBlue = 0xFF1565C0;
constexpr int kTitleBar = 56;
constexpr int kChips = 60;

// Colours as they come back from a grab: close enough to the one painted.
bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 12 && std::abs(qGreen(a) - qGreen(b)) < 12 && std::abs(qBlue(a) - qBlue(b)) < 12;
}

class RoleProcessHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
    }
    void TearDown() override {
        if (history && history->running()) history->kill();
        if (viewerPid > 0) ::kill(pid_t(viewerPid), SIGKILL);
    }
    QString writeImage(const QString& project, const QString& name, QRgb colour) {
        const QString path = folders.makeFolder("qa/" + project) + "/" + name;
        QImage image(1920, 1080, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    void record(const QString& project, const QString& path) {
        StorageService storage;
        CaptureRepository repository(storage);
        test::await(repository.saveCapture(
            {QUuid::createUuid().toString(QUuid::WithoutBraces), path, QDateTime::currentDateTime(), project}));
    }
    QStringList storedPaths() {
        StorageService storage;
        CaptureRepository repository(storage);
        QStringList paths;
        for (const auto& c : test::await(repository.getHistory())) paths << c.path;
        return paths;
    }
    QStringList events() const {
        QFile log(folders.root() + "/events.log");
        if (!log.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    bool logged(const QString& text, int timeoutMs = 10000) {
        return test::waitUntil([&] { return !events().filter(text).isEmpty(); }, timeoutMs);
    }
    int countLogged(const QString& text) const { return int(events().filter(text).size()); }

    void launch() {
        QProcessEnvironment env = folders.environment();
        env.insert(QStringLiteral("ZENTROVA_EVENT_LOG"), folders.root() + "/events.log");
        history = std::make_unique<test::ChildProcess>(QStringLiteral(ZENTROVA_EXECUTABLE),
                                                       QStringList{"--role=history"}, env);
        QString window;
        ASSERT_TRUE(test::waitUntil([&] { return !(window = test::visibleWindow("^Zentrova - Historial$")).isEmpty(); },
                                    10000))
            << history->standardError().toStdString();
        const auto placed = test::placedWindowOrigin(window);
        ASSERT_TRUE(placed.has_value());
        origin = *placed;
        width = test::windowGeometry(window).width();
        ASSERT_GT(width, 300);
        xdotool({"windowactivate", "--sync", window});
    }
    QImage screen() {
        QImage image = test::grabScreen(QStringLiteral(ZENTROVA_SHOT), folders.root() + "/grabs");
        if (qEnvironmentVariableIsSet("HISTORY_DUMP")) image.save(QStringLiteral("/tmp/history_screen_%1.png").arg(++_shots));
        return image;
    }
    // A cell's rectangle on the screen, as the grid lays it out.
    QRect cell(int index) const {
        const double cellWidth = (width - 4 * 16) / 3.0;
        const double cellHeight = cellWidth / 1.5;
        const QPointF topLeft(16 + (index % 3) * (cellWidth + 16), kTitleBar + kChips + 16 + (index / 3) * (cellHeight + 16));
        return QRectF(origin + topLeft, QSizeF(cellWidth, cellHeight)).toRect();
    }
    QPoint deleteButtonOf(int index) const { return cell(index).topRight() + QPoint(-6 - 14, 6 + 14); }
    QPoint refreshButton() const { return origin + QPoint(width - 8 - 20, kTitleBar / 2); }
    // What the cell shows above its darkened bottom.
    QRgb cellColour(const QImage& shot, int index) const {
        const QRect r = cell(index);
        return shot.pixel(r.center().x(), r.top() + r.height() / 3);
    }
    // Where the chips lie with these project chips: the same row, laid out here with the same fonts.
    QList<QRect> chipRects(const QStringList& projects, const std::optional<QString>& filter) {
        applyAppTheme(*static_cast<QApplication*>(QCoreApplication::instance()));
        HistoryFilterChips row(projects, filter, [](std::optional<QString>) {});
        row.setAttribute(Qt::WA_DontShowOnScreen);
        row.resize(width, HistoryFilterChips::kHeight);
        row.show();
        test::pump(30);
        QList<QRect> rects;
        for (auto* chip : row.chips()) rects << QRect(chip->mapTo(&row, QPoint(0, 0)) + origin + QPoint(0, kTitleBar), chip->size());
        return rects;
    }
    static void click(QPoint p) {
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        test::pump(60);
        xdotool({"click", "1"});
        test::pump(120);
    }
    // The command line of the editor process showing its window now.
    QString viewerCommandLine() {
        QString window;
        if (!test::waitUntil([&] { return !(window = test::visibleWindow("^Zentrova - Visor$")).isEmpty(); }, 10000)) {
            return {};
        }
        viewerPid = xdotool({"getwindowpid", window}).trimmed().toLongLong();
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(viewerPid));
        if (!cmdline.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(cmdline.readAll().replace('\0', ' '));
    }

    test::ScopedUserFolders folders;
    std::unique_ptr<test::ChildProcess> history;
    qint64 viewerPid = 0;
    QPoint origin;
    int width = 0;
    int _shots = 0;
};

TEST_F(RoleProcessHistoryTest, FilterDeleteAndOpenAsAUserDoes) {
    const QString alpha = writeImage("Alpha", "alpha.png", kRed);
    const QString beta = writeImage("Beta", "beta.png", kBlue);
    const QString gone = writeImage("Beta", "gone.png", kBlue);
    QFile::remove(gone);
    record("Alpha", alpha);
    record("Beta", beta);
    record("Beta", gone);  // newest: [gone, beta, alpha]
    launch();
    ASSERT_TRUE(logged("history-thumbnails-ready 3"));
    ASSERT_TRUE(logged("history-thumbnails-decoded 3"));
    test::pump(300);
    const QColor surface = appColorScheme().surface;
    {
        const QImage shot = screen();
        EXPECT_TRUE(near(cellColour(shot, 0), appColorScheme().surfaceVariant.rgb())) << "the broken one";
        EXPECT_TRUE(near(cellColour(shot, 1), kBlue));
        EXPECT_TRUE(near(cellColour(shot, 2), kRed));
    }

    // Choosing Beta: only Beta's cells and the chips "Todos" and "Beta".
    const QList<QRect> allChips = chipRects({"Beta", "Alpha"}, std::nullopt);
    ASSERT_EQ(allChips.size(), 3);
    click(allChips[1].center());
    ASSERT_TRUE(logged("history-body historyCaptures 2"));
    test::pump(300);
    {
        const QImage shot = screen();
        EXPECT_TRUE(near(cellColour(shot, 1), kBlue));
        EXPECT_TRUE(near(cellColour(shot, 2), surface.rgb())) << "Alpha's cell is still shown";
        const QPoint alphaChip = allChips[2].center();
        EXPECT_TRUE(near(shot.pixel(alphaChip), surface.rgb())) << "Alpha's chip is still shown";
        const QPoint betaChip = allChips[1].topLeft() + QPoint(4, allChips[1].height() / 2);
        EXPECT_FALSE(near(shot.pixel(betaChip), surface.rgb())) << "Beta's chip is gone";
    }
    click(allChips[0].center());  // "Todos"
    ASSERT_TRUE(logged("history-body historyCaptures 3"));

    // Deleting Alpha's capture: gone from the grid and the store, its file kept, and still
    // gone after "Actualizar historial".
    const int bodiesBefore = countLogged("history-body historyCaptures");
    click(deleteButtonOf(2));
    ASSERT_TRUE(test::waitUntil([&] { return countLogged("history-body historyCaptures 2") > 0 &&
                                             countLogged("history-body historyCaptures") > bodiesBefore; }));
    EXPECT_EQ(storedPaths(), (QStringList{gone, beta}));
    EXPECT_TRUE(QFile::exists(alpha));
    click(refreshButton());
    ASSERT_TRUE(test::waitUntil([&] { return countLogged("history-body historyCaptures") > bodiesBefore + 1; }));
    EXPECT_EQ(events().filter("history-body historyCaptures").last().section(' ', -1), "2");
    test::pump(300);
    EXPECT_TRUE(near(cellColour(screen(), 2), surface.rgb()));

    // The broken one still opens the editor on its path; the next click hands the path over
    // to that editor.
    click(cell(0).center());
    const QString commandLine = viewerCommandLine();
    EXPECT_TRUE(commandLine.contains("--role=viewer")) << commandLine.toStdString();
    EXPECT_TRUE(commandLine.contains("--image-path=" + gone)) << commandLine.toStdString();
    ASSERT_TRUE(logged(QStringLiteral("%1 started viewer").arg(viewerPid)));
    xdotool({"windowactivate", "--sync", test::visibleWindow("^Zentrova - Historial$")});
    test::pump(300);
    click(cell(1).center());
    EXPECT_TRUE(logged(QStringLiteral("%1 image-path %2").arg(viewerPid).arg(beta)));
}

TEST_F(RoleProcessHistoryTest, InvalidStoredHistoryShowsTheEmptyMessage) {
    {
        StorageService storage;  // makes the database
        storage.setValue("settings", StorageService::Json::object());
    }
    {
        test::RawDatabase db(folders.databasePath(), 4000);
        db.exec("INSERT OR REPLACE INTO kv_store (storage_key, json_value, updated_at) "
                "VALUES ('capture_history', 'not json [', 0)");
    }
    launch();
    EXPECT_TRUE(logged("history-body historyEmpty")) << events().join('\n').toStdString();
    // The window under the page sees its first frame too (what start-up waits for to set the
    // window's icon).
    EXPECT_TRUE(logged(QStringLiteral("%1 first-paint").arg(history->pid()), 3000));
    EXPECT_EQ(countLogged("history-body historyError"), 0);
}

struct ShotRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// zentrova-shot as a test script runs it, in this test's user folders.
ShotRun shoot(const QProcessEnvironment& environment, const QStringList& args) {
    QProcess shot;
    shot.setProcessEnvironment(environment);
    shot.start(QStringLiteral(ZENTROVA_SHOT), args);
    ShotRun run;
    if (!shot.waitForFinished(30000)) return run;
    run.exitCode = shot.exitCode();
    run.out = QString::fromUtf8(shot.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(shot.readAllStandardError()).trimmed();
    return run;
}
ShotRun shoot(const test::ScopedUserFolders& folders, const QStringList& args) {
    return shoot(folders.environment(), args);
}

// The processes keeping `picture` on the clipboard, found by their command line.
QList<qint64> clipboardHoldersOf(const QString& picture) {
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric) continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (args.contains("--hold-clipboard") && args.contains(QFile::encodeName(picture))) found << pid;
    }
    return found;
}

// A capture a test script makes into the project the tester works in shows up in the history
// window that is open, and is on the clipboard for pasting into the bug.
TEST_F(RoleProcessHistoryTest, ACaptureOfTheShotCommandIntoTheActiveProjectShowsInTheOpenWindow) {
    const QString project = test::storeProjectFolder(folders, "qa/Alpha");
    test::storeProjectFolder(folders, "qa/Beta");  // the one used last is the active one
    record("Alpha", writeImage("Alpha", "alpha.png", kRed));
    launch();
    ASSERT_TRUE(logged("history-thumbnails-ready 1"));

    const ShotRun run = shoot(folders, {"--project=active", "--region=0,0,64,48", "--name=desde script"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(run.out, folders.root() + "/qa/Beta/desde script.png");
    EXPECT_EQ(QImage(run.out).size(), QSize(64, 48));
    EXPECT_EQ(storedPaths().value(0), run.out);
    // The open window shows it after "Actualizar historial", as any capture made meanwhile. Its
    // copy of the store follows the database a moment later: a user who clicks too soon clicks
    // again.
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        test::pump(300);
        click(refreshButton());
        shown = logged("history-body historyCaptures 2", 3000);
    }
    EXPECT_TRUE(shown) << events().join('\n').toStdString();
    EXPECT_TRUE(logged("history-thumbnails-ready 2"));

    // The picture is on the clipboard, and stays there after the command has ended.
    QProcess paste;
    paste.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
    ASSERT_TRUE(paste.waitForFinished(10000));
    QFile file(run.out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(paste.readAllStandardOutput(), file.readAll());

    // By name, in any letter case.
    const ShotRun named = shoot(folders, {"--project=alpha", "--region=0,0,8,8"});
    ASSERT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_TRUE(named.out.startsWith(project + "/")) << named.out.toStdString();
    EXPECT_EQ(storedPaths().value(0), named.out);

    // One process keeps the clipboard at a time, and none once another program takes it.
    EXPECT_TRUE(test::waitUntil([&] { return clipboardHoldersOf(run.out).isEmpty(); }, 5000));
    // Counted once it settles: for a moment while a holder starts, a second process can show
    // its command line.
    EXPECT_TRUE(test::waitUntil([&] { return clipboardHoldersOf(named.out).size() == 1; }, 5000))
        << clipboardHoldersOf(named.out).size();
    QProcess take;
    take.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-i"});
    take.write("otro programa");
    take.closeWriteChannel();
    ASSERT_TRUE(take.waitForFinished(10000));
    EXPECT_TRUE(test::waitUntil([&] { return clipboardHoldersOf(named.out).isEmpty(); }, 5000));
}

// As a user runs it, without APPDATA: the store in the XDG data folder, the same the panel
// uses there. A history that cannot be written (a full disk) leaves the capture with its path
// printed and exit code 3.
TEST_F(RoleProcessHistoryTest, TheShotCommandWithoutAppDataUsesTheUsersStoreAndSaysWhenItCannotRecord) {
    const QString home = folders.makeFolder("home");
    const QString dataHome = home + "/.local/share";
    QString project;
    {
        // The user's store, made as the panel makes it there; this process's own comes back
        // however the block ends.
        struct UsersAppData {
            const QByteArray old = qgetenv("APPDATA");
            explicit UsersAppData(const QString& folder) { qputenv("APPDATA", folder.toLocal8Bit()); }
            ~UsersAppData() { qputenv("APPDATA", old); }
        } users(dataHome);
        project = test::storeProjectFolder(folders, "qa/Gamma");
    }
    QProcessEnvironment env = folders.environment();
    env.remove("APPDATA");
    env.remove("XDG_DATA_HOME");
    env.insert("HOME", home);
    test::RawDatabase database(dataHome + "/Zentrova/zentrova.db", 4000);
    const auto history = [&] {
        const auto rows = database.rows("SELECT json_value FROM kv_store WHERE storage_key = 'capture_history'");
        return rows.empty() ? QString() : QString::fromStdString(rows.front().front());
    };

    const ShotRun run = shoot(env, {"--project=active", "--region=0,0,16,16"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(project + "/")) << run.out.toStdString();
    EXPECT_TRUE(history().contains(QFileInfo(run.out).fileName())) << history().toStdString();
    EXPECT_TRUE(storedPaths().isEmpty()) << "the test's own store is not the user's";

    for (const char* when : {"INSERT", "UPDATE"}) {
        database.exec(std::string("CREATE TRIGGER full_disk_") + when + " BEFORE " + when +
                      " ON kv_store WHEN NEW.storage_key = 'capture_history' BEGIN SELECT RAISE(ABORT, "
                      "'database or disk is full'); END");
    }
    const QString before = history();
    const ShotRun unrecorded = shoot(env, {"--project=Gamma", "--region=0,0,16,16", "--name=sin historial"});
    EXPECT_EQ(unrecorded.exitCode, 3);
    EXPECT_EQ(unrecorded.out, project + "/sin historial.png");
    EXPECT_EQ(QImage(unrecorded.out).size(), QSize(16, 16));
    EXPECT_EQ(unrecorded.err.count('\n'), 0) << unrecorded.err.toStdString();
    EXPECT_TRUE(unrecorded.err.startsWith("zentrova-shot: la captura se guardó pero no se pudo anotar en el historial"))
        << unrecorded.err.toStdString();
    EXPECT_EQ(history(), before);
}

TEST_F(RoleProcessHistoryTest, TheShotCommandSaysWhyItWritesNothingForAProjectItCannotUse) {
    const auto files = [&] { return QDir(folders.root() + "/qa").entryList({"*.png"}, QDir::Files); };
    // No project at all yet.
    ShotRun run = shoot(folders, {"--project=active"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, QStringLiteral("zentrova-shot: no hay ningún proyecto; crea uno desde el panel de Zentrova"));
    test::storeProjectFolder(folders, "qa/Alpha");
    const std::pair<QStringList, int> refused[] = {
        {{"--project=Nadie"}, 2},
        {{"--project="}, 1},
        {{"--project=active", folders.root()}, 1},
        {{"--project=active", "--project=Alpha"}, 1},
        {{"--project=active", "--region=5000,5000,10,10"}, 1},
    };
    for (const auto& [args, code] : refused) {
        run = shoot(folders, args);
        EXPECT_EQ(run.exitCode, code) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(run.err.count('\n'), 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("zentrova-shot: ")) << run.err.toStdString();
    }
    EXPECT_TRUE(shoot(folders, {"--project=Nadie"}).err.contains("(proyectos: Alpha)"));
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(QDir(folders.root() + "/qa/Alpha").entryList({"*.png"}, QDir::Files).isEmpty());
    EXPECT_TRUE(storedPaths().isEmpty());
}

}  // namespace
}  // namespace zentrova
