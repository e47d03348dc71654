/*
 * Exercises the file service against real folders under a scoped user root. It covers default and
 * sanitized names, numbered unique names, PNG and JPEG saves that replace files, JPEG flattening
 * and decode failures, listing and folder creation, and replacement that survives a killed writer.
 * Each fixture test writes below `dir()`, which does not exist until a save or `mkpath` creates
 * it. Several checks count the files in that folder, including hidden ones, so leftover temporary
 * files would fail them. The subclass at the end swaps out the JPEG worker hook to test what
 * `saveAsJpg` does when that hook yields no path.
 */
#include "core/services/FileSystemService.h"
#include "core/utils/Failure.h"
#include "platform/FileSystem.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace zentrova {
namespace {

// Same colour and size give the same bytes here, which the byte-for-byte comparison after a raw
// save relies on.
QByteArray pngBytes(QColor color = Qt::red, QSize size = {40, 30}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return test::encodeImage(image);
}

// The open result is not checked: a missing file reads as an empty array, and the comparison that
// uses it then fails.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// `setFileTime` needs an open file, so the file is reopened in append mode; this keeps the byte
// already written and leaves the set time as the last change.
void touch(const QString& path, const QDateTime& modified) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    f.close();  // written before the time is set, so closing does not move it
    f.open(QIODevice::Append);
    f.setFileTime(modified, QFileDevice::FileModificationTime);
}

class FileSystemServiceTest : public ::testing::Test {
protected:
    QString dir() const { return folders.root() + "/shots"; }
    test::ScopedUserFolders folders;
    FileSystemService files;
};

// Zero-padded `yyyyMMdd_HHmmss`: 5 Jan 2025 03:04:09 gives "20250105_030409", which is 8 + 1 + 6 =
// 15 characters, hence the length check on a generated name.
TEST(FileNames, DefaultNameIsLocalDateAndTime) {
    EXPECT_EQ(FileSystemService::formatDefaultFileName(QDateTime(QDate(2025, 1, 5), QTime(3, 4, 9))),
              "20250105_030409");
    EXPECT_EQ(FileSystemService::formatDefaultFileName(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))),
              "20261231_235959");
    EXPECT_EQ(FileSystemService::generateDefaultFileName().size(), 15);
}

// Each forbidden character becomes one underscore, so the length never changes. Letters outside
// ASCII, spaces and dots pass through, and an empty name stays empty.
TEST(FileNames, SanitizingReplacesTheNineForbiddenCharacters) {
    EXPECT_EQ(FileSystemService::sanitizeFileName("a<b>c:d\"e/f\\g|h?i*j"), "a_b_c_d_e_f_g_h_i_j");
    EXPECT_EQ(FileSystemService::sanitizeFileName("<>:"), "___");
    EXPECT_EQ(FileSystemService::sanitizeFileName("Login ñ.2"), "Login ñ.2");
    EXPECT_EQ(FileSystemService::sanitizeFileName(""), "");
}

// Raw saves never overwrite: the first save takes the bare name, and later ones add " _(n)" (with
// a space before the underscore), counting up from 1.
TEST_F(FileSystemServiceTest, CapturesInTheSameSecondGetNumberedNames) {
    const QString base = dir() + "/" + FileSystemService::generateDefaultFileName();
    const QString first = test::await(files.saveRawPngBytes(pngBytes(), base));
    const QString second = test::await(files.saveRawPngBytes(pngBytes(Qt::blue), base));
    const QString third = test::await(files.saveRawPngBytes(pngBytes(Qt::green), base));
    EXPECT_EQ(first, base + ".png");
    EXPECT_EQ(second, base + " _(1).png");
    EXPECT_EQ(third, base + " _(2).png");
    EXPECT_EQ(readAll(first), pngBytes());  // written exactly as given
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden).size(), 3);  // no temporary files left
}

// The counter goes before the last dot only, so "v1.2.png" becomes "v1.2 _(1).png", and a name
// that is free comes back unchanged.
TEST_F(FileSystemServiceTest, UniqueNamesCutTheExtensionAtTheLastDot) {
    QDir().mkpath(dir());
    touch(dir() + "/v1.2.png", QDateTime::currentDateTime());
    EXPECT_EQ(FileSystemService::ensureUniqueFilename(dir() + "/v1.2.png"), dir() + "/v1.2 _(1).png");
    EXPECT_EQ(FileSystemService::ensureUniqueFilename(dir() + "/free.png"), dir() + "/free.png");
}

// Unlike raw saves, `saveImageBytes` replaces a file of the same name instead of numbering it. The
// JPEG path re-encodes the PNG bytes, which the reader's "jpeg" format confirms. Lossy encoding is
// why the blue check uses thresholds. Two files remain: final.png and final.jpg.
TEST_F(FileSystemServiceTest, SavingOverAnExistingFileReplacesIt) {
    const QString base = dir() + "/final";
    test::await(files.saveImageBytes(SavedImageFormat::png, pngBytes(Qt::red), base, 85));
    const QString png = test::await(files.saveImageBytes(SavedImageFormat::png, pngBytes(Qt::blue), base, 85));
    EXPECT_EQ(png, base + ".png");
    EXPECT_EQ(QImage(png).pixelColor(0, 0), QColor(Qt::blue));

    test::await(files.saveImageBytes(SavedImageFormat::jpg, pngBytes(Qt::red), base, 100));
    const QString jpg = test::await(files.saveImageBytes(SavedImageFormat::jpg, pngBytes(Qt::blue), base, 100));
    EXPECT_EQ(jpg, base + ".jpg");
    QImageReader reader(jpg);
    EXPECT_EQ(reader.format(), "jpeg");
    const QColor pixel = reader.read().pixelColor(5, 5);
    EXPECT_LT(pixel.red(), 10);
    EXPECT_GT(pixel.blue(), 245);
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// JPEG has no alpha, and the test expects fully transparent pixels to come out near white; the 245
// threshold leaves room for compression noise.
TEST_F(FileSystemServiceTest, TransparentPixelsBecomeWhiteInJpeg) {
    const QString jpg = test::await(files.saveAsJpg(pngBytes(Qt::transparent), dir() + "/clear", 100));
    EXPECT_GT(QImage(jpg).pixelColor(3, 3).lightness(), 245);
}

// A decode failure is raised as `Failure` with this exact message, and no .jpg is left behind.
TEST_F(FileSystemServiceTest, UndecodableBytesFailTheJpegSave) {
    try {
        test::await(files.saveAsJpg("not an image", dir() + "/broken", 85));
        FAIL() << "expected a failure";
    } catch (const Failure& e) {
        EXPECT_EQ(e.message(), "No se pudo decodificar imagen para JPG");
    }
    EXPECT_FALSE(QFile::exists(dir() + "/broken.jpg"));
}

// A worker that reports success but leaves nothing behind.
class ForgetfulWorker : public FileSystemService {
protected:
    // Reports success through an empty path without writing anything; the test expects `saveAsJpg`
    // still to return a path that decodes as an image.
    QString encodeJpegOnWorker(const QByteArray&, const QString&, int) override { return {}; }
};

TEST_F(FileSystemServiceTest, AJpegJobThatLeftNoFileIsDoneAgainInPlace) {
    ForgetfulWorker forgetful;
    const QString jpg = test::await(forgetful.saveAsJpg(pngBytes(Qt::green), dir() + "/retry", 85));
    EXPECT_FALSE(QImage(jpg).isNull());
}

// Only files with image extensions are listed, matched regardless of case. The newest is first:
// A.JPEG (-10 s), mid.jpg (-100 s), old.png (-300 s). notes.txt is newest but is not an image. The
// folder named a.png and the symlink link.png are both left out. A missing folder gives an empty
// list instead of failing.
TEST_F(FileSystemServiceTest, ListingKeepsSupportedFilesNewestFirst) {
    EXPECT_TRUE(test::await(files.listJpgFiles(dir())).isEmpty());  // missing folder
    QDir().mkpath(dir() + "/a.png");                                     // a folder, not an image
    const QDateTime now = QDateTime::currentDateTime();
    touch(dir() + "/old.png", now.addSecs(-300));
    touch(dir() + "/A.JPEG", now.addSecs(-10));
    touch(dir() + "/mid.jpg", now.addSecs(-100));
    touch(dir() + "/notes.txt", now);
    QFile::link(dir() + "/old.png", dir() + "/link.png");
    const QStringList listed = test::await(files.listJpgFiles(dir()));
    EXPECT_EQ(listed, (QStringList{dir() + "/A.JPEG", dir() + "/mid.jpg", dir() + "/old.png"}));
}

// `createDirectory` resolves to the path it made, and all three missing levels are created.
// Reading a missing file rejects with `Failure`.
TEST_F(FileSystemServiceTest, ADirectoryIsCreatedWithItsAncestors) {
    const QString deep = dir() + "/a/b/c";
    EXPECT_FALSE(files.directoryExists(deep));
    EXPECT_EQ(test::await(files.createDirectory(deep)), deep);
    EXPECT_TRUE(files.directoryExists(deep));
    EXPECT_THROW(test::await(files.readFileAsBytes(dir() + "/missing.png")), Failure);
}

// A process killed in the middle of replacing a file leaves the old file whole.
TEST_F(FileSystemServiceTest, AWriterKilledMidwayLeavesTheOldFileIntact) {
    QDir().mkpath(dir());
    const std::string target = (dir() + "/shot.png").toStdString();
    platform::writeFileAtomically(target, "old content", true);
    // 512 MiB keeps the child writing for well over the 100 ms before the kill, so the process
    // dies while the replacement is in progress.
    const std::string huge(512 * 1024 * 1024, 'n');  // takes the writer well over the kill delay
    const pid_t child = ::fork();
    if (child == 0) {
        platform::writeFileAtomically(target, huge, true);
        ::_exit(0);
    }
    ::usleep(100 * 1000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // If the child had exited normally, the old content would simply have been overwritten and the
    // check below would prove nothing; this assertion keeps the test honest.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer finished before it could be stopped";
    // The old bytes survive whole, so a write that does not finish never replaces the target.
    EXPECT_EQ(readAll(QString::fromStdString(target)), QByteArray("old content"));
}

}  // namespace
}  // namespace zentrova
