// The floating panel as a user meets it: from the capture button's click to the PNG on disk,
// and what the idle panel process holds in memory. Needs the display of scripts/bench.sh.
#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "features/projects/data/ProjectRepository.h"
#include "support/Await.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

using namespace zentrova;

QString xdotool(const QStringList& args) {
    QProcess run;
    run.start(QStringLiteral("xdotool"), args);
    run.waitForFinished(5000);
    return QString::fromUtf8(run.readAllStandardOutput());
}

// A floating panel process with a project stored, docked at the top.
struct RunningPanel {
    QTemporaryDir root;
    QString project;
    QProcess process;
    QPoint origin;  // the docked window's top-left

    RunningPanel() {
        const QString appData = root.path() + "/appdata", runtime = root.path() + "/run";
        QDir().mkpath(appData);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        project = root.path() + "/qa";
        QDir().mkpath(project);
        const QByteArray oldAppData = qgetenv("APPDATA"), oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("APPDATA", appData.toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        {
            StorageService storage;
            storage.init();
            FileSystemService files;
            ProjectRepository projects(storage, files);
            test::await(projects.addOrActivateFolder(project));
        }
        qputenv("APPDATA", oldAppData);
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("APPDATA", appData);
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(env);
        xdotool({"mousemove", "960", "700"});
        process.start(QStringLiteral(ZENTROVA_EXECUTABLE), QStringList{});
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            const QString window =
                xdotool({"search", "--onlyvisible", "--name", "^Zentrova - Pantalla flotante$"}).section('\n', 0, 0);
            const auto at = QRegularExpression(R"(Position: (-?\d+),(-?\d+))")
                                .match(window.isEmpty() ? QString() : xdotool({"getwindowgeometry", window}));
            if (at.hasMatch() && at.captured(2).toInt() == -78) {
                origin = QPoint(at.captured(1).toInt(), -78);
                return;
            }
            QThread::msleep(50);
        }
    }
    ~RunningPanel() {
        process.kill();
        process.waitForFinished(5000);
    }
    bool ready() const { return origin != QPoint(); }
    // Slides the panel out and rests the pointer on the button `x` units from its left end.
    void pointAt(int x) const {
        xdotool({"mousemove", QString::number(origin.x() + x), "5"});
        QThread::msleep(250);
        xdotool({"mousemove", QString::number(origin.x() + x), "48"});
        QThread::msleep(100);
    }
    int captures() const { return QDir(project).entryList({"*.png"}, QDir::Files).size(); }
};

void BM_FloatingClickToPngOnDisk(benchmark::State& state) {
    RunningPanel panel;
    if (!panel.ready()) {
        state.SkipWithError("the panel did not dock");
        return;
    }
    panel.pointAt(330);  // screen mode
    xdotool({"click", "1"});
    for (auto _ : state) {
        state.PauseTiming();
        xdotool({"mousemove", "960", "700"});
        QThread::msleep(400);  // the panel back in place after the previous capture
        const int before = panel.captures();
        panel.pointAt(273);
        state.ResumeTiming();
        xdotool({"click", "1"});
        QElapsedTimer waited;
        waited.start();
        while (panel.captures() == before && waited.elapsed() < 5000) QThread::usleep(500);
        if (panel.captures() == before) state.SkipWithError("no capture written");
    }
}

void BM_FloatingIdleResidentMemory(benchmark::State& state) {
    for (auto _ : state) {
        RunningPanel panel;
        if (!panel.ready()) {
            state.SkipWithError("the panel did not dock");
            return;
        }
        QThread::sleep(2);
        QFile status(QStringLiteral("/proc/%1/status").arg(panel.process.processId()));
        status.open(QIODevice::ReadOnly);
        const auto rss = QRegularExpression(R"(VmRSS:\s+(\d+) kB)").match(QString::fromUtf8(status.readAll()));
        state.counters["resident_MB"] = rss.captured(1).toDouble() / 1024;
    }
}

}  // namespace

BENCHMARK(BM_FloatingClickToPngOnDisk)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_FloatingIdleResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
