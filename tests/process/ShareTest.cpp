#include "core/services/ShareService.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

// The desktop's default handler for PNG images is a script of the test's own, declared the
// way desktops declare one (a .desktop file and mimeapps.list).
TEST(ShareService, HandsThePngToTheDesktopsDefaultHandler) {
    test::ScopedUserFolders folders;
    const QString data = folders.root() + "/data", config = folders.root() + "/config";
    const QString opened = folders.root() + "/opened";
    QDir().mkpath(data + "/applications");
    QDir().mkpath(config);
    const auto write = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    };
    write(folders.root() + "/handler.sh", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.toUtf8() + "'\n");
    QFile::setPermissions(folders.root() + "/handler.sh", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    write(data + "/applications/zentrova-test-viewer.desktop",
          "[Desktop Entry]\nType=Application\nName=Visor de prueba\nExec=" + folders.root().toUtf8() +
              "/handler.sh %f\nMimeType=image/png;\n");
    write(config + "/mimeapps.list", "[Default Applications]\nimage/png=zentrova-test-viewer.desktop\n");
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("XDG_CURRENT_DESKTOP");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("DISPLAY", ":0");

    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    const QByteArray png = test::encodeImage(image);
    ShareService share;
    test::await(share.shareImageBytes(png));
    ASSERT_TRUE(test::waitUntil([&] { return QFile(opened).size() > 0; }, 10000));
    QFile handed(opened);
    handed.open(QIODevice::ReadOnly);
    const QString path = QString::fromUtf8(handed.readAll());
    EXPECT_TRUE(path.startsWith(folders.runtime())) << path.toStdString();
    EXPECT_TRUE(path.endsWith(".png"));
    QFile shared(path);
    shared.open(QIODevice::ReadOnly);
    EXPECT_EQ(shared.readAll(), png);

    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    if (!desktop.isNull()) qputenv("XDG_CURRENT_DESKTOP", desktop);
}

}  // namespace
}  // namespace zentrova
