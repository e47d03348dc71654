// Opening a rich-text panel for editing: its Delta turned into a laid-out QTextDocument, the
// main cost of showing the inline editor. The anchor is Qt alone laying out the same
// characters as plain text at the same width and size.
#include "BenchScenes.h"
#include "features/viewer/presentation/ViewerRichTextCodec.h"

#include <QAbstractTextDocumentLayout>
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

}  // namespace

BENCHMARK(BM_RichTextAnchorPlainDocumentOf2000Characters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichTextPanelDocumentOf2000MixedCharacters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichTextDeltaOfA2000CharacterDocument)->Unit(benchmark::kMillisecond);
