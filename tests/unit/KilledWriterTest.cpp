// A writer that dies in the middle of writing a file leaves the folder as it was: no part of
// the new file, and no temporary file, under any name, hidden or not. The writer is a forked
// child whose file size limit is below the file's size, so the kernel ends it (SIGXFSZ) in the
// middle of its write, every time.
#include "platform/FileSystem.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentrova {
namespace {

struct KilledWrite {
    const char* name;
    bool replace;         // a save over an existing image, or a new capture
    bool targetExists;
    friend void PrintTo(const KilledWrite& write, std::ostream* os) { *os << write.name; }
};

class KilledWriterTest : public ::testing::TestWithParam<KilledWrite> {};

TEST_P(KilledWriterTest, LeavesNothingButWhatWasThere) {
    test::ScopedUserFolders folders;
    const QString folder = folders.makeFolder("qa/Login");
    const std::string target = (folder + "/shot.png").toStdString();
    if (GetParam().targetExists) platform::writeFileAtomically(target, "old content", true);
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const std::string bytes(4 * 1024 * 1024, 'n');
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1024 * 1024, 1024 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        platform::writeFileAtomically(target, bytes, GetParam().replace);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the writer was not stopped midway";

    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    if (GetParam().targetExists) {
        QFile file(QString::fromStdString(target));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("old content"));
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, KilledWriterTest,
                         ::testing::Values(KilledWrite{"NewCapture", false, false},
                                           KilledWrite{"SaveOverTheImage", true, true},
                                           KilledWrite{"SaveUnderANewName", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

pid_t deadProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

void plant(const QString& path, int ageSeconds) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("part of a picture");
    file.flush();
    file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
}

// Where this process's ids mean something, as writers put it in their hidden files' names:
// sixteen hex digits of 64-bit FNV-1a over the machine's boot id and the pid namespace's inode.
QString processIdPlace() {
    QFile bootFile("/proc/sys/kernel/random/boot_id");
    struct stat ns {};
    if (!bootFile.open(QIODevice::ReadOnly) || ::stat("/proc/self/ns/pid", &ns) != 0) return {};
    const QByteArray key = bootFile.readLine().trimmed() + "/" + QByteArray::number(qulonglong(ns.st_ino));
    quint64 hash = 14695981039346656037ull;
    for (const char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

// Where a writer was killed while its file had a hidden name (a file system without unnamed
// files, or the instant before a replacing rename), the next process to write in the folder
// removes what it left: at once when the writer ran on this boot in its pid namespace, else
// once a minute old; what a live writer may still be working on stays.
TEST(KilledWriterLeftovers, TheNextProcessWritingThereRemovesThoseOfDeadWritersOnly) {
    test::ScopedUserFolders folders;
    const QString folder = folders.makeFolder("qa/Leftovers");
    const QString dead = QString::number(deadProcessId());
    const QString alive = QString::number(::getpid());  // this test, seen from the writer below
    const QString tag = ".zentrova-tmp-";
    plant(folder + "/.shot.png" + tag + dead + "-a1B2c3", 120);
    plant(folder + "/.shot.png" + tag + dead + "-7-0", 120);
    plant(folder + "/.shot.png" + tag + dead + "-d4E5f6", 5);     // too recent to judge
    // A writer of this boot and pid namespace, dead, goes at once; one elsewhere (a container,
    // another machine on a network folder) once a minute old; a live one stays.
    const QString here = processIdPlace();
    ASSERT_EQ(here.size(), 16);
    const QString elsewhere = QStringLiteral("%1").arg(here.toULongLong(nullptr, 16) ^ 1u, 16, 16, QLatin1Char('0'));
    plant(folder + "/.shot.png" + tag + dead + "." + here + "-3-0", 0);
    plant(folder + "/.shot.png" + tag + dead + "." + here + "-p7Q8r9", 0);
    plant(folder + "/.shot.png" + tag + dead + "." + elsewhere + "-4-0", 5);
    plant(folder + "/.shot.png" + tag + dead + "." + elsewhere + "-s1T2u3", 120);
    plant(folder + "/.shot.png" + tag + alive + "." + here + "-5-0", 0);
    // Places this program does not write: never its files, whatever their age.
    const QStringList strangers{dead + ".ABCDEF1234567890", dead + "." + here + "0", dead + ".", "0" + dead + "." + here};
    for (const QString& writer : strangers) plant(folder + "/.shot.png" + tag + writer + "-6-0", 120);
    plant(folder + "/.shot.png" + tag + alive + "-g7H8i9", 120);  // its writer still runs
    plant(folder + "/shot.png" + tag + dead + "-j1K2l3", 120);    // not hidden: not ours
    plant(folder + "/.backup.tmp-" + dead + "-05-01", 120);       // the user's own, or another program's
    plant(folder + "/.shot.png" + tag + dead + "-notes", 120);    // not a suffix this program makes
    // Another account's writer in a shared folder is not this user's to clean up (checked
    // where the test runs as root and can give a file away).
    const QString theirs = ".other.png" + tag + dead + "-m4N5o6";
    plant(folder + "/" + theirs, 120);
    const bool chowned = ::geteuid() == 0 && ::chown(QFile::encodeName(folder + "/" + theirs).constData(), 65534, 65534) == 0;
    const pid_t writer = ::fork();
    if (writer == 0) {
        platform::writeFileAtomically((folder + "/next.png").toStdString(), "new capture", false);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected{".backup.tmp-" + dead + "-05-01", ".shot.png" + tag + dead + "-d4E5f6",
                         ".shot.png" + tag + alive + "-g7H8i9", ".shot.png" + tag + dead + "-notes", "next.png",
                         ".shot.png" + tag + dead + "." + elsewhere + "-4-0",
                         ".shot.png" + tag + alive + "." + here + "-5-0",
                         "shot.png" + tag + dead + "-j1K2l3"};
    if (chowned) expected << theirs;
    for (const QString& writer : strangers) expected << ".shot.png" + tag + writer + "-6-0";
    expected.sort();
    EXPECT_EQ(left, expected);
}

// The writer's place in its hidden name must not cost a long file name its save: a name that
// fits with the hidden file's older, shorter form still saves, over itself too.
TEST(KilledWriterLeftovers, ALongFileNameStillSaves) {
    test::ScopedUserFolders folders;
    const QString folder = folders.makeFolder("qa/Long");
    // Long enough that the hidden name with the place is over 255 bytes, short enough that the
    // older form fits (file descriptors of up to five digits).
    const int pidDigits = int(QString::number(::getpid()).size());
    const std::string target = (folder + "/" + QString(228 - pidDigits, QLatin1Char('a')) + ".png").toStdString();
    EXPECT_EQ(platform::writeFileAtomically(target, "first", true), platform::WriteOutcome::Written);
    EXPECT_EQ(platform::writeFileAtomically(target, "second", true), platform::WriteOutcome::Written);
    QFile file(QString::fromStdString(target));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

}  // namespace
}  // namespace zentrova
