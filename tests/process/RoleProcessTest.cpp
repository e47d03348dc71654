// The real executable under a real X server: role claims, hand-overs, shutdown.
#include "core/window/AppWindowSingleInstance.h"
#include "support/ChildProcess.h"
#include "support/ImpostorListener.h"
#include "support/TestEnvironment.h"
#include "support/Xdotool.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace zentrova {
namespace {

using test::ChildProcess;

class RoleProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
        eventLog = folders.root() + "/events.log";
    }

    std::unique_ptr<ChildProcess> launch(const QStringList& args) {
        QProcessEnvironment env = folders.environment();
        env.insert(QStringLiteral("ZENTROVA_EVENT_LOG"), eventLog);
        return std::make_unique<ChildProcess>(QStringLiteral(ZENTROVA_EXECUTABLE), args, env);
    }

    // Starts a role and waits until its screen is up.
    std::unique_ptr<ChildProcess> launchHolder(const QStringList& args) {
        auto process = launch(args);
        const QString started = QStringLiteral("%1 started ").arg(process->pid());
        EXPECT_TRUE(test::waitUntil([&] { return !events().filter(started).isEmpty(); }, 10000))
            << process->standardError().toStdString();
        return process;
    }

    QStringList events() const {
        QFile file(eventLog);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QStringList eventsOf(qint64 pid) const {
        QStringList mine;
        const QString prefix = QString::number(pid) + ' ';
        for (const auto& e : events()) {
            if (e.startsWith(prefix)) mine << e.mid(prefix.size());
        }
        return mine;
    }

    // Visible top-level windows with this exact title, as the X server sees them.
    static int visibleWindows(const QString& title) {
        return test::xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"})
            .split('\n', Qt::SkipEmptyParts)
            .size();
    }

    // The window manager maps a new window a moment after the process has shown it, longer
    // under load: wait for exactly one such window to be on the screen.
    static bool exactlyOneWindowShown(const QString& title) {
        return test::waitUntil([&] { return visibleWindows(title) == 1; }, 5000);
    }

    test::ScopedUserFolders folders;
    QString eventLog;
};

// The first holder starts on /shots/first.png. The second launch must find the role taken, pass
// its path over and exit 0 without ever logging a window of its own.
TEST_F(RoleProcessTest, ASecondViewerHandsItsImageToTheFirstAndShowsNothing) {
    auto first = launchHolder({"--role=viewer", "--image-path=/shots/first.png"});
    auto second = launch({"--role=viewer", "--image-path=/shots/second one.png"});
    const qint64 secondPid = second->pid();  // gone once the process has ended
    ASSERT_TRUE(second->waitForExit(5000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(eventsOf(secondPid).filter("window-shown").isEmpty());
    EXPECT_TRUE(eventsOf(secondPid).contains("handed-over viewer"));
    // The space in "second one.png" must survive the hand-over unchanged, so the whole path is
    // matched as one event.
    ASSERT_TRUE(test::waitUntil([&] { return eventsOf(first->pid()).contains("image-path /shots/second one.png"); }));
    const QStringList firstEvents = eventsOf(first->pid());
    // A focus event logged after "started viewer" shows that the hand-over also brought the
    // running viewer forward, not only its start-up.
    EXPECT_GT(firstEvents.lastIndexOf("window-focused"), firstEvents.indexOf("started viewer"));
    EXPECT_TRUE(exactlyOneWindowShown("Zentrova - Visor"));
}

TEST_F(RoleProcessTest, ABlankViewerPathOnlyBringsTheViewerForward) {
    auto first = launchHolder({"--role=viewer"});
    // A path of blanks only; the holder must receive a command but no image-path event.
    auto second = launch({"--role=viewer", "--image-path=   "});
    ASSERT_TRUE(second->waitForExit(5000));
    // Waits for any command event, then pumps 100 ms so that an image-path or focus event arriving
    // late would still be counted below.
    ASSERT_TRUE(test::waitUntil([&] { return !eventsOf(first->pid()).filter("command").isEmpty(); }));
    test::pump(100);
    EXPECT_TRUE(eventsOf(first->pid()).filter("image-path").isEmpty());
    EXPECT_EQ(eventsOf(first->pid()).filter("window-focused").size(), 2);  // start-up, then the command
}

// A second projects launch with --open-create must trigger the creation flow in the holder exactly
// once and add no second window.
TEST_F(RoleProcessTest, ASecondProjectsLaunchOpensTheCreationFlowOnce) {
    auto first = launchHolder({"--role=projects"});
    auto second = launch({"--role=projects", "--open-create"});
    ASSERT_TRUE(second->waitForExit(5000));
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return eventsOf(first->pid()).contains("open-create"); }));
    test::pump(100);
    // Pumping first lets a duplicated open-create reach the log, so a count above one is caught
    // rather than missed.
    EXPECT_EQ(eventsOf(first->pid()).filter("open-create").size(), 1);
    EXPECT_TRUE(exactlyOneWindowShown("Zentrova - Proyectos"));
}

// SIGKILL gives the holder no chance to clean up, so the next launch must still be able to claim
// the settings role and show its window.
TEST_F(RoleProcessTest, AKilledHoldersRoleIsTakenByTheNextLaunchAtOnce) {
    auto first = launchHolder({"--role=settings"});
    ::kill(static_cast<pid_t>(first->pid()), SIGKILL);
    ASSERT_TRUE(first->waitForExit());
    auto next = launchHolder({"--role=settings"});
    EXPECT_TRUE(next->running());
    EXPECT_TRUE(exactlyOneWindowShown("Zentrova - Configuracion"));
}

// The shutdown is broadcast from the test process itself. The launch with no --role is the default
// role, and each of the three holders must end with code 0 within 5 s.
TEST_F(RoleProcessTest, BroadcastShutdownEndsEveryRunningRole) {
    auto floating = launchHolder({});
    auto viewer = launchHolder({"--role=viewer"});
    auto history = launchHolder({"--role=history"});
    test::await(AppWindowSingleInstance::broadcastShutdown());
    for (auto* p : {floating.get(), viewer.get(), history.get()}) {
        ASSERT_TRUE(p->waitForExit(5000));
        EXPECT_EQ(p->exitCode(), 0);
    }
}

TEST_F(RoleProcessTest, ClosingAStandardRoleWindowEndsItsProcess) {
    auto history = launchHolder({"--role=history"});
    // Through the window manager, as the title bar's close button does; asked again until
    // the window manager has taken the new window under its care.
    ASSERT_TRUE(exactlyOneWindowShown("Zentrova - Historial"));
    // Up to 25 tries of 200 ms each, about five seconds in all; the loop stops as soon as the
    // process has ended.
    for (int attempt = 0; attempt < 25 && history->running(); ++attempt) {
        test::closeWindowNamed(QStringLiteral("Zentrova - Historial"));
        history->waitForExit(200);
    }
    ASSERT_FALSE(history->running());
    EXPECT_EQ(history->exitCode(), 0);
}

// Neither launch waits for the other, so either may win the role. The one that exits first is the
// one that handed its path to the winner.
TEST_F(RoleProcessTest, TwoLaunchesAtTheSameMomentGiveOneWindowAndLoseNoRequest) {
    auto a = launch({"--role=viewer", "--image-path=/shots/a.png"});
    auto b = launch({"--role=viewer", "--image-path=/shots/b.png"});
    ASSERT_TRUE(test::waitUntil([&] { return !a->running() || !b->running(); }, 10000));
    // References to the unique_ptrs, so &other == &a below tells which launch lost. For example,
    // if b exited first, holder is a and the expected path is "/shots/b.png".
    auto& holder = a->running() ? a : b;
    auto& other = a->running() ? b : a;
    EXPECT_EQ(other->exitCode(), 0);
    const QString handed = &other == &a ? "/shots/a.png" : "/shots/b.png";
    ASSERT_TRUE(test::waitUntil([&] { return eventsOf(holder->pid()).contains("image-path " + handed); }));
    EXPECT_TRUE(exactlyOneWindowShown("Zentrova - Visor"));
}

// A listener on the viewer's command port that cannot prove it knows the secret. The launch must
// exit 1, show no window and never send the image path to it.
TEST_F(RoleProcessTest, ALaunchMeetingAnImpostorOnItsPortShowsNothingAndSaysSo) {
    test::ImpostorListener impostor;
    ASSERT_TRUE(impostor.listen(commandPort(AppWindowRole::viewer)));
    auto launched = launch({"--role=viewer", "--image-path=/private/report.png"});
    const qint64 pid = launched->pid();  // gone once the process has ended
    ASSERT_TRUE(launched->waitForExit(5000));
    EXPECT_EQ(launched->exitCode(), 1);
    EXPECT_TRUE(launched->standardError().contains("no demostro conocer el secreto"));
    EXPECT_TRUE(eventsOf(pid).filter("window-shown").isEmpty());
    EXPECT_FALSE(impostor.heard().contains("report.png"));
}

// Startup must stop at the database step with exit code 1, print the reason on stderr and show no
// window.
TEST_F(RoleProcessTest, AStoreThatCannotBeOpenedEndsStartUpWithAClearLine) {
    QDir().mkpath(folders.databasePath());  // a folder where the database file belongs
    auto process = launch({"--role=settings"});
    const qint64 pid = process->pid();  // gone once the process has ended
    ASSERT_TRUE(process->waitForExit(10000));
    EXPECT_EQ(process->exitCode(), 1);
    EXPECT_TRUE(process->standardError().contains("Zentrova: no se pudo iniciar: No se pudo abrir la base de datos"))
        << process->standardError().toStdString();
    EXPECT_TRUE(eventsOf(pid).filter("window-shown").isEmpty());
}

// Only the display variables are removed and no event log is set. The launch uses the default
// role, must fail with a nonzero code and print a single line.
TEST_F(RoleProcessTest, WithoutADisplayTheStartSaysSoAndFails) {
    QProcessEnvironment env = folders.environment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    ChildProcess headless(QStringLiteral(ZENTROVA_EXECUTABLE), {}, env);
    ASSERT_TRUE(headless.waitForExit());
    EXPECT_NE(headless.exitCode(), 0);
    const QStringList lines = headless.standardError().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("no hay pantalla disponible"));
}

}  // namespace
}  // namespace zentrova
