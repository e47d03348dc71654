// Reading a picture for the editor from whatever path a record names: only a regular file is
// read, at once, and never past what it holds.
#include "core/services/FileSystemService.h"
#include "core/utils/Failure.h"
#include "core/utils/RegularFileReader.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zentrova {
namespace {

TEST(FileSystemServiceReadTest, APipeADeviceOrAFolderFailsAtOnceAndAFileIsReadWhole) {
    test::ScopedUserFolders folders;
    const QString dir = folders.makeFolder("reads");
    // No writer ever opens the pipe: opening it for reading would wait forever.
    const QString pipe = dir + "/pipe.png";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    FileSystemService files;
    for (const QString& path : {pipe, QStringLiteral("/dev/zero"), dir}) {
        EXPECT_THROW(files.readFile(path), Failure) << path.toStdString();
    }
    const QString picture = dir + "/shot.png";
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(70000, 'x'));
    }
    EXPECT_EQ(files.readFile(picture), QByteArray(70000, 'x'));
    // A file deleted since it was recorded says so, as before.
    EXPECT_THROW(files.readFile(dir + "/gone.png"), Failure);
}

TEST(FileSystemServiceReadTest, AFileThatShowsNoSizeIsReadToItsEndAndOneTooLargeIsRefused) {
    // Virtual file systems report 0 for files that hold data.
    EXPECT_FALSE(readRegularFile(QStringLiteral("/proc/self/status")).isEmpty());
    test::ScopedUserFolders folders;
    const QString dir = folders.makeFolder("reads");
    // Sparse: it claims far more than any capture without costing the disk anything.
    const QString sparse = dir + "/huge.png";
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kRegularFileReadLimit + 1));
    }
    EXPECT_THROW(FileSystemService().readFile(sparse), Failure);
    const QString small = dir + "/small.png";
    {
        QFile file(small);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3000, 'y'));
    }
    EXPECT_THROW(readRegularFile(small, 2999), Failure);
    EXPECT_EQ(readRegularFile(small, 3000).size(), 3000);
}

}  // namespace
}  // namespace zentrova
