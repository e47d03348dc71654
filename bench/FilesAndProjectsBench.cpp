// In-process figures for the file listing and the project list.
#include "core/services/FileSystemService.h"
#include "core/storage/StorageService.h"
#include "features/projects/data/ProjectRepository.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace zentrova;

// Listing a folder of 5000 captures, newest first.
void BM_ListImagesOf5000(benchmark::State& state) {
    QTemporaryDir dir;
    const QDateTime start = QDateTime::currentDateTime().addDays(-30);
    for (int i = 0; i < 5000; ++i) {
        // Names are zero-padded to six digits, so i = 42 ends in _000042.png.
        QFile f(dir.path() + QStringLiteral("/20260101_%1.png").arg(i, 6, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        f.write("x");
        f.close();
        f.open(QIODevice::Append);
        // 7919 and 5000 share no factor, so (i * 7919) % 5000 gives every file a distinct offset
        // in seconds, with i = 1 at 2919. Name order therefore differs from modification order.
        f.setFileTime(start.addSecs((i * 7919) % 5000), QFileDevice::FileModificationTime);
    }
    for (auto _ : state) {
        auto list = FileSystemService::listImagesNewestFirst(dir.path());
        if (list.size() != 5000) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(list);
    }
}

// A reconcile of six projects: reading the store, checking the folders, comparing.
void BM_ReconcileSixProjects(benchmark::State& state) {
    QTemporaryDir dir;
    // APPDATA points into the temporary folder before StorageService is constructed.
    qputenv("APPDATA", (dir.path() + "/appdata").toLocal8Bit());
    StorageService storage;
    FileSystemService files;
    ProjectRepository repository(storage, files);
    // Six folders are created and registered before timing starts.
    for (int i = 0; i < 6; ++i) {
        const QString folder = dir.path() + QStringLiteral("/project-%1").arg(i);
        QDir().mkpath(folder);
        repository.addOrActivateFolder(folder);
    }
    for (auto _ : state) {
        auto task = repository.reconcileWithDisk();
        benchmark::DoNotOptimize(task);
    }
}

}  // namespace

BENCHMARK(BM_ListImagesOf5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReconcileSixProjects)->Unit(benchmark::kMillisecond);
