// The history window with 50 captures at 1920 x 1080, as a user opens it: the real
// executable on the display given in DISPLAY, against the minimal Qt window measured in the
// same run.
#include "BenchProcess.h"
#include "BenchScenes.h"
#include "core/storage/StorageService.h"
#include "features/capture/data/CaptureRepository.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QFile>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

using namespace zentrova;

constexpr int kCaptures = 50;

// 50 desktop-like captures on disk, recorded in the store of `folders`.
void storeCaptures(const bench::Folders& folders) {
    const QString dir = folders.root.path() + "/captures";
    QDir().mkpath(dir);
    const QByteArray png = test::encodeImage(bench::desktopLike({1920, 1080}));
    const QProcessEnvironment env = folders.environment();
    const QByteArray oldAppData = qgetenv("APPDATA");
    qputenv("APPDATA", env.value("APPDATA").toUtf8());
    {
        StorageService storage;
        CaptureRepository repository(storage);
        for (int i = 0; i < kCaptures; ++i) {
            const QString path = QStringLiteral("%1/capture_%2.png").arg(dir).arg(i);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(png);
            file.close();
            test::await(repository.saveCapture({QUuid::createUuid().toString(QUuid::WithoutBraces), path,
                                                QDateTime::currentDateTime(),
                                                i % 2 ? QStringLiteral("Alpha") : QStringLiteral("Beta")}));
        }
    }
    qputenv("APPDATA", oldAppData);
}

// Seconds from the start until each of `needles` appears in the process's output, in whatever
// order they come; the output goes to `output` when given.
bool timeOutput(QProcess& process, const QElapsedTimer& since, const QList<QByteArray>& needles,
                QList<double>& seconds, int timeoutMs = 15000, QByteArray* output = nullptr) {
    QByteArray seen;
    seconds = QList<double>(needles.size(), -1);
    int found = 0;
    while (since.elapsed() < timeoutMs && found < needles.size()) {
        seen += process.readAllStandardOutput();
        for (int i = 0; i < needles.size(); ++i) {
            if (seconds[i] >= 0 || !seen.contains(needles[i])) continue;
            seconds[i] = since.nsecsElapsed() / 1e9;
            ++found;
        }
        if (found < needles.size()) process.waitForReadyRead(2);
    }
    if (output) *output = seen;
    return found == needles.size();
}

// The yardstick, in this run: start to first paint of the smallest Qt Widgets window.
void BM_HistoryAnchorMinimalQtWindowFirstPaint(benchmark::State& state) {
    bench::Folders folders;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(folders.environment());
        QElapsedTimer timer;
        timer.start();
        process.start(ZENTROVA_MINIMAL_WINDOW, QStringList{});
        QList<double> at;
        if (!timeOutput(process, timer, {"first-paint"}, at)) {
            state.SkipWithError("no first paint");
            break;
        }
        state.SetIterationTime(at[0]);
        bench::stop(process);
    }
}

// From the launch of `zentrova --role=history` with 50 captures until the first frame with
// the grid drawn (thumbnails may still be arriving); "thumbnails_ms" is the launch until every
// cell in view has painted its thumbnail on the screen (the window shows some of the 50; the
// cells further down paint theirs when scrolled to), "after_grid_ms" the part of it after
// the grid was drawn, "cells_in_view" how many cells that was; "all_decoded_ms" the launch
// until all 50 thumbnails are decoded and handed to their cells.
void BM_HistoryLaunchWith50CapturesToGridDrawn(benchmark::State& state) {
    bench::Folders folders;
    storeCaptures(folders);
    double thumbnails = 0, afterGrid = 0, allDecoded = 0;
    int runs = 0;
    int inView = 0;
    for (auto _ : state) {
        QProcess history;
        history.setProcessEnvironment(folders.environment());
        QElapsedTimer timer;
        timer.start();
        history.start(ZENTROVA_EXECUTABLE, {"--role=history"});
        QList<double> at;
        QByteArray output;
        if (!timeOutput(history, timer, {"history-grid-painted 50", "history-thumbnails-ready ", "history-thumbnails-decoded 50"}, at, 15000, &output)) {
            state.SkipWithError("the grid or its thumbnails never showed");
            bench::stop(history);
            break;
        }
        state.SetIterationTime(at[0]);
        // "history-thumbnails-ready <in view> in view of 50"
        const QByteArray ready = "history-thumbnails-ready ";
        inView = output.mid(output.indexOf(ready) + ready.size()).split(' ').value(0).toInt();
        thumbnails += at[1] * 1000;
        afterGrid += (at[1] - at[0]) * 1000;
        allDecoded += at[2] * 1000;
        ++runs;
        bench::stop(history);
    }
    if (runs > 0) {
        state.counters["thumbnails_ms"] = thumbnails / runs;
        state.counters["after_grid_ms"] = afterGrid / runs;
        state.counters["cells_in_view"] = inView;
        state.counters["all_decoded_ms"] = allDecoded / runs;
    }
}

}  // namespace

BENCHMARK(BM_HistoryAnchorMinimalQtWindowFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_HistoryLaunchWith50CapturesToGridDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
