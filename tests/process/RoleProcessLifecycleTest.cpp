// How role processes start and end as a user or a script meets them: the real executable
// under a real X server, with a window manager, driven through xdotool.
#include "core/window/AppWindowSingleInstance.h"
#include "support/ChildProcess.h"
#include "support/ImpostorListener.h"
#include "support/TestEnvironment.h"
#include "support/Xdotool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

namespace zentrova {
namespace {

using test::ChildProcess;

using test::xdotool;

class RoleProcessLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
        eventLog = folders.root() + "/events.log";
    }
    void TearDown() override {
        for (pid_t stopped : _stopped) ::kill(stopped, SIGCONT);
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = folders.environment();
        env.insert(QStringLiteral("ZENTROVA_EVENT_LOG"), eventLog);
        return env;
    }
    std::unique_ptr<ChildProcess> launch(const QStringList& args, const QProcessEnvironment& env) {
        return std::make_unique<ChildProcess>(QStringLiteral(ZENTROVA_EXECUTABLE), args, env);
    }
    std::unique_ptr<ChildProcess> launch(const QStringList& args) { return launch(args, environment()); }
    // Starts a role and waits until its screen is up.
    std::unique_ptr<ChildProcess> launchHolder(const QStringList& args) {
        auto process = launch(args);
        EXPECT_TRUE(test::waitUntil([&] { return eventsOf(process->pid()).contains("started " + roleOf(args)); },
                                    10000))
            << process->standardError().toStdString();
        return process;
    }
    static QString roleOf(const QStringList& args) {
        const QStringList role = args.filter(QRegularExpression("^--role="));
        return role.isEmpty() ? QStringLiteral("floating") : role.last().mid(7);
    }
    // The floating panel, docked at the top once it is up.
    std::unique_ptr<ChildProcess> launchPanel() {
        xdotool({"mousemove", "960", "700"});
        auto panel = launchHolder({});
        EXPECT_TRUE(test::waitUntil([&] { return panelGeometry().y() == 18 - 96; }, 5000))
            << testing::PrintToString(panelGeometry());
        return panel;
    }
    QString allEvents() const {
        QFile file(eventLog);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QStringList eventsOf(qint64 pid) const {
        QFile file(eventLog);
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList mine;
        const QString prefix = QString::number(pid) + ' ';
        for (const auto& e : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
            if (e.startsWith(prefix)) mine << e.mid(prefix.size());
        }
        return mine;
    }

    static QRect panelGeometry() {
        return test::windowGeometry(test::visibleWindow("^Zentrova - Pantalla flotante$"));
    }
    // Slides the docked panel out and clicks, with `button`, the button whose centre lies `x`
    // units from the panel's left end (slots 116 to 216, power 530).
    static void clickOnPanel(int x, const char* button = "1") {
        const QRect docked = panelGeometry();
        xdotool({"mousemove", QString::number(docked.x() + x), "5"});
        ASSERT_TRUE(test::waitUntil([&] { return panelGeometry().y() == 0; }, 4000));
        xdotool({"mousemove", QString::number(docked.x() + x), "48"});
        test::pump(100);
        xdotool({"click", button});
    }
    // Keeps a process from running, as a busy interface thread would, until TearDown or resume.
    void stop(const ChildProcess& process) {
        _stopped.push_back(static_cast<pid_t>(process.pid()));
        ::kill(_stopped.back(), SIGSTOP);
    }
    void resumeAll() {
        for (pid_t stopped : _stopped) ::kill(stopped, SIGCONT);
        _stopped.clear();
    }

    test::ScopedUserFolders folders;
    QString eventLog;

private:
    std::vector<pid_t> _stopped;
};

// The power button ends the panel, and the roles it sent the shutdown to end as well, even
// when they only answer after more than two seconds.
TEST_F(RoleProcessLifecycleTest, ThePowerButtonEndsEveryRunningRoleEvenOnesThatAnswerLate) {
    auto viewer = launchHolder({"--role=viewer"});
    auto history = launchHolder({"--role=history"});
    auto panel = launchPanel();
    stop(*viewer);
    stop(*history);
    clickOnPanel(530);
    test::pump(2500);
    resumeAll();
    for (auto* p : {panel.get(), viewer.get(), history.get()}) {
        ASSERT_TRUE(p->waitForExit(10000)) << p->pid() << " still runs";
        EXPECT_EQ(p->exitCode(), 0);
    }
}

// The panel's folder picker runs its own event loop: a shutdown arriving meanwhile ends the
// process without freeing the panel under the picker.
TEST_F(RoleProcessLifecycleTest, AShutdownWhileTheFolderPickerIsOpenEndsThePanelCleanly) {
    auto panel = launchPanel();
    const qint64 pid = panel->pid();  // gone once the process has ended
    clickOnPanel(116, "3");
    ASSERT_TRUE(test::waitUntil(
        [] { return !xdotool({"search", "--onlyvisible", "--name", "Seleccionar carpeta del proyecto"}).isEmpty(); },
        5000));
    test::await(AppWindowSingleInstance::sendCommand(AppWindowRole::floating, AppWindowCommand::shutdownCommand()));
    ASSERT_TRUE(panel->waitForExit(10000));
    EXPECT_EQ(panel->exitCode(), 0) << panel->standardError().toStdString();
    EXPECT_TRUE(eventsOf(pid)
                    .contains("command " + QString::fromUtf8(AppWindowCommand::shutdownCommand().toLineJson())))
        << allEvents().toStdString();
}

// A script or an ssh session without a display can still hand an image to the viewer that
// runs on the user's screen.
TEST_F(RoleProcessLifecycleTest, WithoutADisplayALaunchHandsItsImageToTheRunningViewer) {
    auto viewer = launchHolder({"--role=viewer"});
    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    auto headless = launch({"--role=viewer", "--image-path=/shots/from ssh.png"}, env);
    const qint64 pid = headless->pid();  // gone once the process has ended
    ASSERT_TRUE(headless->waitForExit(10000));
    EXPECT_EQ(headless->exitCode(), 0) << headless->standardError().toStdString();
    EXPECT_EQ(headless->standardError(), QString());
    EXPECT_TRUE(test::waitUntil([&] { return eventsOf(viewer->pid()).contains("image-path /shots/from ssh.png"); }));
    EXPECT_EQ(eventsOf(pid), QStringList{"handed-over viewer"}) << allEvents().toStdString();
}

TEST_F(RoleProcessLifecycleTest, AHandOverThatReachesNobodyIsNotLoggedAsHandedOver) {
    test::ImpostorListener impostor;
    ASSERT_TRUE(impostor.listen(commandPort(AppWindowRole::viewer)));
    auto launched = launch({"--role=viewer", "--image-path=/private/report.png"});
    const qint64 pid = launched->pid();  // gone once the process has ended
    ASSERT_TRUE(launched->waitForExit(10000));
    EXPECT_EQ(launched->exitCode(), 1) << launched->standardError().toStdString();
    const QStringList events = eventsOf(pid);
    EXPECT_TRUE(events.filter("handed-over").isEmpty()) << events.join('\n').toStdString();
    EXPECT_TRUE(events.contains("hand-over-failed viewer")) << events.join('\n').toStdString();
}

// A holder that took its lock but never opened its port (hung while starting): the launch
// waits its while, then says the request went nowhere and fails.
TEST_F(RoleProcessLifecycleTest, AHandOverToAHolderThatNeverListensSaysSoAndFails) {
    auto held = AppWindowSingleInstance::claimRoleLock(AppWindowRole::viewer);
    ASSERT_TRUE(held);
    auto launched = launch({"--role=viewer", "--image-path=/shots/lost.png"});
    const qint64 pid = launched->pid();  // gone once the process has ended
    ASSERT_TRUE(launched->waitForExit(15000));
    EXPECT_EQ(launched->exitCode(), 1);
    const QString err = launched->standardError();
    EXPECT_TRUE(err.contains("nadie atiende el puerto 45902 del rol viewer")) << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(eventsOf(pid).contains("hand-over-failed viewer"));
}

// A lock folder or lock file that cannot be used is not a role held elsewhere.
TEST_F(RoleProcessLifecycleTest, ALockThatCannotBeMadeSaysWhyInOneLineAndFails) {
    struct Case {
        const char* name;
        std::function<void(const QString& locks)> spoil;
    };
    const Case cases[] = {
        {"the lock folder is a file",
         [](const QString& locks) {
             QFile file(locks);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"the lock file is a folder", [](const QString& locks) { ASSERT_TRUE(QDir().mkpath(locks + "/settings.lock")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedUserFolders own;
        const QString privateFolder = own.runtime() + "/zentrova";
        ASSERT_TRUE(QDir().mkpath(privateFolder));
        QFile::setPermissions(privateFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        c.spoil(privateFolder + "/zentrova_locks");
        QProcessEnvironment env = own.environment();
        env.insert(QStringLiteral("ZENTROVA_EVENT_LOG"), eventLog);
        auto process = launch({"--role=settings"}, env);
        const qint64 pid = process->pid();  // gone once the process has ended
        ASSERT_TRUE(process->waitForExit(10000));
        EXPECT_NE(process->exitCode(), 0);
        const QStringList lines = process->standardError().split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << process->standardError().toStdString();
        EXPECT_TRUE(lines[0].contains("zentrova_locks")) << lines[0].toStdString();
        EXPECT_TRUE(eventsOf(pid).isEmpty()) << "neither a window nor a hand-over";
    }
}

// DISPLAY naming a server that is not there is a start without a display, not an abort.
TEST_F(RoleProcessLifecycleTest, ADisplayThatIsNotThereSaysSoInOneLineAndFails) {
    int n = 1999;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) --n;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(n));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    auto process = launch({"--role=settings"}, env);
    ASSERT_TRUE(process->waitForExit(10000));
    EXPECT_EQ(process->exitCode(), 2);
    const QStringList lines = process->standardError().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << process->standardError().toStdString();
    EXPECT_TRUE(lines[0].contains("no hay pantalla disponible")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral(":%1").arg(n))) << lines[0].toStdString();
}

}  // namespace
}  // namespace zentrova
