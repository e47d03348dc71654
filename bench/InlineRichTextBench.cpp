// Typing into a rich-text panel in place, on the editor's page with a 4K capture carrying 200
// marks: one key handled and the page repainted, and the editor opened on a panel of 2000
// styled characters. The typing anchor is a minimal Qt window repainting after a key; the
// opening one is RichTextBench's plain document of the same characters.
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
#include "features/viewer/presentation/page/ViewerInlineRichTextEditor.h"
#include "features/viewer/presentation/page/ViewerPage.h"
#include "features/viewer/presentation/page/ViewerRichTextEditorView.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace zentrova;

class NoSettings : public ISettingsRepository {
public:
    QCoro::Task<SettingsEntity> loadSettings() override { co_return SettingsEntity{}; }
};

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Processes events until every counter has counted a paint more than `before` (or 1 s has passed).
bool waitForPaints(const std::vector<std::pair<PaintCounter*, int>>& before) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1000) {
        QApplication::processEvents(QEventLoop::AllEvents);
        bool all = true;
        for (const auto& [counter, count] : before) all = all && counter->paints > count;
        if (all) return true;
    }
    return false;
}

void sendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// The editor's page at a realistic window size with a 3840 x 2160 capture carrying 200 marks.
struct BusyPage {
    test::ScopedUserFolders folders;
    FileSystemService files;
    NoSettings settings;
    ClipboardService clipboard;
    ShareService share;
    ViewerDocumentPersistenceService persistence{files};
    ViewerBloc viewer{clipboard, persistence, files, settings, share};
    StorageService storage;
    std::unique_ptr<ProjectRepository> repository;
    ProjectFolderWatchService watcher{3000};
    std::unique_ptr<ProjectBloc> projects;
    SystemViewerDialogs dialogs;
    std::unique_ptr<ViewerPage> page;
    QRectF area;

    BusyPage() {
        qputenv("APPDATA", folders.appData().toUtf8());
        storage.init();
        repository = std::make_unique<ProjectRepository>(storage, files);
        projects = std::make_unique<ProjectBloc>(*repository, storage, watcher);
        const QString shot = folders.root() + "/shot.png";
        QFile file(shot);
        file.open(QIODevice::WriteOnly);
        file.write(test::encodeImage(bench::desktopLike({3840, 2160})));
        file.close();
        page = std::make_unique<ViewerPage>(viewer, *projects, dialogs);
        page->resize(1920, 1080);
        page->show();
        page->activateWindow();
        test::pump(50);
        viewer.add(ViewerStarted{shot});
        test::waitUntil([&] { return !viewer.state().isLoading; }, 20000);
        test::pump(100);
        const auto& base = std::get<ImageFrameComponent>(viewer.state().frame->elements().front());
        area = ViewerCompositionHelper::imageFrameRect(base, nullptr, 1).adjusted(20, 20, -420, -270);
        std::mt19937 random(6);
        for (int i = 0; i < 200; ++i) {
            const AnnotationElement mark = bench::markOfKind(i, area, random);
            viewer.add(ViewerToolChanged{mark.type});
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
        viewer.add(ViewerToolChanged{AnnotationType::selection});
        test::pump(400);  // the draft of the marks is written
    }
    // A new panel over the marks, placed with the panel tool: it opens for typing at once.
    QString placePanel() {
        viewer.add(ViewerToolChanged{AnnotationType::richTextPanel});
        viewer.add(ViewerRichTextPanelAdded{area.center()});
        test::pump(100);
        return viewer.state().selectedElementId.value_or(QString());
    }
    ViewerInlineRichTextEditor& editor() const { return *page->richTextEditor(); }
};

// One key typed into the panel being edited: the key sent to the editor's view, then events
// processed until the canvas and the editor have painted. Keys alternate between a letter and
// Backspace, so the text stays the same length.
void BM_RichTextInlineKeyTypedOver4KCaptureWith200Marks(benchmark::State& state) {
    BusyPage scene;
    scene.placePanel();
    ViewerRichTextEditorView* view = scene.editor().view();
    if (!view || !scene.editor().isInlineEditing()) {
        state.SkipWithError("the panel did not open for typing");
        return;
    }
    sendKey(view, Qt::Key_H, QStringLiteral("h"));  // the panel holds some text
    test::pump(100);
    PaintCounter canvas(scene.page->canvas());
    PaintCounter editor(view->viewport());
    int step = 0;
    for (auto _ : state) {
        const bool letter = step++ % 2 == 0;
        const std::vector<std::pair<PaintCounter*, int>> before{{&canvas, canvas.paints}, {&editor, editor.paints}};
        if (letter) sendKey(view, Qt::Key_A, QStringLiteral("a"));
        else sendKey(view, Qt::Key_Backspace, {});
        if (!waitForPaints(before)) {
            state.SkipWithError("the key was not painted");
            break;
        }
    }
    state.counters["marks"] = static_cast<double>(scene.viewer.state().frame->elements().size() - 2);
}

// The anchor: a window of the same size that only repaints itself after a key.
void BM_RichTextInlineAnchorMinimalWindowKeyRepaint(benchmark::State& state) {
    class Window : public QWidget {
    protected:
        void keyPressEvent(QKeyEvent*) override { update(); }
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
    };
    Window window;
    window.resize(1920, 1080);
    window.show();
    test::pump(100);
    PaintCounter counter(&window);
    for (auto _ : state) {
        const std::vector<std::pair<PaintCounter*, int>> before{{&counter, counter.paints}};
        sendKey(&window, Qt::Key_A, QStringLiteral("a"));
        if (!waitForPaints(before)) {
            state.SkipWithError("the key was not painted");
            break;
        }
    }
}

// The editor opened on a panel of about 2000 styled characters: the panel selected, inline
// editing begun (as a double click does), until the editor is laid out, shown and painted.
void BM_RichTextInlineEditorOpenedOn2000MixedCharacters(benchmark::State& state) {
    BusyPage scene;
    const QString panel = scene.placePanel();
    QString plain;
    const QString delta = bench::mixedRichTextDelta(&plain);
    scene.viewer.add(ViewerSelectedElementRichTextUpdated{plain, delta, true});
    scene.viewer.add(ViewerElementSelected{std::nullopt});
    test::pump(100);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        scene.viewer.add(ViewerElementSelected{panel});
        scene.editor()._beginRichTextEditing(panel);
        ViewerRichTextEditorView* view = scene.editor().view();
        if (!view || !scene.editor().isInlineEditing()) {
            state.SkipWithError("the editor did not open");
            break;
        }
        PaintCounter painted(view->viewport());
        if (!waitForPaints({{&painted, 0}})) {
            state.SkipWithError("the editor was not painted");
            break;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        scene.viewer.add(ViewerElementSelected{std::nullopt});
        test::pump(30);
    }
    state.counters["characters"] = static_cast<double>(plain.size());
}

}  // namespace

BENCHMARK(BM_RichTextInlineAnchorMinimalWindowKeyRepaint)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_RichTextInlineKeyTypedOver4KCaptureWith200Marks)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_RichTextInlineEditorOpenedOn2000MixedCharacters)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
