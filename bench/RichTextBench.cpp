// Opening a rich-text panel for editing: its Delta turned into a laid-out QTextDocument, the
// main cost of showing the inline editor. The anchor is Qt alone laying out the same
// characters as plain text at the same width and size.
#include "BenchScenes.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerRichTextCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

using namespace zentrova;

constexpr double kContentWidth = 324;  // a 360-wide panel at zoom 1, less its insets

RichTextBase panelBase() {
    RichTextBase base;
    base.style.color = QColor::fromRgba(0xFF222222);
    base.style.size = 20;
    base.style.family = QStringLiteral("DejaVu Sans");
    return base;
}

void BM_RichTextPanelDocumentOf2000MixedCharacters(benchmark::State& state) {
    QString plain;
    const QString delta = bench::mixedRichTextDelta(&plain);
    for (auto _ : state) {
        const auto document = ViewerRichTextCodec::documentFromDeltaJson(delta, panelBase());
        document->setTextWidth(kContentWidth);
        benchmark::DoNotOptimize(document->documentLayout()->documentSize());
    }
}

void BM_RichTextAnchorPlainDocumentOf2000Characters(benchmark::State& state) {
    QString plain;
    bench::mixedRichTextDelta(&plain);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    for (auto _ : state) {
        QTextDocument document;
        document.setDefaultFont(font);
        document.setPlainText(plain);
        document.setTextWidth(kContentWidth);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
}

// What every keystroke in the editor costs on top of Qt's own work: the document written
// back as Delta.
void BM_RichTextDeltaOfA2000CharacterDocument(benchmark::State& state) {
    QString plain;
    const auto document = ViewerRichTextCodec::documentFromDeltaJson(bench::mixedRichTextDelta(&plain), panelBase());
    for (auto _ : state) benchmark::DoNotOptimize(ViewerRichTextCodec::deltaJsonFromDocument(*document));
}

// A panel read from a file far bigger than any typed one: a 3 MB Delta of 40,000 styled runs.
AnnotationElement bigPanel(QString* plain) {
    nlohmann::json delta = nlohmann::json::array();
    for (int i = 0; i < 40000; ++i) {
        delta.push_back({{"insert", "palabra larga "},
                         {"attributes", {{"bold", i % 3 == 0}, {"color", i % 2 ? "#FF0000" : "#00FF00"}}}});
        *plain += QStringLiteral("palabra larga ");
        if (i % 9 == 0) {
            delta.push_back({{"insert", "\n"}});
            *plain += QLatin1Char('\n');
        }
    }
    AnnotationElement a;
    a.id = QStringLiteral("big");
    a.type = AnnotationType::richTextPanel;
    a.position = {20, 20};
    a.endPosition = QPointF(380, 240);
    a.richTextDelta = QString::fromStdString(delta.dump());
    a.textSize = 20;
    a.color = 0xFF222222;
    a.fontFamily = QStringLiteral("DejaVu Sans");
    a.backgroundColor = 0xFFFFFFFF;
    return a;
}

// Zooming in step by step over a capture holding the big panel: every iteration paints it at
// 10 zooms it was never painted at, as the canvas does on the thread that paints it.
void BM_RichTextBigPanelPaintedAt10NewZooms(benchmark::State& state) {
    QString plain;
    const FramePtr frame = FrameState::create({400, 260}, {bigPanel(&plain)}, 0xFF808080);
    QImage canvas(1000, 700, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i, ++step) {
            QPainter painter(&canvas);
            ViewerCompositionHelper::paintFrame(painter, frame, 1.0 + step * 0.01, false);
        }
    }
}

// The anchor: Qt alone showing the same characters as one plain document, set in the text size
// of each zoom, laid out at the panel's width and drawn down to the panel's height.
void BM_RichTextAnchorPlainBigDocumentAt10NewZooms(benchmark::State& state) {
    QString plain;
    bigPanel(&plain);
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setDocumentMargin(0);
    document.setPlainText(plain);
    QImage canvas(1000, 700, QImage::Format_ARGB32_Premultiplied);
    QFont font(QStringLiteral("DejaVu Sans"));
    int step = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i, ++step) {
            const double zoom = 1.0 + step * 0.01;
            font.setPixelSize(static_cast<int>(std::lround(20 * zoom)));
            document.setDefaultFont(font);
            document.setTextWidth(324 * zoom);
            QPainter painter(&canvas);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, 0, 324 * zoom, 188 * zoom);
            document.documentLayout()->draw(&painter, context);
        }
    }
}

}  // namespace

BENCHMARK(BM_RichTextAnchorPlainBigDocumentAt10NewZooms)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RichTextBigPanelPaintedAt10NewZooms)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RichTextAnchorPlainDocumentOf2000Characters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichTextPanelDocumentOf2000MixedCharacters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichTextDeltaOfA2000CharacterDocument)->Unit(benchmark::kMillisecond);
