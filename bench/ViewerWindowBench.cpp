// The editor window: opening a 4K capture in a new viewer process, and a pencil stroke over
// a busy 4K document as the canvas handles it.
#include "BenchProcess.h"
#include "BenchScenes.h"
#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/services/ShareService.h"
#include "core/storage/StorageService.h"
#include "features/projects/data/ProjectFolderWatchService.h"
#include "features/projects/data/ProjectRepository.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "features/settings/domain/ISettingsRepository.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerBloc.h"
#include "features/viewer/presentation/canvas/ViewerCanvas.h"
#include "features/viewer/presentation/page/ViewerDialogs.h"
#include "features/viewer/presentation/page/ViewerPage.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <cmath>

#include <benchmark/benchmark.h>

namespace {

using namespace zentrova;

QString write4KCapture(const QString& folder) {
    const QString path = folder + "/shot.png";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(test::encodeImage(bench::desktopLike({3840, 2160})));
    return path;
}

// From the launch of `zentrova --role=viewer --image-path=` a 3840 x 2160 capture until
// the canvas has painted a frame showing it.
void BM_ViewerLaunchToFirstFrameOf4KCapture(benchmark::State& state) {
    // The capture is written once, before the timed loop, so its encoding is never timed and every
    // launch opens the same file.
    bench::Folders folders;
    const QString shot = write4KCapture(folders.root.path());
    for (auto _ : state) {
        QProcess viewer;
        viewer.setProcessEnvironment(folders.environment());
        // Timing is manual, so only the span from here to the marker counts: starting the process,
        // its startup, decoding the 4K file and the first paint.
        QElapsedTimer timer;
        timer.start();
        viewer.start(ZENTROVA_EXECUTABLE, {"--role=viewer", "--image-path=" + shot});
        // Success is the viewer printing the canvas-image-shown marker. If it never does, the
        // break ends the whole benchmark instead of recording a time for that run.
        if (!bench::waitForOutput(viewer, "canvas-image-shown")) {
            state.SkipWithError("the capture was never shown");
            break;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        // The viewer is stopped after the iteration's time has been set, so shutting it down is
        // not part of the measurement.
        bench::stop(viewer);
    }
}

// Stands in for the settings store by always yielding a default SettingsEntity, so the editor
// starts with no stored settings.
class NoSettings : public ISettingsRepository {
public:
    QCoro::Task<SettingsEntity> loadSettings() override { co_return SettingsEntity{}; }
};

// One pointer move of a pencil stroke over a 4K capture carrying 200 marks: the move
// handled by the canvas and the editor, and the canvas painted again.
void BM_PencilMoveAndRepaintOver4KCaptureWith200Marks(benchmark::State& state) {
    test::ScopedUserFolders folders;
    // APPDATA is pointed into the scoped folders before any of the services below are built.
    qputenv("APPDATA", folders.appData().toUtf8());
    FileSystemService files;
    NoSettings settings;
    ClipboardService clipboard;
    ShareService share;
    ViewerDocumentPersistenceService persistence{files};
    ViewerBloc viewer{clipboard, persistence, files, settings, share};
    StorageService storage;
    storage.init();
    ProjectRepository repository{storage, files};
    ProjectFolderWatchService watcher{3000};
    ProjectBloc projects{repository, storage, watcher};
    SystemViewerDialogs dialogs;

    const QString shot = write4KCapture(folders.root());
    ViewerPage page(viewer, projects, dialogs);
    page.resize(1920, 1080);
    page.show();
    // The shown page gets events pumped for 50 ms before the capture is loaded into it.
    test::pump(50);
    viewer.add(ViewerStarted{shot});
    // Waits up to 20 s for loading to finish before the marks are added.
    test::waitUntil([&] { return !viewer.state().isLoading; }, 20000);
    test::pump(100);

    // The first element of the frame is taken to be the capture's image frame. std::get throws if
    // it is some other kind.
    const auto& base = std::get<ImageFrameComponent>(viewer.state().frame->elements().front());
    // The capture's rectangle shrunk by 20 on the left and top, 220 on the right and 170 at the
    // bottom; every mark is placed inside this area.
    const QRectF area = ViewerCompositionHelper::imageFrameRect(base, nullptr, 1).adjusted(20, 20, -220, -170);
    // The fixed seed makes every run place the same 200 marks.
    std::mt19937 random(6);
    for (int i = 0; i < 200; ++i) {
        const AnnotationElement mark = bench::markOfKind(i, area, random);
        viewer.add(ViewerToolChanged{mark.type});
        // Text and comment bubbles are added in one event with their text, and rich-text panels by
        // position alone. Every other kind is drawn as a start, update and finish, which
        // dereferences endPosition, so markOfKind must give one for those kinds.
        switch (mark.type) {
        case AnnotationType::text:
        case AnnotationType::commentBubble: viewer.add(ViewerTextAdded{mark.position, mark.text}); break;
        case AnnotationType::richTextPanel: viewer.add(ViewerRichTextPanelAdded{mark.position}); break;
        default:
            viewer.add(ViewerAnnotationStarted{mark.position});
            viewer.add(ViewerAnnotationUpdated{*mark.endPosition});
            viewer.add(ViewerAnnotationFinished{});
        }
    }
    // The pencil is chosen last, so the timed moves draw a pencil stroke.
    viewer.add(ViewerToolChanged{AnnotationType::pencil});
    test::pump(400);  // the draft of the marks is written

    ViewerCanvas* canvas = page.canvas();
    const QPointF start = area.center();
    // One press before the loop: every iteration is then a move with the left button held,
    // extending the same stroke.
    QTest::mousePress(canvas, Qt::LeftButton, {}, start.toPoint());
    int step = 0;
    for (auto _ : state) {
        ++step;
        // x runs from 200 left of the centre to 199 right of it and repeats every 400 steps, while
        // y swings by up to 60. For example, step 1 gives an offset of (-199, about 6.7).
        const QPointF at = start + QPointF((step % 400) - 200, 60 * std::sin(step / 9.0));
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
        // repaint() paints at once, unlike update(), so the paint falls inside the timed
        // iteration.
        canvas->repaint();
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, start.toPoint());
    // Elements in the frame, less one for the image frame.
    state.counters["marks"] = static_cast<double>(viewer.state().frame->elements().size() - 1);
}

}  // namespace

BENCHMARK(BM_ViewerLaunchToFirstFrameOf4KCapture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PencilMoveAndRepaintOver4KCaptureWith200Marks)->Unit(benchmark::kMillisecond)->Iterations(300);
