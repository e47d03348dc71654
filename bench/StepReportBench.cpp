// A report of 50 steps from captures at 1920 x 1080: the page with its pictures beside it, and
// the PDF. Anchors measured in the same run: the operating system copying the same 50 files
// (the page's floor), and the toolkit alone decoding the 50 pictures (the PDF's floor).
#include "BenchScenes.h"
#include "features/step_report/data/ClipSessionFiles.h"
#include "features/step_report/data/StepReportSource.h"
#include "features/step_report/data/StepReportWriter.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

using namespace zentrova;

constexpr int kSteps = 50;

// 50 desktop-like captures of one clip session, each a little different, with their steps.
struct Project {
    QTemporaryDir root;
    QString folder = root.path() + "/Login";
    QStringList captures;

    Project() {
        QDir().mkpath(folder);
        const QImage base = bench::desktopLike({1920, 1080});
        const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);
        for (int i = 0; i < kSteps; ++i) {
            QImage image = base;
            image.setPixel(i, i, qRgb(i, 255 - i, i * 3));
            const QString path = QStringLiteral("%1/paso-%2.png").arg(folder).arg(i + 1, 2, 10, QLatin1Char('0'));
            image.save(path);
            captures << path;
            ClipSessionFiles::appendStep({session, i + 1, path, QPoint(100 + i * 30, 80 + i * 15),
                                          QDateTime::currentDateTime(), QSize(1920, 1080)},
                                         QStringLiteral("Login"));
        }
    }
    StepReport report() const {
        return {QStringLiteral("Informe de pasos"), QDateTime::currentDateTime(), QStringLiteral("Login"),
                StepReportSource::stepsFor(captures)};
    }
};

Project& project() {
    static Project p;
    return p;
}

// Each run writes into a folder of its own; the folders are removed outside the timing.
QString freshFolder(const QString& name, int run) {
    const QString folder = project().root.path() + QStringLiteral("/%1-%2").arg(name).arg(run);
    QDir().mkpath(folder);
    return folder;
}

void BM_StepReportHtmlOf50Steps(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        const QString folder = freshFolder("html", ++run);
        // What the report needs first: each capture's step and picture.
        const StepReport report = project().report();
        benchmark::DoNotOptimize(StepReportWriter::writeHtml(report, folder));
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
}

void BM_StepReportPdfOf50Steps(benchmark::State& state) {
    const StepReport report = project().report();
    int run = 0;
    for (auto _ : state) {
        const QString folder = freshFolder("pdf", ++run);
        StepReportWriter::writePdf(report, folder + "/informe.pdf");
        state.PauseTiming();
        state.counters["pdf_MB"] = QFileInfo(folder + "/informe.pdf").size() / 1e6;
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
}

void BM_StepReportAnchorCopy50Files(benchmark::State& state) {
    (void)project();  // the captures are made before the first timing, not within it
    int run = 0;
    for (auto _ : state) {
        const QString folder = freshFolder("copy", ++run);
        for (const QString& capture : project().captures) QFile::copy(capture, folder + "/" + QFileInfo(capture).fileName());
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
}

void BM_StepReportAnchorDecode50Pictures(benchmark::State& state) {
    for (auto _ : state) {
        for (const QString& capture : project().captures) benchmark::DoNotOptimize(QImage(capture).width());
    }
}

BENCHMARK(BM_StepReportAnchorCopy50Files)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StepReportHtmlOf50Steps)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StepReportAnchorDecode50Pictures)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StepReportPdfOf50Steps)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
