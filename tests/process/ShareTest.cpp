/*
 * Tests that sharing image bytes writes them to a .png file under the user's runtime folder and
 * hands that file to the desktop's default PNG handler. SetUp registers the handler through XDG
 * data and config folders inside the test's own folders. The handler is a shell script that
 * records the path it was given in the "opened" file, which handedPath polls. The second test ages
 * files in the share folder beforehand and checks which of them a share removes.
 */
#include "core/services/ShareService.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

// The desktop's default handler for PNG images is a script of the test's own, declared the
// way desktops declare one (a .desktop file and mimeapps.list).
class ShareServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString data = _folders.root() + "/data", config = _folders.root() + "/config";
        QDir().mkpath(data + "/applications");
        QDir().mkpath(config);
        // printf '%s' writes the argument with no trailing newline, so the file holds exactly the
        // path and can be compared as it is.
        write(_folders.root() + "/handler.sh", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened().toUtf8() + "'\n");
        // Without the owner's execute bit the desktop entry's Exec line could not run the script.
        QFile::setPermissions(_folders.root() + "/handler.sh", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The %f field code makes the handler receive a local file path rather than a URL.
        write(data + "/applications/zentrova-test-viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Visor de prueba\nExec=" + _folders.root().toUtf8() +
                  "/handler.sh %f\nMimeType=image/png;\n");
        // The default is named by the desktop entry's file name, which must match the file written
        // above.
        write(config + "/mimeapps.list", "[Default Applications]\nimage/png=zentrova-test-viewer.desktop\n");
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        // Saved so TearDown can put it back; it stays unset for the test.
        _desktop = qgetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("XDG_CURRENT_DESKTOP");
        // Set only when empty, so a display that already exists is kept.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("DISPLAY", ":0");
    }

    void TearDown() override {
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        // Restored only when it was set before the test.
        if (!_desktop.isNull()) qputenv("XDG_CURRENT_DESKTOP", _desktop);
    }

    static void write(const QString& path, const QByteArray& text) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }

    QString opened() const { return _folders.root() + "/opened"; }

    // The path the handler was given.
    QString handedPath() const {
        // Waits for a non-empty file rather than just an existing one, since the shell's redirect
        // creates the file before printf writes to it. Returns an empty string after 10000 ms,
        // which the tests reject with ASSERT_FALSE.
        if (!test::waitUntil([&] { return QFile(opened()).size() > 0; }, 10000)) return {};
        QFile handed(opened());
        handed.open(QIODevice::ReadOnly);
        return QString::fromUtf8(handed.readAll());
    }

    // The first test compares the shared file's bytes with a second call, so it relies on encoding
    // this image giving the same bytes each time.
    static QByteArray png() {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        return test::encodeImage(image);
    }

    test::ScopedUserFolders _folders;
    QByteArray _desktop;
};

TEST_F(ShareServiceTest, HandsThePngToTheDesktopsDefaultHandler) {
    ShareService share;
    test::await(share.shareImageBytes(png()));
    const QString path = handedPath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(_folders.runtime())) << path.toStdString();
    EXPECT_TRUE(path.endsWith(".png"));
    QFile shared(path);
    shared.open(QIODevice::ReadOnly);
    EXPECT_EQ(shared.readAll(), png());
}

// Shared images are only for the handler to open: those older than a day go at the next
// share, and the folder does not grow without end. Anything not written by a share stays.
TEST_F(ShareServiceTest, SharedImagesOlderThanADayAreRemovedWhenSharing) {
    const QString folder = _folders.runtime() + "/zentrova/share";
    QDir().mkpath(folder);
    const QDateTime now = QDateTime::currentDateTime();
    const auto age = [&](const QString& name, const QDateTime& time) {
        write(folder + "/" + name, "old");
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    // Three days old and 25 hours old are both past a day, so these two share files go.
    age("zentrova_20240101_101010_000.png", now.addDays(-3));
    age("zentrova_20240101_101010_001.jpg", now.addSecs(-25 * 3600));
    // At 23 hours this one is kept; notes.txt is kept despite its 30 days because a share did not
    // write it.
    age("zentrova_recent.png", now.addSecs(-23 * 3600));
    age("notes.txt", now.addDays(-30));

    ShareService share;
    test::await(share.shareImageBytes(png()));
    const QString path = handedPath();
    ASSERT_FALSE(path.isEmpty());
    // Sorted by name, and with the newly shared file taken out by its file name, so only the
    // survivors are compared.
    QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
    left.removeOne(path.section('/', -1));
    EXPECT_EQ(left, QStringList({"notes.txt", "zentrova_recent.png"}));
    EXPECT_TRUE(QFile::exists(path));
}

}  // namespace
}  // namespace zentrova
