#pragma once
// Helpers of the whole-process benchmarks: real executables on the display given in
// DISPLAY, each in its own per-user folders, reporting through the event log on stdout.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace bench {

struct Folders {
    QTemporaryDir root;
    QProcessEnvironment environment() const {
        QDir().mkpath(root.path() + "/appdata");
        QDir().mkpath(root.path() + "/run");
        QFile::setPermissions(root.path() + "/run",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("APPDATA", root.path() + "/appdata");
        env.insert("XDG_RUNTIME_DIR", root.path() + "/run");
        env.insert("ZENTROVA_EVENT_LOG", "/dev/stdout");
        env.remove("QT_QPA_PLATFORM");
        return env;
    }
};

// Reads lines until one contains `needle`; false on time-out.
inline bool waitForOutput(QProcess& process, const QByteArray& needle, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    QByteArray seen;
    while (timer.elapsed() < timeoutMs) {
        seen += process.readAllStandardOutput();
        if (seen.contains(needle)) return true;
        process.waitForReadyRead(50);
    }
    return false;
}

inline void stop(QProcess& process) {
    process.kill();
    process.waitForFinished(5000);
}

}  // namespace bench
