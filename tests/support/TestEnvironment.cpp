/*
 * Points the process's user folders at temporary ones for a test and provides the polling helpers
 * the tests wait with. ScopedUserFolders must outlive the code under test that reads APPDATA and
 * XDG_RUNTIME_DIR, and its environment() hands the same folders to child processes.
 */
#include "support/TestEnvironment.h"

#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "features/projects/data/ProjectRepository.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace zentrova::test {

ScopedUserFolders::ScopedUserFolders()
    : _oldAppData(qgetenv("APPDATA")), _oldRuntime(qgetenv("XDG_RUNTIME_DIR")) {
    QDir().mkpath(appData());
    QDir().mkpath(runtime());
    // The XDG base directory rules require the runtime folder to be accessible by its owner only.
    QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("APPDATA", appData().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime().toLocal8Bit());
}

ScopedUserFolders::~ScopedUserFolders() {
    // A null value means the variable was unset before, so it is removed rather than set to empty.
    if (_oldAppData.isNull()) {
        qunsetenv("APPDATA");
    } else {
        qputenv("APPDATA", _oldAppData);
    }
    if (_oldRuntime.isNull()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        qputenv("XDG_RUNTIME_DIR", _oldRuntime);
    }
}

QString ScopedUserFolders::makeFolder(const QString& relative) const {
    const QString path = root() + QLatin1Char('/') + relative;
    QDir().mkpath(path);
    return path;
}

QProcessEnvironment ScopedUserFolders::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), appData());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
    // The test runner itself may run offscreen; the processes it starts use the real display.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // done is tested before each timeout check, so it gets at least one try even with a zero
    // timeout; between tries the event loop runs for 5 ms, which is what lets signals bring about
    // the awaited state.
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        pump(5);
    }
    return true;
}

QByteArray encodeImage(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString storeProjectFolder(const ScopedUserFolders& folders, const QString& relative) {
    const QString project = folders.makeFolder(relative);
    StorageService storage;
    storage.init();
    FileSystemService files;
    ProjectRepository projects(storage, files);
    await(projects.addOrActivateFolder(project));
    return project;
}

}  // namespace zentrova::test
