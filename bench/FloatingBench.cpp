// The floating panel as a user meets it: from the capture button's click to the PNG on disk,
// and what the idle panel process holds in memory. Needs the display of scripts/bench.sh.
#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "features/projects/data/ProjectRepository.h"
#include "support/Await.h"

#include "support/TestEnvironment.h"
#include "support/X11Desktop.h"
#include "support/Xdotool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace zentrova;

using test::xdotool;

// The panel's window as the X server has it; empty while it is hidden.
QRect panelGeometry() {
    const QString window = test::visibleWindow(QStringLiteral("^Zentrova - Pantalla flotante$"));
    return window.isEmpty() ? QRect() : test::windowGeometry(window);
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
            if (const QRect at = panelGeometry(); !at.isEmpty() && at.y() == -78) {
                origin = at.topLeft();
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
    // Until the panel's window has that size (an empty size: until it is hidden).
    static bool waitForWindowSize(QSize wanted, int timeoutMs = 5000) {
        return test::waitUntil(
            [&] {
                const QRect at = panelGeometry();
                return wanted.isEmpty() ? at.isEmpty() : at.size() == wanted;
            },
            timeoutMs);
    }
    qint64 residentKb() const {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        status.open(QIODevice::ReadOnly);
        return QRegularExpression(R"(VmRSS:\s+(\d+) kB)").match(QString::fromUtf8(status.readAll())).captured(1).toLongLong();
    }
};

// Clip mode, the capture button, an 800 x 600 rectangle in the middle of the 1920 x 1080
// desktop and the naming dialog answered with base "b", seed "1" and the pattern on: the
// captures are then b-1.png, b-2.png...
bool startClipSession(RunningPanel& panel, test::X11Desktop& pointer) {
    panel.pointAt(430);
    xdotool({"click", "1"});
    QThread::msleep(300);
    panel.pointAt(273);
    xdotool({"click", "1"});
    if (!panel.waitForWindowSize(QSize(1920, 1080))) return false;
    QThread::msleep(150);
    pointer.warpPointer(560, 240);
    pointer.setButton(1, true);
    pointer.warpPointer(900, 500);
    pointer.warpPointer(1360, 840);
    pointer.setButton(1, false);
    if (!panel.waitForWindowSize(QSize(560, 470))) return false;
    QThread::msleep(400);
    xdotool({"type", "b"});
    for (const char* key : {"Tab", "ctrl+a", "1", "Tab", "space", "shift+Tab", "Return"}) xdotool({"key", key});
    if (!panel.waitForWindowSize(QSize())) return false;
    QThread::msleep(300);
    pointer.warpPointer(100, 1000);  // on the desktop, away from the rectangle
    return true;
}

// One click of the session: press, release, and the time from the release until the
// capture's PNG is on disk (the session waits 55 ms after the release, on purpose).
double clipClick(RunningPanel& panel, test::X11Desktop& pointer, int number) {
    const QString expected = panel.project + QStringLiteral("/b-%1.png").arg(number);
    pointer.setButton(1, true);
    QThread::msleep(30);
    QElapsedTimer measured;
    measured.start();
    pointer.setButton(1, false);
    while (!QFile::exists(expected) && measured.elapsed() < 5000) QThread::usleep(200);
    const double ms = measured.nsecsElapsed() / 1e6;
    QThread::msleep(250);  // the session waits for the next click again
    return QFile::exists(expected) ? ms : -1;
}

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
        state.counters["resident_MB"] = panel.residentKb() / 1024.0;
    }
}

void BM_ClipReleaseToPngOnDisk(benchmark::State& state) {
    RunningPanel panel;
    test::X11Desktop pointer(qgetenv("DISPLAY").toStdString());
    if (!panel.ready() || !pointer.ok() || !startClipSession(panel, pointer)) {
        state.SkipWithError("the clip session did not start");
        return;
    }
    std::vector<double> times;
    int number = 0;
    for (auto _ : state) {
        const double ms = clipClick(panel, pointer, ++number);
        if (ms < 0) {
            state.SkipWithError("no capture written");
            return;
        }
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p90_ms"] = times[times.size() * 9 / 10];
}

void BM_ClipSessionResidentGrowth(benchmark::State& state) {
    for (auto _ : state) {
        RunningPanel panel;
        test::X11Desktop pointer(qgetenv("DISPLAY").toStdString());
        if (!panel.ready() || !pointer.ok() || !startClipSession(panel, pointer)) {
            state.SkipWithError("the clip session did not start");
            return;
        }
        const qint64 start = panel.residentKb();
        // The first captures fill the grabber's and the encoder's buffers, which are kept.
        int number = 0;
        while (number < 10) clipClick(panel, pointer, ++number);
        const qint64 before = panel.residentKb();
        while (number < 200) {
            if (clipClick(panel, pointer, ++number) < 0) {
                state.SkipWithError("no capture written");
                return;
            }
        }
        const qint64 after = panel.residentKb();
        state.counters["resident_at_start_MB"] = start / 1024.0;
        state.counters["resident_after_10_MB"] = before / 1024.0;
        state.counters["resident_after_200_MB"] = after / 1024.0;
        state.counters["growth_from_10_MB"] = (after - before) / 1024.0;
        state.counters["growth_from_start_MB"] = (after - start) / 1024.0;
    }
}

}  // namespace

BENCHMARK(BM_ClipReleaseToPngOnDisk)->Unit(benchmark::kMillisecond)->Iterations(50)->UseManualTime();
BENCHMARK(BM_ClipSessionResidentGrowth)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FloatingClickToPngOnDisk)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_FloatingIdleResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
