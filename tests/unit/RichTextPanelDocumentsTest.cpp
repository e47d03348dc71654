// The documents the painter lays rich-text panels out with: one per panel's text and style,
// whatever the zoom and the width, painting exactly what a new one would, and no more
// characters kept than their bound.
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerRichTextCodec.h"
#include "features/viewer/presentation/ViewerRichTextPanelDocuments.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using Codec = ViewerRichTextCodec;
using Documents = ViewerRichTextPanelDocuments;

AnnotationElement panel(std::optional<QString> delta, const QString& text = {}) {
    AnnotationElement a;
    a.id = "p";
    a.type = AnnotationType::richTextPanel;
    a.position = {10, 10};
    a.endPosition = QPointF(370, 230);
    a.richTextDelta = std::move(delta);
    a.text = text;
    a.textSize = 20;
    a.color = 0xFF222222;
    a.fontFamily = QStringLiteral("DejaVu Sans");
    a.backgroundColor = 0xFFFFFFFF;
    a.panelBorderWidth = 0;
    return a;
}

// `runs` words, bold and red by turns, nine to a line, the lines aligned by turns.
QString styledWords(int runs, const std::string& word = "palabra ") {
    nlohmann::json delta = nlohmann::json::array();
    const char* aligns[] = {"left", "center", "right", "justify"};
    for (int i = 0; i < runs; ++i) {
        delta.push_back({{"insert", word}, {"attributes", i % 2 ? nlohmann::json{{"bold", true}}
                                                                 : nlohmann::json{{"color", "#E53935"}}}});
        if (i % 9 == 8) delta.push_back({{"insert", "\n"}, {"attributes", {{"align", aligns[i / 9 % 4]}}}});
    }
    delta.push_back({{"insert", "\n"}});
    return QString::fromStdString(delta.dump());
}

TEST(RichTextPanelDocuments, APanelZoomedAndResizedKeepsItsOneDocument) {
    Documents documents;
    const AnnotationElement a = panel(styledWords(900));
    const QTextDocument* first = &documents.of(a, 1, 324);
    const qsizetype characters = first->characterCount();
    for (const double scale : {1.1, 2.0, 0.5, 0.25, 4.0, 1.0}) {
        for (const double width : {324 * scale, 250 * scale}) {
            QTextDocument& document = documents.of(a, scale, width);
            EXPECT_EQ(&document, first) << scale << " " << width;
            EXPECT_EQ(document.textWidth(), width);
            EXPECT_EQ(Codec::baseOf(document), Codec::baseOf(a, scale));
        }
    }
    EXPECT_EQ(documents.count(), 1u);
    EXPECT_EQ(documents.characters(), characters);
    EXPECT_FALSE(first->isUndoAvailable());  // restyling keeps nothing to undo
}

// Painted on this thread, which keeps its documents from one step to the next, and on a new
// thread, which starts without any: the pixels agree exactly.
TEST(RichTextPanelDocuments, AKeptDocumentPaintsWhatANewOneWould) {
    const QString delta = QStringLiteral(
        R"([{"insert":"Hola "},{"insert":"mundo","attributes":{"bold":true}},{"insert":" con un "},)"
        R"({"insert":"texto","attributes":{"color":"#E53935","italic":true}},{"insert":" bastante "},)"
        R"({"insert":"largo","attributes":{"background":"#FFEB3B"}},{"insert":" que se parte en lineas"},)"
        R"({"insert":"\n","attributes":{"align":"center"}},{"insert":"Segunda linea"},)"
        R"({"insert":"\n","attributes":{"align":"right"}},{"insert":"\nfin\n"}])");
    struct Step {
        double zoom;
        QPointF end;  // the stored box's corner: a resize moves it
    };
    const Step steps[] = {{1, {370, 230}}, {2, {370, 230}}, {0.5, {370, 230}}, {2, {290, 250}},
                          {2, {300, 250}}, {1, {300, 250}}, {0.1, {300, 250}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.zoom);
        AnnotationElement a = panel(delta);
        a.endPosition = step.end;
        const FramePtr frame = FrameState::create({400, 280}, {a}, 0xFF808080);
        const auto paint = [&] {
            QImage out(static_cast<int>(400 * step.zoom), static_cast<int>(280 * step.zoom),
                       QImage::Format_ARGB32_Premultiplied);
            out.fill(0xFF336699);
            QPainter painter(&out);
            ViewerCompositionHelper::paintFrame(painter, frame, step.zoom, false);
            return out;
        };
        const QImage kept = paint();
        QImage fresh;
        std::unique_ptr<QThread> thread(QThread::create([&] { fresh = paint(); }));
        thread->start();
        thread->wait();
        EXPECT_EQ(kept, fresh);
    }
}

TEST(RichTextPanelDocuments, KeepNoMoreCharactersThanTheirBoundLeastRecentlyPaintedFirst) {
    Documents documents(2000);
    const AnnotationElement a = panel(styledWords(150, "uno "));  // about 620 characters each
    const AnnotationElement b = panel(styledWords(150, "dos "));
    const AnnotationElement c = panel(styledWords(150, "tre "));
    const AnnotationElement d = panel(styledWords(150, "cua "));
    const QTextDocument* kept = &documents.of(a, 1, 324);
    documents.of(b, 1, 324);
    documents.of(c, 2, 324);
    documents.of(a, 0.5, 200);  // painted again: b is now the least recent
    const qsizetype held = documents.characters();
    documents.of(d, 1, 324);
    EXPECT_LE(documents.characters(), 2000);
    EXPECT_EQ(documents.count(), 3u);
    EXPECT_EQ(documents.characters(), held);  // b left, d came, the same size
    EXPECT_EQ(&documents.of(a, 1, 324), kept);
    // A panel bigger than the bound is kept alone while it is painted.
    const AnnotationElement big = panel(styledWords(1500));
    const QTextDocument* bigDocument = &documents.of(big, 1, 324);
    EXPECT_EQ(documents.count(), 1u);
    EXPECT_EQ(&documents.of(big, 2, 648), bigDocument);
}

// Panels that differ in one thing only each get a document of their own text and style.
TEST(RichTextPanelDocuments, EveryDifferenceInTextOrStyleGivesItsOwnDocument) {
    const auto with = [](std::optional<QString> delta, const QString& text, quint32 colour = 0xFF222222,
                         double size = 20) {
        AnnotationElement a = panel(std::move(delta), text);
        a.color = colour;
        a.textSize = size;
        return a;
    };
    struct Case {
        AnnotationElement panel;
        QString text;
        QRgb colour;
        int pixelSize;
    };
    const std::vector<Case> cases = {
        {with(QStringLiteral(R"([{"insert":"ab\n"}])"), "ab"), "ab", 0xFF222222, 20},
        {with(QStringLiteral(R"([{"insert":"ba\n"}])"), "ab"), "ba", 0xFF222222, 20},  // same lengths
        {with(std::nullopt, "ab"), "ab", 0xFF222222, 20},
        {with(std::nullopt, "ba"), "ba", 0xFF222222, 20},
        {with(QStringLiteral(""), "cd"), "cd", 0xFF222222, 20},
        {with(QStringLiteral(R"([{"insert":"ab\n"}])"), "ab", 0xFFFF0000), "ab", 0xFFFF0000, 20},
        {with(QStringLiteral(R"([{"insert":"ab\n"}])"), "ab", 0xFF222222, 30), "ab", 0xFF222222, 30},
    };
    Documents documents;
    for (int round = 0; round < 2; ++round) {
        for (const Case& one : cases) {
            QTextDocument& document = documents.of(one.panel, 1, 324);
            const QTextCharFormat format = document.begin().begin().fragment().charFormat();
            EXPECT_EQ(document.toPlainText(), one.text);
            EXPECT_EQ(format.foreground().color().rgba(), one.colour) << one.text.toStdString();
            EXPECT_EQ(format.font().pixelSize(), one.pixelSize) << one.text.toStdString();
        }
    }
    EXPECT_EQ(documents.count(), cases.size());
}

}  // namespace
}  // namespace zentrova
