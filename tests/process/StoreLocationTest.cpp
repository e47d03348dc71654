// The real executable as a Linux user starts it, without APPDATA: the store is the one per-user
// store, whatever folder the program is started from.
#include "support/ChildProcess.h"
#include "support/RawDatabase.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using test::ChildProcess;

// Runs a role process and so holds its fixed port: it shares the lock of the role-process tests.
class RoleProcessStoreLocationTest : public ::testing::Test {
protected:
    // The settings role started below needs an X display, so without DISPLAY the test is skipped
    // rather than failed.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
    }
    // Each case changes the working directory, so the folder captured at construction is restored
    // here.
    void TearDown() override { QDir::setCurrent(_startFolder); }

    test::ScopedUserFolders folders;
    const QString _startFolder = QDir::currentPath();
};

TEST_F(RoleProcessStoreLocationTest, WithoutAppDataTheStoreIsInTheXdgDataFolder) {
    struct Case {
        const char* name;
        bool xdgDataHomeSet;
        QString expectedFolder;
    };
    const QString home = folders.makeFolder(QStringLiteral("home"));
    const QString xdg = folders.makeFolder(QStringLiteral("xdg-data"));
    const QString launchFolder = folders.makeFolder(QStringLiteral("launched-from"));
    const std::vector<Case> cases = {
        {"XDG_DATA_HOME set", true, xdg + QStringLiteral("/Zentrova")},
        {"XDG_DATA_HOME unset", false, home + QStringLiteral("/.local/share/Zentrova")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own event log, so the first case's lines cannot answer the second
        // case's wait.
        const QString eventLog = folders.root() + QStringLiteral("/events-%1.log").arg(c.xdgDataHomeSet);
        QProcessEnvironment env = folders.environment();
        // Without APPDATA the store location has to come from HOME or XDG_DATA_HOME.
        env.remove(QStringLiteral("APPDATA"));
        env.insert(QStringLiteral("HOME"), home);
        if (c.xdgDataHomeSet) {
            env.insert(QStringLiteral("XDG_DATA_HOME"), xdg);
        } else {
            // With XDG_DATA_HOME unset, the expected store is HOME/.local/share/Zentrova.
            env.remove(QStringLiteral("XDG_DATA_HOME"));
        }
        env.insert(QStringLiteral("ZENTROVA_EVENT_LOG"), eventLog);
        // Starting from this folder lets the check at the end show that no store was created
        // relative to the working directory.
        ASSERT_TRUE(QDir::setCurrent(launchFolder));
        ChildProcess process(QStringLiteral(ZENTROVA_EXECUTABLE), {"--role=settings"}, env);
        // The line to match begins with this process's pid, so a start logged by another process
        // does not count.
        const QString started = QStringLiteral("%1 started ").arg(process.pid());
        const auto events = [&] {
            QFile file(eventLog);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        ASSERT_TRUE(test::waitUntil([&] { return events().contains(started); }, 10000))
            << process.standardError().toStdString();

        const QString database = c.expectedFolder + QStringLiteral("/zentrova.db");
        const bool stored = QFile::exists(database);
        EXPECT_TRUE(stored);
        if (stored) {
            test::RawDatabase raw(database);
            // A kv_store table shows the store was initialised, not merely created as a file.
            EXPECT_EQ(raw.rows("SELECT name FROM sqlite_master WHERE name = 'kv_store'").size(), 1u);
        }
        EXPECT_FALSE(QFileInfo::exists(launchFolder + QStringLiteral("/Zentrova")));
        // The process is killed before the next case starts another one with the same role.
        process.kill();
        ASSERT_TRUE(process.waitForExit());
    }
}

}  // namespace
}  // namespace zentrova
