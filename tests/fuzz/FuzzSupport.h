#pragma once

// What every harness needs before its first input: an offscreen Qt application (fonts, text
// layout and image codecs need one), private user folders so that a run never touches the
// user's own store or channel secret, and small helpers to hand an input to the program the
// way it arrives there (as a file, as text).

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace zentrova::fuzz {

// The private folders of this run; made once, removed when the run ends normally.
inline const QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zentrova-fuzz-XXXXXX"));
    return dir;
}

inline QString scratchPath(const QString& relative) {
    const QString path = scratch().path() + QLatin1Char('/') + relative;
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    return path;
}

// An offscreen application and the private folders; call first in LLVMFuzzerInitialize.
inline void startApplication() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    const QByteArray root = QFile::encodeName(scratch().path());
    qputenv("APPDATA", root + "/appdata");
    qputenv("XDG_RUNTIME_DIR", root + "/run");
    QDir().mkpath(QString::fromUtf8(root + "/run"));
    QFile::setPermissions(QString::fromUtf8(root + "/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    static int argc = 1;
    static char name[] = "zentrova-fuzz";
    static char* argv[] = {name, nullptr};
    static auto* app = new QGuiApplication(argc, argv);  // lives as long as the run
    (void)app;
}

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(bytes);
}

// A small picture with distinct corners, so that a wrong crop or offset shows.
inline QImage testPicture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200));
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, QColor(230, 60, 40));
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(250, 220, 30, 160));
    return image;
}

// Stops the run with the harness's message: libFuzzer keeps the input that caused it.
[[noreturn]] inline void fail(const char* what) {
    fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace zentrova::fuzz
