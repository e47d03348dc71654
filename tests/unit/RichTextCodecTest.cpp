// Panel Delta documents through QTextDocument and back, and the formatting commands on them.
#include "features/viewer/presentation/ViewerRichTextCodec.h"
#include "features/viewer/presentation/ViewerRichTextFormatting.h"
#include "support/QtPrinters.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using Codec = ViewerRichTextCodec;
using Formatting = ViewerRichTextFormatting;
using Json = nlohmann::json;

// Base style for every decoded document: colour 0xFF222222, 20 px, justify alignment; text and
// blocks without attributes of their own take these values.
RichTextBase base() {
    RichTextBase b;
    b.style.color = QColor::fromRgba(0xFF222222);
    b.style.size = 20;
    b.style.family = QStringLiteral("DejaVu Sans");
    b.alignment = ViewerTextPanelAlignment::justify;
    return b;
}

// Deltas compared as JSON values: the order of keys inside an object carries nothing.
Json parsed(const QString& delta) { return Json::parse(delta.toStdString()); }

// Decodes a delta into a QTextDocument on the common base and encodes it straight back.
QString roundTrip(const QString& delta) {
    return Codec::deltaJsonFromDocument(*Codec::documentFromDeltaJson(delta, base()));
}

TEST(RichTextCodec, DeltaToDocumentToDeltaGivesTheSameDelta) {
    const char* cases[] = {
        R"([{"insert":"\n"}])",
        R"([{"insert":"Hola\n"}])",
        R"([{"insert":"A"},{"insert":"\n","attributes":{"align":"center"}},{"insert":"B\n"}])",
        R"([{"insert":"x\n\ny\n"}])",
        R"([{"insert":"uno ","attributes":{"bold":true}},{"insert":"dos","attributes":{"italic":true,"color":"#FF0000"}},)"
        R"({"insert":" tres","attributes":{"background":"#FFEB3B","font":"DejaVu Serif"}},)"
        R"({"insert":"\n","attributes":{"align":"right"}},{"insert":"cuatro","attributes":{"bold":true,"italic":true}},)"
        R"({"insert":"\n\n","attributes":{"align":"justify"}}])",
        // What the painter reads but shows differently, or not at all, is kept as written.
        R"([{"insert":"a","attributes":{"color":"#80FF0000","underline":true}},{"insert":"b","attributes":{"bold":"true","color":"FF00","font":7}},{"insert":"\n"}])",
    };
    // Comparing parsed JSON ignores key order, so only content and run boundaries count.
    for (const char* delta : cases) {
        EXPECT_EQ(parsed(roundTrip(QString::fromUtf8(delta))), Json::parse(delta)) << delta;
    }
}

// Deltas from files the editor never wrote: the text survives, what cannot be shown goes.
TEST(RichTextCodec, HostileDeltaKeepsItsText) {
    // Each case gives a delta, the normalized delta expected back, and the plain text, which lacks
    // the final newline.
    struct Case {
        const char* delta;
        const char* expected;
        const char* plainText;
    };
    // In order: non-text inserts dropped; a non-array or truncated delta gives one empty line;
    // non-object entries and array attributes dropped; a missing final newline added; CR LF
    // becomes a line break while a lone CR and U+2029 become spaces; null, misplaced and unknown
    // alignment attributes dropped; a multi-line insert is split so italic stays on the text and
    // align on each newline; an empty array gives one empty line.
    const Case cases[] = {
        {R"([{"insert":"A"},{"insert":{"image":"x.png"}},{"insert":7},{"insert":"B\n"}])", R"([{"insert":"AB\n"}])",
         "AB"},
        {R"({"insert":"x\n"})", R"([{"insert":"\n"}])", ""},
        {R"([{"insert":"x\n")", R"([{"insert":"\n"}])", ""},
        {R"([1,"x",null,{"insert":"ok\n","attributes":[1]}])", R"([{"insert":"ok\n"}])", "ok"},
        {R"([{"insert":"Hola"}])", R"([{"insert":"Hola\n"}])", "Hola"},
        {R"([{"insert":"a\r\nb\rc)" "\u2029" R"(d\n"}])", R"([{"insert":"a\nb c d\n"}])", "a\nb c d"},
        {R"([{"insert":"a","attributes":{"bold":null,"align":"center"}},{"insert":"\n","attributes":{"align":"middle"}}])",
         R"([{"insert":"a\n"}])", "a"},
        {R"([{"insert":"a\nb\n","attributes":{"align":"right","italic":true}}])",
         R"([{"insert":"a","attributes":{"italic":true}},{"insert":"\n","attributes":{"align":"right"}},)"
         R"({"insert":"b","attributes":{"italic":true}},{"insert":"\n","attributes":{"align":"right"}}])",
         "a\nb"},
        {"[]", R"([{"insert":"\n"}])", ""},
    };
    for (const Case& c : cases) {
        const auto document = Codec::documentFromDeltaJson(QString::fromUtf8(c.delta), base());
        EXPECT_EQ(parsed(Codec::deltaJsonFromDocument(*document)), Json::parse(c.expected)) << c.delta;
        EXPECT_EQ(Codec::plainTextFromDocument(*document), QString::fromUtf8(c.plainText)) << c.delta;
    }
    // An attribute nested far deeper than any editor writes.
    const QString deep = QStringLiteral(R"([{"insert":"a","attributes":{"bold":true,"x":%1%2}},{"insert":"\n"}])")
                             .arg(QString(200000, '['), QString(200000, ']'));
    // The decoder keeps bold and drops only the nested attribute rather than losing the whole run.
    EXPECT_EQ(parsed(Codec::deltaJsonFromDocument(*Codec::documentFromDeltaJson(deep, base()))),
              Json::parse(R"([{"insert":"a","attributes":{"bold":true}},{"insert":"\n"}])"));
}

// The document's lines are the paragraphs the panel's layout rules give, with their alignments.
TEST(RichTextCodec, DocumentLinesAreThePanelsParagraphs) {
    // The third case aligns a non-newline insert and has no final newline; the fourth carries bold
    // and align on a multi-line insert; "[]" is the empty panel.
    const char* cases[] = {
        R"([{"insert":"A"},{"insert":"\n","attributes":{"align":"center"}},{"insert":"B\n"}])",
        R"([{"insert":"x\n\ny\r\n"}])",
        R"([{"insert":"\n\n"},{"insert":"a","attributes":{"align":"right"}},{"insert":"b"}])",
        R"([{"insert":"a\nb\n","attributes":{"align":"right","bold":true}},{"insert":"\n"}])",
        "[]",
    };
    // Maps a block's Qt alignment flags back to the panel's alignment values; any other flags
    // count as left.
    const auto alignmentOf = [](Qt::Alignment a) {
        return a & Qt::AlignHCenter ? ViewerTextPanelAlignment::center
               : a & Qt::AlignRight ? ViewerTextPanelAlignment::right
               : a & Qt::AlignJustify ? ViewerTextPanelAlignment::justify
                                      : ViewerTextPanelAlignment::left;
    };
    for (const char* delta : cases) {
        AnnotationElement panel;
        panel.type = AnnotationType::richTextPanel;
        panel.richTextDelta = QString::fromUtf8(delta);
        panel.panelAlignment = ViewerTextPanelAlignment::justify;
        // Paragraphs as the composition helper builds them for drawing, at scale 1, are the
        // reference for the document's blocks.
        const auto paragraphs = ViewerCompositionHelper::_buildRichTextParagraphs(panel, 1);
        // The base comes from the panel itself, so both sides use its justify alignment.
        const auto document = Codec::documentFromDeltaJson(*panel.richTextDelta, Codec::baseOf(panel, 1));
        ASSERT_EQ(document->blockCount(), static_cast<int>(paragraphs.size())) << delta;
        QTextBlock block = document->firstBlock();
        for (const auto& paragraph : paragraphs) {
            QString text;
            for (const auto& run : paragraph.runs) text += run.text;
            // An empty block is compared with a single space, which is what the paragraph runs
            // hold for an empty line.
            EXPECT_EQ(block.text().isEmpty() ? QStringLiteral(" ") : block.text(), text) << delta;
            EXPECT_EQ(alignmentOf(block.blockFormat().alignment()), paragraph.alignment) << delta;
            block = block.next();
        }
    }
    // A panel without Delta opens on one line holding its text without the trailing blanks.
    const auto document = Codec::documentFromDeltaJson(Codec::normalizeDelta(std::nullopt, QStringLiteral("Hola  \n")), base());
    EXPECT_EQ(document->blockCount(), 1);
    EXPECT_EQ(document->firstBlock().text(), QStringLiteral("Hola"));
}

TEST(RichTextCodec, HugeDocumentIsReadWhole) {
    Json delta = Json::array();
    QString expected;
    // 20000 bold words in two alternating colours, each followed by a space or, after every tenth
    // word, a newline, giving 2000 lines.
    for (int i = 0; i < 20000; ++i) {
        const std::string word = "palabra" + std::to_string(i);
        delta.push_back({{"insert", word}, {"attributes", {{"bold", true}, {"color", i % 2 ? "#FF0000" : "#0000FF"}}}});
        delta.push_back({{"insert", i % 10 == 9 ? "\n" : " "}});
        expected += QString::fromStdString(word) + (i % 10 == 9 ? "\n" : " ");
    }
    // Plain text has no final newline, so the last separator is chopped.
    expected.chop(1);
    const QString json = QString::fromStdString(delta.dump());
    const auto document = Codec::documentFromDeltaJson(json, base());
    EXPECT_EQ(document->blockCount(), 2000);
    EXPECT_EQ(Codec::plainTextFromDocument(*document), expected);
    // The encoder gives back exactly the delta it was fed, run for run.
    EXPECT_EQ(parsed(Codec::deltaJsonFromDocument(*document)), parsed(json));
}

TEST(RichTextCodec, NormalizedDeltaAndColourTexts) {
    // A non-blank delta is only trimmed; the fallback text is then not used.
    EXPECT_EQ(Codec::normalizeDelta(QStringLiteral("  [] "), QStringLiteral("x")), QStringLiteral("[]"));
    // An absent delta and a blank one both fall back to the text: "Hola  \n" gives "Hola\n", and a
    // blank text gives one empty line.
    for (const auto& delta : {std::optional<QString>(), std::optional<QString>(QStringLiteral(" \n"))}) {
        EXPECT_EQ(parsed(Codec::normalizeDelta(delta, QStringLiteral("Hola  \n"))), Json::parse(R"([{"insert":"Hola\n"}])"));
        EXPECT_EQ(parsed(Codec::normalizeDelta(delta, QStringLiteral(" "))), Json::parse(R"([{"insert":"\n"}])"));
    }
    // The editor never stores alpha.
    EXPECT_EQ(Codec::colorText(0x80FF0000), QStringLiteral("#FF0000"));
    // A zero alpha is dropped too, and the RGB part is zero-padded to six digits.
    EXPECT_EQ(Codec::colorText(0x000000AB), QStringLiteral("#0000AB"));
    // Leading blanks are trimmed and lower-case digits accepted; six digits read as an opaque
    // colour, 0xFF00FF00.
    EXPECT_EQ(Codec::readColor(Json(" #00ff00")), 0xFF00FF00u);
    // Eight digits keep their alpha: #8000FF00 reads as 0x8000FF00.
    EXPECT_EQ(Codec::readColor(Json("#8000FF00")), 0x8000FF00u);
    // Four digits, a non-hex digit, a number and null are all rejected.
    for (const Json& bad : {Json("#FF00"), Json("#12G456"), Json(255), Json()}) EXPECT_FALSE(Codec::readColor(bad));
}

// The fonts and colours Qt draws follow the attributes and the base.
TEST(RichTextCodec, DrawnFormatFollowsTheAttributes) {
    const auto document = Codec::documentFromDeltaJson(
        R"([{"insert":"a"},{"insert":"b","attributes":{"bold":true,"italic":true,"color":"#80FF0000","background":"#00FF00"}},{"insert":"\n","attributes":{"align":"center"}},{"insert":"c\n"}])",
        base());
    // QTextCursor::charFormat gives the format of the character before the cursor, so position + 1
    // reads the character at position.
    const auto formatAt = [&](int position) {
        QTextCursor cursor(document.get());
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    };
    // Plain "a" gets weight 500 and the base colour and size; bold "b" gets 700.
    EXPECT_EQ(formatAt(0).fontWeight(), 500);
    EXPECT_FALSE(formatAt(0).fontItalic());
    EXPECT_EQ(formatAt(0).foreground().color(), QColor::fromRgba(0xFF222222));
    EXPECT_EQ(formatAt(0).font().pixelSize(), 20);
    EXPECT_EQ(formatAt(1).fontWeight(), 700);
    EXPECT_TRUE(formatAt(1).fontItalic());
    // The drawn foreground keeps the alpha given in the delta; the six-digit background comes out
    // opaque.
    EXPECT_EQ(formatAt(1).foreground().color(), QColor::fromRgba(0x80FF0000));
    EXPECT_EQ(formatAt(1).background().color(), QColor::fromRgba(0xFF00FF00));
    EXPECT_EQ(document->firstBlock().blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(document->lastBlock().blockFormat().alignment(), Qt::AlignJustify);  // the panel's

    // Another scale and panel alignment: the look changes, the Delta does not.
    const QString before = Codec::deltaJsonFromDocument(*document);
    // Only size, weight and alignment of the base change; restyle must not touch the attributes
    // the delta gave.
    RichTextBase bigger = base();
    bigger.style.size = 40;
    bigger.style.weight = 700;
    bigger.alignment = ViewerTextPanelAlignment::right;
    Codec::restyle(*document, bigger);
    EXPECT_EQ(formatAt(0).font().pixelSize(), 40);
    EXPECT_EQ(formatAt(0).fontWeight(), 700);
    EXPECT_EQ(document->lastBlock().blockFormat().alignment(), Qt::AlignRight);
    // The explicit center survives restyle while the unaligned last block follows the new right
    // alignment.
    EXPECT_EQ(document->firstBlock().blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(Codec::deltaJsonFromDocument(*document), before);
}

// A panel of two lines: "uno dos tres" and "segunda linea".
constexpr const char* kTwoLines = R"([{"insert":"uno dos tres\nsegunda linea\n"}])";

// Each case selects start..end in "uno dos tres\nsegunda linea" (the newline is at 12, the second
// line starts at 13), applies its commands in order, and checks the resulting delta.
TEST(RichTextFormatting, CommandsChangeTheSelectionsDelta) {
    using Command = std::function<void(QTextCursor&)>;
    struct Case {
        const char* name;
        int start, end;
        std::vector<Command> commands;
        const char* expected;
    };
    const Command bold = Formatting::toggleBold;
    const Command italic = Formatting::toggleItalic;
    const Command center = [](QTextCursor& c) { Formatting::applyAlignment(c, ViewerTextPanelAlignment::center); };
    // The colour carries alpha 0x80; the expected delta stores it as #FF0000.
    const Command red = [](QTextCursor& c) { Formatting::applyColor(c, 0x80FF0000); };
    const Command green = [](QTextCursor& c) { Formatting::applyHighlightColor(c, 0xFF00FF00); };
    const Command clear = Formatting::clearHighlight;
    // Toggling bold twice and highlighting then clearing both return to kTwoLines: no leftover
    // false or empty attribute is written.
    const Case cases[] = {
        {"bold word", 4, 7, {bold},
         R"([{"insert":"uno "},{"insert":"dos","attributes":{"bold":true}},{"insert":" tres\nsegunda linea\n"}])"},
        {"bold twice", 4, 7, {bold, bold}, kTwoLines},
        {"italic across the line break", 8, 20, {italic},
         R"([{"insert":"uno dos "},{"insert":"tres","attributes":{"italic":true}},{"insert":"\n"},)"
         R"({"insert":"segunda","attributes":{"italic":true}},{"insert":" linea\n"}])"},
        {"colour without alpha", 0, 3, {red},
         R"([{"insert":"uno","attributes":{"color":"#FF0000"}},{"insert":" dos tres\nsegunda linea\n"}])"},
        {"highlight then clear", 0, 7, {green, clear}, kTwoLines},
        {"centre both lines", 2, 15, {center},
         R"([{"insert":"uno dos tres"},{"insert":"\n","attributes":{"align":"center"}},)"
         R"({"insert":"segunda linea"},{"insert":"\n","attributes":{"align":"center"}}])"},
        {"a selection ending where a line starts", 0, 13, {center},
         R"([{"insert":"uno dos tres"},{"insert":"\n","attributes":{"align":"center"}},{"insert":"segunda linea\n"}])"},
        {"caret: centres its line", 16, 16, {center},
         R"([{"insert":"uno dos tres\nsegunda linea"},{"insert":"\n","attributes":{"align":"center"}}])"},
    };
    // A fresh document per case, so commands never build on an earlier case.
    for (const Case& c : cases) {
        const auto document = Codec::documentFromDeltaJson(kTwoLines, base());
        QTextCursor cursor(document.get());
        cursor.setPosition(c.start);
        cursor.setPosition(c.end, QTextCursor::KeepAnchor);
        for (const Command& command : c.commands) command(cursor);
        EXPECT_EQ(parsed(Codec::deltaJsonFromDocument(*document)), Json::parse(c.expected)) << c.name;
        // Formatting never changes the text itself.
        EXPECT_EQ(Codec::plainTextFromDocument(*document), QStringLiteral("uno dos tres\nsegunda linea")) << c.name;
    }
}

TEST(RichTextFormatting, BoldOverAPartlyBoldSelectionMakesItAllBold) {
    const auto document = Codec::documentFromDeltaJson(
        R"([{"insert":"uno "},{"insert":"dos","attributes":{"bold":true}},{"insert":"\n"}])", base());
    QTextCursor cursor(document.get());
    cursor.setPosition(0);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    // Only part of 0..7 is bold, so the selection does not read as bold, and toggling then makes
    // all of it bold instead of removing bold.
    EXPECT_FALSE(Formatting::selectionStyle(cursor).bold);
    Formatting::toggleBold(cursor);
    EXPECT_EQ(parsed(Codec::deltaJsonFromDocument(*document)),
              Json::parse(R"([{"insert":"uno dos","attributes":{"bold":true}},{"insert":"\n"}])"));
    EXPECT_TRUE(Formatting::selectionStyle(cursor).bold);
    // One command, one undo step of the document.
    document->undo();
    EXPECT_EQ(parsed(Codec::deltaJsonFromDocument(*document)),
              Json::parse(R"([{"insert":"uno "},{"insert":"dos","attributes":{"bold":true}},{"insert":"\n"}])"));
}

TEST(RichTextFormatting, SelectionStyleReadsWhatTheWholeSelectionHolds) {
    const auto document = Codec::documentFromDeltaJson(
        R"([{"insert":"ab","attributes":{"italic":true,"color":"#FF0000","background":"#FFEB3B"}},)"
        R"({"insert":"cd","attributes":{"italic":true,"color":"#0000FF"}},{"insert":"\n","attributes":{"align":"right"}},)"
        R"({"insert":"ef","attributes":{"background":"bad"}},{"insert":"\n"}])",
        base());
    // Each case gives a selection and the style expected for it; a field whose value differs
    // inside the selection, or cannot be read, is expected as std::nullopt.
    struct Case {
        int start, end;
        RichTextSelectionStyle expected;
    };
    // 0..4 spans two colours and partial highlight; the caret at 3 reads the blue 'c' before it;
    // 1..7 crosses two lines with different alignments; 6..7 holds a background of "bad".
    const Case cases[] = {
        {0, 2, {true, false, true, true, ViewerTextPanelAlignment::right, 0xFFFF0000, 0xFFFFEB3B}},
        {0, 4, {true, false, true, false, ViewerTextPanelAlignment::right, std::nullopt, std::nullopt}},
        {3, 3, {false, false, true, false, ViewerTextPanelAlignment::right, 0xFF0000FF, std::nullopt}},  // caret
        {1, 7, {true, false, false, false, std::nullopt, std::nullopt, std::nullopt}},
        {6, 7, {true, false, false, false, std::nullopt, std::nullopt, std::nullopt}},  // a colour it cannot read
    };
    for (const Case& c : cases) {
        QTextCursor cursor(document.get());
        cursor.setPosition(c.start);
        cursor.setPosition(c.end, QTextCursor::KeepAnchor);
        // Colours read back as opaque 0xFF values, since the delta gives six digits.
        EXPECT_EQ(Formatting::selectionStyle(cursor), c.expected) << c.start << ".." << c.end;
    }
}

// With a bare caret, bold is what the next typed text gets, as in any editor.
TEST(RichTextFormatting, BoldAtACaretAppliesToWhatIsTypedNext) {
    const auto document = Codec::documentFromDeltaJson(kTwoLines, base());
    QTextCursor cursor(document.get());
    cursor.setPosition(3);
    // No text is selected, so the existing text stays unchanged; only the X inserted at this caret
    // comes out bold.
    Formatting::toggleBold(cursor);
    cursor.insertText(QStringLiteral("X"));
    EXPECT_EQ(parsed(Codec::deltaJsonFromDocument(*document)),
              Json::parse(R"([{"insert":"uno"},{"insert":"X","attributes":{"bold":true}},)"
                          R"({"insert":" dos tres\nsegunda linea\n"}])"));
}

}  // namespace
}  // namespace zentrova
