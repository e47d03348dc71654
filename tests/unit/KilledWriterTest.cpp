// A writer that dies in the middle of writing a file leaves the folder as it was: no part of
// the new file, and no temporary file, under any name, hidden or not. The writer is a forked
// child whose file size limit is below the file's size, so the kernel ends it (SIGXFSZ) in the
// middle of its write, every time.
#include "platform/FileSystem.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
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

}  // namespace
}  // namespace zentrova
