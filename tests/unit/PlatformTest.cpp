#include "platform/DirectoryWatcher.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Process.h"
#include "platform/Secret.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <mutex>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrova::platform {
namespace {

TEST(Paths, UserDataFollowsAppDataThenXdg) {
    test::ScopedUserFolders folders;
    EXPECT_EQ(userDataDir(), folders.appData().toStdString());
    qunsetenv("APPDATA");
    qputenv("XDG_DATA_HOME", "/xdg/data");
    EXPECT_EQ(userDataDir(), "/xdg/data");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(userDataDir(), qEnvironmentVariable("HOME").toStdString() + "/.local/share");

    // Without HOME (cron, services) or with a relative one, still the account's own folder,
    // never one under whatever folder the program was started from.
    // An account missing from the user database (a container run under a bare uid) has no
    // home to fall back on: that is said, not guessed.
    const QByteArray home = qgetenv("HOME");
    const passwd* account = ::getpwuid(::getuid());
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        if (value) qputenv("HOME", value);
        else qunsetenv("HOME");
        if (account) EXPECT_EQ(userDataDir(), std::string(account->pw_dir) + "/.local/share") << (value ? value : "(unset)");
        else EXPECT_THROW(userDataDir(), PlatformError);
    }
    qputenv("HOME", home);
}

TEST(Paths, RuntimeFolderIsPrivateAndRefusesAForeignOne) {
    test::ScopedUserFolders folders;
    const std::string dir = privateRuntimeDir();
    EXPECT_EQ(dir, folders.runtime().toStdString() + "/zentrova");
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Loosened by someone: closed again.
    ::chmod(dir.c_str(), 0777);
    privateRuntimeDir();
    ::stat(dir.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link planted in its place is refused.
    QDir(QString::fromStdString(dir)).removeRecursively();
    QFile::link(folders.root(), QString::fromStdString(dir));
    EXPECT_THROW(privateRuntimeDir(), PlatformError);
}

TEST(FileLock, SecondHolderIsRefusedUntilTheFirstReleases) {
    test::ScopedUserFolders folders;
    const std::string path = (folders.root() + "/role.lock").toStdString();
    auto first = FileLock::tryAcquire(path);
    ASSERT_EQ(first.outcome, FileLock::Outcome::Acquired);
    EXPECT_TRUE(first.lock->replaceContent("1234"));
    EXPECT_EQ(FileLock::tryAcquire(path).outcome, FileLock::Outcome::HeldByOther);
    first.lock->release();
    EXPECT_EQ(FileLock::tryAcquire(path).outcome, FileLock::Outcome::Acquired);
    EXPECT_EQ(FileLock::tryAcquire("/nonexistent-dir/x.lock").outcome, FileLock::Outcome::Failed);
}

TEST(FileLock, IsNotInheritedByChildProcesses) {
    test::ScopedUserFolders folders;
    const std::string path = (folders.root() + "/role.lock").toStdString();
    auto held = FileLock::tryAcquire(path);
    ASSERT_EQ(held.outcome, FileLock::Outcome::Acquired);
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("5")});
    ASSERT_TRUE(child.waitForStarted());
    held.lock->release();
    // The child still runs, yet the lock is free: its descriptor was closed on exec.
    EXPECT_EQ(FileLock::tryAcquire(path).outcome, FileLock::Outcome::Acquired);
    child.kill();
    child.waitForFinished();
}

TEST(Secret, CreatedPrivateOnceAndSharedByConcurrentCallers) {
    test::ScopedUserFolders folders;
    const std::string path = privateRuntimeDir() + "/channel.key";
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = readOrCreateSecret(path); });
    for (auto& t : threads) t.join();
    for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(seen[0].size(), 32u);
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::chmod(path.c_str(), 0644);  // readable by others: no longer trusted
    EXPECT_THROW(readOrCreateSecret(path), PlatformError);
}

// A crash between creating the key and writing it leaves it empty or short: every process
// starting at once repairs it to one secret that all of them share. Repeated, because the
// fault was a race between two repairs (one removing the key the other had just put in place).
TEST(Secret, AShortOrEmptyLeftoverIsRepairedToOneSharedSecret) {
    test::ScopedUserFolders folders;
    const std::string path = privateRuntimeDir() + "/channel.key";
    for (int round = 0; round < 40; ++round) {
        const std::string leftover = round % 2 == 0 ? std::string() : std::string("abc");
        SCOPED_TRACE("round " + std::to_string(round));
        ::unlink(path.c_str());
        {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, leftover.data(), leftover.size()), static_cast<ssize_t>(leftover.size()));
            ::close(fd);
        }
        std::vector<std::string> seen(6);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i) {
            threads.emplace_back([&, i] {
                try {
                    seen[i] = readOrCreateSecret(path);
                } catch (const std::exception& e) {
                    seen[i] = std::string("failed: ") + e.what();
                }
            });
        }
        for (auto& t : threads) t.join();
        for (const auto& s : seen) ASSERT_EQ(s, seen[0]);
        ASSERT_EQ(seen[0].size(), 32u) << seen[0];
        ASSERT_EQ(readOrCreateSecret(path), seen[0]);
    }
    // Only the key itself (and the lock that orders repairs) stays in the folder.
    const QStringList left = QDir(QString::fromStdString(privateRuntimeDir())).entryList(QDir::Files);
    for (const QString& name : left) EXPECT_TRUE(name.startsWith(QStringLiteral("channel.key"))) << name.toStdString();
    EXPECT_FALSE(left.join(' ').contains(QStringLiteral(".tmp."))) << left.join(' ').toStdString();
}

TEST(Process, LaunchDetachedRunsTheProgramWithItsArguments) {
    test::ScopedUserFolders folders;
    const QString marker = folders.root() + "/marker";
    launchDetached("/bin/sh", {"-c", "printf '%s|%s' \"$0\" \"$1\" > " + marker.toStdString(), "a b", "--x=\"y\""});
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(marker).size() > 0; }));
    QFile file(marker);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), QByteArray("a b|--x=\"y\""));
    EXPECT_THROW(launchDetached("/nonexistent/program", {}), PlatformError);
    EXPECT_EQ(QFileInfo(QString::fromStdString(executablePath())).fileName(), QStringLiteral("zentrova_unit_tests"));
}

TEST(DirectoryWatcher, RenamesArriveAsOneMoveWithBothNames) {
    test::ScopedUserFolders folders;
    const QString dir = folders.root() + "/watched";
    QDir().mkpath(dir + "/project");
    std::mutex mutex;
    std::vector<DirectoryEvent> events;
    auto watcher = DirectoryWatcher::start(dir.toStdString(), [&](std::vector<DirectoryEvent> batch) {
        std::lock_guard lock(mutex);
        events.insert(events.end(), batch.begin(), batch.end());
    });
    ASSERT_TRUE(QDir(dir).rename("project", "renamed"));
    QFile created(dir + "/new.txt");
    created.open(QIODevice::WriteOnly);
    created.write("x");
    created.close();
    QFile::remove(dir + "/new.txt");
    auto has = [&](DirectoryEvent::Kind kind, const QString& name) {
        std::lock_guard lock(mutex);
        for (const auto& e : events) {
            if (e.kind == kind && QString::fromStdString(e.path).endsWith(name)) return true;
        }
        return false;
    };
    ASSERT_TRUE(test::waitUntil([&] { return has(DirectoryEvent::Kind::Deleted, "/new.txt"); }));
    std::lock_guard lock(mutex);
    const auto& move = events.front();
    EXPECT_EQ(move.kind, DirectoryEvent::Kind::Moved);
    EXPECT_EQ(move.path, (dir + "/project").toStdString());
    EXPECT_EQ(move.destination, (dir + "/renamed").toStdString());
    EXPECT_TRUE(move.isDirectory);
    EXPECT_THROW(DirectoryWatcher::start("/nonexistent/dir", [](auto) {}), PlatformError);
}

}  // namespace
}  // namespace zentrova::platform
