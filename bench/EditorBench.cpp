// The editor: painting a busy frame, saving a 4K capture, and what the undo history costs.
#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/services/ShareService.h"
#include "features/settings/domain/ISettingsRepository.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerBloc.h"
#include "features/viewer/presentation/ViewerFrameRaster.h"
#include "BenchScenes.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <unistd.h>

namespace {

using namespace zentrova;
using bench::desktopLike;
using bench::markOfKind;

ImageFrameComponent frameOf(const QString& id, SharedImage bitmap, QRectF rect) {
    ImageFrameComponent image;
    image.id = id;
    image.path = id + ".png";
    image.image = std::move(bitmap);
    image.position = rect.topLeft();
    image.transform = {rect.topLeft(), rect.size(), QPointF(0, 0)};
    image.contentSize = rect.size();
    image.style = {0xFFFFFFFF, 1.0, 0x33000000, 1.0, 12.0};
    return image;
}

FramePtr busyFrame() {
    const auto capture = std::make_shared<const QImage>(desktopLike({1920, 1080}));
    std::vector<CanvasElement> elements{frameOf("a", capture, {40, 40, 1100, 620}),
                                        frameOf("b", capture, {700, 300, 800, 450}),
                                        frameOf("c", capture, {1200, 600, 600, 340})};
    std::mt19937 random(4);
    for (int i = 0; i < 500; ++i) elements.push_back(markOfKind(i, {0, 0, 1700, 900}, random));
    return FrameState::create({1920, 1080}, normalizeZ(elements), 0xFF111111);
}

// The canvas's path: the frame rendered by the worker threads, one band each (the argument
// gives the number of bands).
void BM_RenderFrameOf500MarksAnd3Images(benchmark::State& state) {
    const FramePtr frame = busyFrame();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ViewerFrameRaster::render(frame, 1.0, std::nullopt, QSize(1920, 1080), 1, static_cast<int>(state.range(0))));
    }
}

// paintFrame called on the calling thread itself, for comparison.
void BM_PaintFrameOf500MarksAnd3Images(benchmark::State& state) {
    const FramePtr frame = busyFrame();
    QImage canvas(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        ViewerCompositionHelper::paintFrame(painter, frame, 1.0, false);
    }
}

// Where the time of the busy frame goes: 50 marks of one kind (the argument), or the three images
// (10), nothing (11) or every mark without the images (12), rendered as the canvas renders them.
void BM_PaintFramePart(benchmark::State& state) {
    const auto capture = std::make_shared<const QImage>(desktopLike({1920, 1080}));
    std::vector<CanvasElement> elements;
    const int kind = static_cast<int>(state.range(0));
    if (kind == 10) {
        elements = {frameOf("a", capture, {40, 40, 1100, 620}), frameOf("b", capture, {700, 300, 800, 450}),
                    frameOf("c", capture, {1200, 600, 600, 340})};
    }
    std::mt19937 random(4);
    for (int i = 0; i < 500 && (kind < 10 || kind == 12); ++i) {
        if (i % 10 == kind || kind == 12) elements.push_back(markOfKind(i, {0, 0, 1700, 900}, random));
    }
    const FramePtr frame = FrameState::create({1920, 1080}, normalizeZ(elements), 0xFF111111);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ViewerFrameRaster::render(frame, 1.0, std::nullopt, QSize(1920, 1080), 1, 1));
    }
}

class FixedSettings : public ISettingsRepository {
public:
    QCoro::Task<SettingsEntity> loadSettings() override { co_return SettingsEntity{}; }
};

// An editor with a 3840 x 2160 capture open, on real files.
struct OpenCapture {
    QTemporaryDir dir;
    QString shot;
    FileSystemService files;
    FixedSettings settings;
    ClipboardService clipboard;
    ShareService share;
    ViewerDocumentPersistenceService persistence{files};
    ViewerBloc bloc{clipboard, persistence, files, settings, share};

    // `fullSize`: a document that shows the capture at its own size, on a canvas as large,
    // so that a save renders 7680 x 4320 pixels; otherwise the capture opens fitted into the
    // default workspace.
    explicit OpenCapture(bool fullSize = false) {
        shot = dir.path() + "/shot.png";
        QFile file(shot);
        file.open(QIODevice::WriteOnly);
        file.write(test::encodeImage(desktopLike({3840, 2160})));
        file.close();
        if (fullSize) {
            ImageFrameComponent image = frameOf("capture", nullptr, {0, 0, 3840, 2160});
            image.path = shot;
            image.style.padding = 0;
            test::await(persistence.saveEditableFrame(FrameState::create({3840, 2160}, {image}, 0xFF111111), shot, 1));
        }
        bloc.add(ViewerStarted{shot});
        test::waitUntil([&] { return !bloc.state().isLoading; });
    }
    bool settled() {
        return test::waitUntil([&] { return !bloc.state().isAutoSaving && !bloc.state().isLoading; }, 20000);
    }
};

// The argument 1 shows the capture at its own size (a 7680 x 4320 render), 0 fitted into
// the default workspace as a capture first opens.
void BM_Save4KCaptureWith50Marks(benchmark::State& state) {
    OpenCapture editor(state.range(0) == 1);
    const QRectF image = ViewerCompositionHelper::imageFrameRect(
        std::get<ImageFrameComponent>(editor.bloc.state().frame->elements().front()), nullptr, 1);
    std::mt19937 random(5);
    editor.bloc.add(ViewerToolChanged{AnnotationType::arrow});
    for (int i = 0; i < 50; ++i) {
        const AnnotationElement mark = markOfKind(i, image.adjusted(0, 0, -200, -150), random);
        editor.bloc.add(ViewerToolChanged{mark.type == AnnotationType::richTextPanel ? AnnotationType::rectangle
                                                                                     : mark.type});
        editor.bloc.add(ViewerAnnotationStarted{mark.position});
        editor.bloc.add(ViewerAnnotationUpdated{*mark.endPosition});
        editor.bloc.add(ViewerAnnotationFinished{});
    }
    editor.settled();
    for (auto _ : state) {
        editor.bloc.add(ViewerExportRequested{});
        if (!editor.settled() || editor.bloc.state().errorMessage) state.SkipWithError("the save did not end well");
    }
    state.counters["PNG_MB"] = QFileInfo(editor.shot).size() / 1e6;
    state.counters["width"] = QImageReader(editor.shot).size().width();
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long total = 0, resident = 0;
    statm >> total >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

void BM_UndoHistoryOf200StepsOn4KCapture(benchmark::State& state) {
    for (auto _ : state) {
        OpenCapture editor;
        test::pump(50);
        const double opened = residentMegabytes();
        for (int i = 0; i < 200; ++i) {
            // Alternating kinds of step: new marks, drags of the image, style changes.
            if (i % 3 == 0) {
                editor.bloc.add(ViewerToolChanged{AnnotationType::stepMarker});
                editor.bloc.add(ViewerAnnotationStarted{QPointF(400 + i, 300 + i)});
            } else if (i % 3 == 1) {
                const auto& base = std::get<ImageFrameComponent>(editor.bloc.state().frame->elements().front());
                editor.bloc.add(ViewerInteractionStarted{});
                editor.bloc.add(ViewerElementMoved{base.id, base.position + QPointF(1, 0)});
                editor.bloc.add(ViewerInteractionFinished{});
            } else {
                editor.bloc.add(ViewerPropertiesChanged{.color = 0xFF000000u + static_cast<std::uint32_t>(i)});
            }
        }
        state.counters["undo_steps"] = static_cast<double>(editor.bloc.state().undoStack.size());
        state.counters["added_MB"] = residentMegabytes() - opened;
    }
}

}  // namespace

BENCHMARK(BM_PaintFrameOf500MarksAnd3Images)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrameOf500MarksAnd3Images)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFramePart)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save4KCaptureWith50Marks)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_UndoHistoryOf200StepsOn4KCapture)->Unit(benchmark::kMillisecond)->Iterations(1);
