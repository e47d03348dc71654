// The editor's document: saving, loading and hit testing a large one.
#include "core/services/FileSystemService.h"
#include "features/viewer/data/ViewerDocumentPersistenceService.h"
#include "features/viewer/domain/ViewerDocumentGraphService.h"
#include "support/Await.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace zentrova;

// 10 images (small files, their bitmaps decoded once) and 2000 annotations of every kind.
struct LargeDocument {
    QTemporaryDir dir;
    QString shot;
    FramePtr frame;

    // One 64x48 PNG on disk backs all ten images, and they share one decoded bitmap through the
    // shared_ptr.
    LargeDocument() {
        shot = dir.path() + "/shot.png";
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        picture.save(shot, "PNG");
        auto bitmap = std::make_shared<const QImage>(picture);
        std::vector<CanvasElement> elements;
        std::mt19937 random(1);
        for (int i = 0; i < 10; ++i) {
            ImageFrameComponent image;
            image.id = QStringLiteral("image-%1").arg(i);
            image.path = shot;
            image.image = bitmap;
            // Images step 140 across and cycle through rows 0, 200 and 400; for example, image 4
            // sits at (560, 200).
            image.position = image.transform.position = QPointF(i * 140, (i % 3) * 200);
            image.transform.size = image.contentSize = QSizeF(130, 190);
            image.zIndex = i;
            elements.push_back(image);
        }
        for (int i = 0; i < 2000; ++i) {
            AnnotationElement a;
            a.id = QStringLiteral("mark-%1").arg(i);
            // i % 10 cycles through the enum values 0 to 9.
            a.type = static_cast<AnnotationType>(i % 10);
            a.position = QPointF(random() % 1400, random() % 800);
            a.endPosition = a.position + QPointF(random() % 100, random() % 60);
            a.points = {a.position, a.position + QPointF(5, 5)};
            a.text = QStringLiteral("Paso %1").arg(i);
            a.zIndex = 10 + i;
            // Only odd marks attach, to image i % 10, which is then odd too, so mark 7 goes on
            // image-7 and even images get none. richTextPanel marks use frame coordinates and the
            // others use image-content coordinates.
            if (i % 2) {
                a.attachedImageId = QStringLiteral("image-%1").arg(i % 10);
                a.coordinateSpace = a.type == AnnotationType::richTextPanel ? AnnotationCoordinateSpace::imageFrame
                                                                            : AnnotationCoordinateSpace::imageContent;
            }
            elements.push_back(a);
        }
        frame = FrameState::create({1500, 900}, std::move(elements), 0xFF111111);
    }
};

// A function-level static, so the 2010-element document is built once and shared by all the
// benchmarks below.
LargeDocument& largeDocument() {
    static LargeDocument document;
    return document;
}

void BM_SaveDocumentOf2000Marks(benchmark::State& state) {
    LargeDocument& d = largeDocument();
    FileSystemService files;
    ViewerDocumentPersistenceService persistence(files);
    for (auto _ : state) test::await(persistence.saveEditableFrame(d.frame, d.shot, 1));
}

void BM_LoadDocumentOf2000Marks(benchmark::State& state) {
    LargeDocument& d = largeDocument();
    FileSystemService files;
    ViewerDocumentPersistenceService persistence(files);
    // Saved once before timing, so there is a file for the loop to load.
    test::await(persistence.saveEditableFrame(d.frame, d.shot, 1));
    size_t loaded = 0;
    for (auto _ : state) {
        loaded = test::await(persistence.loadFrameResultForImage({}, d.shot)).frame->elements().size();
    }
    // 2010 is 10 images plus 2000 marks; only the last load is checked, after the loop.
    if (loaded != 2010) state.SkipWithError("document not loaded whole");
}

void BM_HitTestOver2000Elements(benchmark::State& state) {
    LargeDocument& d = largeDocument();
    const ViewerDocument document = ViewerDocumentGraphService::build(d.frame);
    std::mt19937 random(2);
    for (auto _ : state) {
        // Points fall anywhere on the 1500x900 canvas the document was created with.
        const QPointF point(random() % 1500, random() % 900);
        benchmark::DoNotOptimize(ViewerDocumentGraphService::hitTest(document, point, 1));
    }
}

}  // namespace

BENCHMARK(BM_SaveDocumentOf2000Marks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDocumentOf2000Marks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTestOver2000Elements)->Unit(benchmark::kMillisecond);

// Where the time of a save and a load goes.
namespace {
void BM_DocumentJsonOnly(benchmark::State& state) {
    LargeDocument& d = largeDocument();
    for (auto _ : state) {
        // Times building and dumping the JSON only, with no file I/O.
        auto json = ViewerDocumentPersistenceService::documentJson("x", *d.frame, d.shot, 1, QDateTime::currentDateTimeUtc());
        benchmark::DoNotOptimize(json.dump());
    }
}
void BM_ParseOnly(benchmark::State& state) {
    LargeDocument& d = largeDocument();
    // The text is produced once outside the loop, so only parsing is timed; the MB counter reports
    // its size.
    const std::string text = ViewerDocumentPersistenceService::documentJson("x", *d.frame, d.shot, 1, QDateTime::currentDateTimeUtc()).dump();
    FileSystemService files;
    ViewerDocumentPersistenceService persistence(files);
    for (auto _ : state) {
        auto json = ViewerDocumentPersistenceService::ReadJson::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.counters["MB"] = text.size() / 1e6;
}
void BM_ParseFrameOnly(benchmark::State& state) {
    LargeDocument& d = largeDocument();
    const auto json = ViewerDocumentPersistenceService::ReadJson::parse(
        ViewerDocumentPersistenceService::documentJson("x", *d.frame, d.shot, 1, QDateTime::currentDateTimeUtc()).dump());
    FileSystemService files;
    ViewerDocumentPersistenceService persistence(files);
    // Starts from already-parsed JSON, isolating the conversion into a frame.
    for (auto _ : state) benchmark::DoNotOptimize(persistence.parseFrameFromJson(json, {}, d.shot));
}
}  // namespace
BENCHMARK(BM_DocumentJsonOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFrameOnly)->Unit(benchmark::kMillisecond);
