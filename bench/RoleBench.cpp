// Whole-process figures, measured as a user meets them: real executables on the display
// given in DISPLAY, each in its own per-user folders.
#include "BenchProcess.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>

namespace {

using bench::Folders;
using bench::stop;
using bench::waitForOutput;

// Start to first painted frame: a role process against the minimal Qt window.
void startToFirstPaint(benchmark::State& state, const QString& program, const QStringList& args) {
    Folders folders;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(folders.environment());
        QElapsedTimer timer;
        timer.start();
        process.start(program, args);
        if (!waitForOutput(process, "first-paint")) {
            state.SkipWithError("no first paint");
            break;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        stop(process);
    }
}

void BM_MinimalQtWindowFirstPaint(benchmark::State& state) {
    startToFirstPaint(state, ZENTROVA_MINIMAL_WINDOW, {});
}
void BM_SettingsRoleFirstPaint(benchmark::State& state) {
    startToFirstPaint(state, ZENTROVA_EXECUTABLE, {"--role=settings"});
}
void BM_FloatingRoleFirstPaint(benchmark::State& state) { startToFirstPaint(state, ZENTROVA_EXECUTABLE, {}); }

// A second launch of a held role: whole process until it exits.
void BM_SecondLaunchHandOver(benchmark::State& state) {
    Folders folders;
    QProcess holder;
    holder.setProcessEnvironment(folders.environment());
    holder.start(ZENTROVA_EXECUTABLE, {"--role=settings"});
    if (!waitForOutput(holder, "started settings")) {
        state.SkipWithError("holder did not start");
        return;
    }
    for (auto _ : state) {
        QProcess second;
        second.setProcessEnvironment(folders.environment());
        QElapsedTimer timer;
        timer.start();
        second.start(ZENTROVA_EXECUTABLE, {"--role=settings", "--image-path=/tmp/x.png"});
        second.waitForFinished(10000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        holder.readAllStandardOutput();
    }
    stop(holder);
}

// A write in one process until a sibling announces it, the 120 ms debounce included.
void BM_StorePropagation(benchmark::State& state) {
    Folders folders;
    QProcess writer, sibling;
    for (auto* p : {&writer, &sibling}) {
        p->setProcessEnvironment(folders.environment());
        p->start(ZENTROVA_PROBE, {});
        if (!waitForOutput(*p, "ready")) {
            state.SkipWithError("probe did not start");
            return;
        }
    }
    int n = 0;
    for (auto _ : state) {
        sibling.readAllStandardOutput();
        QElapsedTimer timer;
        timer.start();
        writer.write(QStringLiteral("set projects [{\"n\":%1}]\n").arg(++n).toUtf8());
        writer.waitForBytesWritten(1000);
        if (!waitForOutput(sibling, "changed")) {
            state.SkipWithError("no change announced");
            break;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        writer.readAllStandardOutput();
    }
    stop(writer);
    stop(sibling);
}

}  // namespace

BENCHMARK(BM_MinimalQtWindowFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_SettingsRoleFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_FloatingRoleFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_SecondLaunchHandOver)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_StorePropagation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    // The scenes are painted offscreen; the processes measured get the real display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);  // widgets are measured too
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
