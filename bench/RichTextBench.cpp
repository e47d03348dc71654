// Opening a rich-text panel for editing: its Delta turned into a laid-out QTextDocument, the
// main cost of showing the inline editor. The anchor is Qt alone laying out the same
// characters as plain text at the same width and size.
#include "features/viewer/presentation/ViewerRichTextCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

using namespace zentrova;

constexpr double kContentWidth = 324;  // a 360-wide panel at zoom 1, less its insets

// About 2000 characters in lines of a dozen words, every word styled differently from the
// last, every line aligned by its newline.
QString mixedDelta(QString* plain) {
    nlohmann::json delta = nlohmann::json::array();
    const char* aligns[] = {"left", "center", "right", "justify"};
    int characters = 0;
    for (int i = 0; characters < 2000; ++i) {
        const std::string word = "palabra" + std::to_string(i % 97) + " ";
        nlohmann::json attributes = nlohmann::json::object();
        switch (i % 5) {
        case 0: attributes["bold"] = true; break;
        case 1: attributes["italic"] = true; break;
        case 2: attributes["color"] = "#E53935"; break;
        case 3: attributes["background"] = "#FFEB3B"; break;
        default: break;
        }
        delta.push_back(attributes.empty() ? nlohmann::json{{"insert", word}}
                                           : nlohmann::json{{"insert", word}, {"attributes", attributes}});
        characters += static_cast<int>(word.size());
        *plain += QString::fromStdString(word);
        if (i % 12 == 11) {
            delta.push_back({{"insert", "\n"}, {"attributes", {{"align", aligns[(i / 12) % 4]}}}});
            *plain += QLatin1Char('\n');
        }
    }
    delta.push_back({{"insert", "\n"}});
    return QString::fromStdString(delta.dump());
}

RichTextBase panelBase() {
    RichTextBase base;
    base.style.color = QColor::fromRgba(0xFF222222);
    base.style.size = 20;
    base.style.family = QStringLiteral("DejaVu Sans");
    return base;
}

void BM_RichTextPanelDocumentOf2000MixedCharacters(benchmark::State& state) {
    QString plain;
    const QString delta = mixedDelta(&plain);
    for (auto _ : state) {
        const auto document = ViewerRichTextCodec::documentFromDeltaJson(delta, panelBase());
        document->setTextWidth(kContentWidth);
        benchmark::DoNotOptimize(document->documentLayout()->documentSize());
    }
}

void BM_RichTextAnchorPlainDocumentOf2000Characters(benchmark::State& state) {
    QString plain;
    mixedDelta(&plain);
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
    const auto document = ViewerRichTextCodec::documentFromDeltaJson(mixedDelta(&plain), panelBase());
    for (auto _ : state) benchmark::DoNotOptimize(ViewerRichTextCodec::deltaJsonFromDocument(*document));
}

}  // namespace

BENCHMARK(BM_RichTextAnchorPlainDocumentOf2000Characters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichTextPanelDocumentOf2000MixedCharacters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichTextDeltaOfA2000CharacterDocument)->Unit(benchmark::kMillisecond);
