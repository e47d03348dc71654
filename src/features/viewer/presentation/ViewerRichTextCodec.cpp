// Panel Delta documents to QTextDocument and back.
#include "features/viewer/presentation/ViewerRichTextCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>

#include <algorithm>
#include <cmath>

namespace zentrova {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Where a document keeps its base, on its root frame.
enum BaseProperty : int {
    // Consecutive keys after kBaseColor. baseOf(document) reads them back and takes the presence
    // of kBaseSize as the sign that a base was stored.
    kBaseColor = QTextFormat::UserProperty + 0x5A20,
    kBaseSize,
    kBaseWeight,
    kBaseItalic,
    kBaseFamily,
    kBaseAlignment,
};

Qt::Alignment qtAlignment(ViewerTextPanelAlignment alignment) {
    switch (alignment) {
    case ViewerTextPanelAlignment::left: return Qt::AlignLeft;
    case ViewerTextPanelAlignment::center: return Qt::AlignHCenter;
    case ViewerTextPanelAlignment::right: return Qt::AlignRight;
    case ViewerTextPanelAlignment::justify: return Qt::AlignJustify;
    }
    // A value outside the listed cases falls back to left alignment.
    return Qt::AlignLeft;
}

QFont fontOf(const RichTextStyle& style) {
    // An empty family keeps QFont's default family.
    QFont font = style.family.isEmpty() ? QFont() : QFont(style.family);
    // The pixel size is rounded and kept at least 1: 12.6 gives 13, and 0.3 gives 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.size))));
    // The weight is clamped into 1..1000 before the cast, so any int from the style gives a weight
    // in that range.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(style.weight, 1, 1000)));
    font.setItalic(style.italic);
    return font;
}

// A piece's own attributes as read from a file: the alignment belongs to lines, a null value
// means the attribute is not there, and only plain values are kept (every attribute the
// format knows has one; a deeply nested value would only cost copies).
Json inlineFromOperation(const Json* attributes) {
    Json inlineAttributes = Json::object();
    if (!attributes || !attributes->is_object()) return inlineAttributes;
    for (auto it = attributes->begin(); it != attributes->end(); ++it) {
        // Objects and arrays are dropped by is_primitive. An "align" on a text insert is skipped
        // here and read only by lineFromOperation.
        if (it.key() != "align" && it.value().is_primitive() && !it.value().is_null()) {
            inlineAttributes[it.key()] = it.value();
        }
    }
    return inlineAttributes;
}

Json lineFromOperation(const Json* attributes) {
    Json line = Json::object();
    // The line keeps only an alignment the helper recognises, written back under its enumName.
    // Anything else leaves the line empty, so it follows the base alignment.
    if (const auto alignment = ViewerCompositionHelper::_panelAlignmentFromDeltaAttributes(attributes)) {
        line["align"] = enumName(*alignment).toStdString();
    }
    return line;
}

// Characters a QTextDocument reads as block or object boundaries, which a Delta text insert
// cannot mean: the painter keeps them inside their line, and so does the document.
QString sanitized(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // Each character is replaced one for one, so the piece keeps its length and positions.
        // '\n' is not listed because the caller splits on it first.
        if (u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC) c = QLatin1Char(' ');
    }
    return text;
}

QTextBlockFormat blockFormatFor(const Json& line, const RichTextBase& base) {
    // A fresh format, so nothing from an earlier block's format carries into this one.
    QTextBlockFormat format;
    ViewerRichTextCodec::setLineAttributes(format, line, base);
    return format;
}

Json parsedAttributes(const QTextFormat& format, int property) {
    const QVariant value = format.property(property);
    if (!value.isValid()) return Json::object();
    // Parsed without exceptions: a malformed stored text is discarded and, like a missing
    // property, yields an empty object.
    Json parsed = Json::parse(value.toString().toStdString(), nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
}

OrderedJson ordered(const Json& attributes) {
    // nlohmann::json keeps its keys sorted, so the re-parsed ordered_json emits them in that
    // sorted order.
    return OrderedJson::parse(attributes.dump());
}

void storeBase(QTextDocument& document, const RichTextBase& base) {
    // frameFormat() returns a copy; it is changed and then set back.
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setProperty(kBaseColor, base.style.color);
    root.setProperty(kBaseSize, base.style.size);
    root.setProperty(kBaseWeight, base.style.weight);
    root.setProperty(kBaseItalic, base.style.italic);
    root.setProperty(kBaseFamily, base.style.family);
    root.setProperty(kBaseAlignment, static_cast<int>(base.alignment));
    document.rootFrame()->setFrameFormat(root);
    // The default font gives text without its own character format the base font too.
    document.setDefaultFont(fontOf(base.style));
}

}  // namespace

RichTextBase ViewerRichTextCodec::baseOf(const AnnotationElement& panel, double scale) {
    RichTextBase base;
    base.style.color = QColor::fromRgba(panel.color);
    // The size is kept at least 8 px: textSize 5 at scale 1.2 gives 6, which becomes 8.
    base.style.size = std::max(panel.textSize * scale, 8.0);
    base.style.weight = panel.isBold ? 700 : 500;
    base.style.italic = panel.isItalic;
    base.style.family = panel.fontFamily;
    base.alignment = panel.panelAlignment;
    return base;
}

QString ViewerRichTextCodec::normalizeDelta(const std::optional<QString>& delta, const QString& plainText) {
    // A non-blank delta is returned trimmed and is not otherwise checked.
    if (delta && !delta->trimmed().isEmpty()) return delta->trimmed();
    QString text = plainText;
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    OrderedJson list = OrderedJson::array();
    // Plain text "Hi \n" becomes [{"insert":"Hi\n"}], and empty text becomes [{"insert":"\n"}].
    // The newline ends the single line.
    list.push_back({{"insert", (text + QLatin1Char('\n')).toStdString()}});
    return QString::fromStdString(list.dump());
}

std::unique_ptr<QTextDocument> ViewerRichTextCodec::documentFromDeltaJson(const QString& json,
                                                                          const RichTextBase& base) {
    Json parsed = Json::parse(json.toStdString(), nullptr, false);
    // Invalid JSON or a non-list falls back to the one-newline delta, which builds a document with
    // one empty line.
    if (parsed.is_discarded() || !parsed.is_array()) {
        parsed = Json::parse(normalizeDelta(std::nullopt, QString()).toStdString());
    }
    std::vector<Json> operations;
    operations.reserve(parsed.size());
    // The elements are moved out of the local parse, not copied.
    for (auto& op : parsed) operations.push_back(std::move(op));
    return documentFromOperations(operations, base);
}

std::unique_ptr<QTextDocument> ViewerRichTextCodec::documentFromOperations(const std::vector<Json>& operations,
                                                                           const RichTextBase& base) {
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    // The zero margin and the wrap mode match what bindView sets on the view.
    document->setDocumentMargin(0);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    document->setDefaultTextOption(option);
    storeBase(*document, base);

    // Formats of a line and text with no attributes. The first block and every block started later
    // begin with these until a newline gives them their own.
    const QTextBlockFormat plainLine = blockFormatFor(Json::object(), base);
    const QTextCharFormat plainChars = charFormatFor(Json::object(), base);
    QTextCursor cursor(document.get());
    cursor.setBlockFormat(plainLine);
    cursor.setBlockCharFormat(plainChars);
    // A newline ends the current line; the next line starts only when something follows, as
    // in the painter, so the newline that ends the document makes no empty last line.
    bool lineEnded = false;
    const auto startLineIfEnded = [&] {
        if (lineEnded) cursor.insertBlock(plainLine, plainChars);
        lineEnded = false;
    };
    for (const Json& op : operations) {
        if (!op.is_object()) continue;
        const auto insert = op.find("insert");
        if (insert == op.end() || !insert->is_string()) continue;  // embeds and the like: not text
        QString text = QString::fromStdString(insert->get<std::string>());
        if (text.isEmpty()) continue;
        const auto found = op.find("attributes");
        const Json* attributes = found != op.end() && found->is_object() ? &*found : nullptr;
        // The piece's own attributes apply to its text. The line format is built for the whole
        // operation but applied only at its newlines, since a Delta puts line attributes on the
        // newline.
        const QTextCharFormat format = charFormatFor(inlineFromOperation(attributes), base);
        const QTextBlockFormat line = blockFormatFor(lineFromOperation(attributes), base);
        // After CRLF becomes LF, the boundaries between pieces are the newlines: "a\nb" gives
        // ["a","b"], and "\n" gives ["",""], which is no text and one line end.
        const QStringList pieces = text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (!pieces[i].isEmpty()) {
                startLineIfEnded();
                cursor.insertText(sanitized(pieces[i]), format);
            }
            // Example: {"insert":"Hi\n","attributes":{"align":"center"}} inserts "Hi", then sets
            // the centred format on that block and marks it ended. No empty block follows unless
            // more text comes.
            if (i + 1 < pieces.size()) {
                startLineIfEnded();
                // The format replaces the current block's whole format, so it is the newline that
                // ends a line that fixes its alignment.
                cursor.setBlockFormat(line);
                lineEnded = true;
            }
        }
    }
    document->setUndoRedoEnabled(true);
    return document;
}

QString ViewerRichTextCodec::deltaJsonFromDocument(const QTextDocument& document) {
    OrderedJson operations = OrderedJson::array();
    QString pendingText;
    Json pendingAttributes;
    // Emits the pending run as one insert; the attributes key is left out when they are empty.
    const auto flush = [&] {
        if (pendingText.isEmpty()) return;
        OrderedJson op = {{"insert", pendingText.toStdString()}};
        if (!pendingAttributes.empty()) op["attributes"] = ordered(pendingAttributes);
        operations.push_back(std::move(op));
        pendingText.clear();
    };
    const auto add = [&](QString text, Json attributes) {
        // Object placeholders are not text in the Delta. A piece left empty is ignored and never
        // splits a run.
        text.remove(QChar::ObjectReplacementCharacter);
        if (text.isEmpty()) return;
        // Runs merge only when their attributes are equal by value. Plain "Hi" and a plain newline
        // become {"insert":"Hi\n"}, while a centred newline after plain "Hi" starts a second
        // insert.
        if (!pendingText.isEmpty() && attributes != pendingAttributes) flush();
        if (pendingText.isEmpty()) pendingAttributes = std::move(attributes);
        pendingText += text;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid()) add(fragment.text(), inlineAttributesOf(fragment.charFormat()));
        }
        // Every block, the last included, ends with a newline carrying its line attributes, so the
        // output always ends in a newline.
        add(QStringLiteral("\n"), lineAttributesOf(block.blockFormat()));
    }
    flush();
    return QString::fromStdString(operations.dump());
}

QString ViewerRichTextCodec::plainTextFromDocument(const QTextDocument& document) {
    QString text = document.toRawText();
    // Blocks are joined by paragraph separators in the raw text; these become LF, and nothing is
    // added after the last block.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

void ViewerRichTextCodec::restyle(QTextDocument& document, const RichTextBase& base) {
    storeBase(document, base);
    // A document holds few different attribute sets, each over many pieces: the format of each
    // set is worked out once (the formats depend on nothing but the attributes and the base).
    QHash<QString, QTextCharFormat> charFormats;
    // Formats are cached by the stored JSON text of the attributes. All pieces without the
    // property share one entry.
    QHash<QString, QTextBlockFormat> lineFormats;
    const auto charFormatOver = [&](const QTextFormat& format) {
        const QString attributes = format.property(kInlineAttributesProperty).toString();
        auto it = charFormats.constFind(attributes);
        if (it == charFormats.constEnd()) {
            it = charFormats.insert(attributes, charFormatFor(inlineAttributesOf(format), base));
        }
        return *it;
    };
    const auto lineFormatOver = [&](const QTextFormat& format) {
        const QString attributes = format.property(kLineAttributesProperty).toString();
        auto it = lineFormats.constFind(attributes);
        if (it == lineFormats.constEnd()) {
            it = lineFormats.insert(attributes, blockFormatFor(lineAttributesOf(format), base));
        }
        return *it;
    };
    QTextCursor cursor(&document);
    // One edit block makes the whole restyle a single undo step.
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The formats to set are read first: setting one rearranges the block's fragments.
        std::vector<std::pair<std::pair<int, int>, QTextCharFormat>> pieces;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            pieces.push_back({{fragment.position(), fragment.length()}, charFormatOver(fragment.charFormat())});
        }
        cursor.setPosition(block.position());
        cursor.setBlockFormat(lineFormatOver(block.blockFormat()));
        // The block character format covers the block's own formatting, such as an empty line,
        // apart from its fragments.
        cursor.setBlockCharFormat(charFormatOver(block.charFormat()));
        for (const auto& [range, format] : pieces) {
            cursor.setPosition(range.first);
            // Sets the anchor at the start and selects to the end, so setCharFormat covers exactly
            // the fragment.
            cursor.setPosition(range.first + range.second, QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    cursor.endEditBlock();
}

RichTextBase ViewerRichTextCodec::baseOf(const QTextDocument& document) {
    const QTextFrameFormat root = document.rootFrame()->frameFormat();
    RichTextBase base;
    // A document that never got a base returns a default-constructed RichTextBase.
    if (!root.hasProperty(kBaseSize)) return base;
    base.style.color = root.colorProperty(kBaseColor);
    base.style.size = root.doubleProperty(kBaseSize);
    base.style.weight = root.intProperty(kBaseWeight);
    base.style.italic = root.boolProperty(kBaseItalic);
    base.style.family = root.stringProperty(kBaseFamily);
    base.alignment = static_cast<ViewerTextPanelAlignment>(
        std::clamp(root.intProperty(kBaseAlignment), 0, static_cast<int>(ViewerTextPanelAlignment::justify)));
    return base;
}

Json ViewerRichTextCodec::inlineAttributesOf(const QTextFormat& format) {
    return parsedAttributes(format, kInlineAttributesProperty);
}

Json ViewerRichTextCodec::lineAttributesOf(const QTextFormat& format) {
    return parsedAttributes(format, kLineAttributesProperty);
}

QTextCharFormat ViewerRichTextCodec::charFormatFor(const Json& inlineAttributes, const RichTextBase& base) {
    // The helper reads the attributes over the base style, so keys it cannot read leave the base
    // value.
    const RichTextStyle style = ViewerCompositionHelper::_styleFromRichTextAttributes(&inlineAttributes, base.style);
    QTextCharFormat format;
    format.setFont(fontOf(style));
    format.setForeground(style.color);
    // A background is set only when the style has one; otherwise the format keeps none.
    if (style.background) format.setBackground(*style.background);
    // The Delta attributes ride on the format, so inlineAttributesOf can recover them unchanged.
    setInlineAttributes(format, inlineAttributes);
    return format;
}

void ViewerRichTextCodec::setInlineAttributes(QTextCharFormat& format, const Json& attributes) {
    // A non-object or empty object removes the property, so plain text carries none and compares
    // equal to other plain text.
    if (attributes.is_object() && !attributes.empty()) {
        format.setProperty(kInlineAttributesProperty, QString::fromStdString(attributes.dump()));
    } else {
        format.clearProperty(kInlineAttributesProperty);
    }
}

void ViewerRichTextCodec::setLineAttributes(QTextBlockFormat& format, const Json& attributes,
                                            const RichTextBase& base) {
    // Non-object attributes count as none: the alignment then comes from the base.
    const Json* line = attributes.is_object() ? &attributes : nullptr;
    format.setAlignment(qtAlignment(ViewerCompositionHelper::_panelAlignmentFromDeltaAttributes(line).value_or(base.alignment)));
    // Every line is 1.35 times the text size high, its text about centred in it.
    format.setLineHeight(base.style.size * 1.35, QTextBlockFormat::FixedHeight);
    // Margins and indent are zeroed, so any that a passed-in format carried (applyAlignment passes
    // the block's own) are replaced.
    format.setTopMargin(0);
    format.setBottomMargin(0);
    format.setLeftMargin(0);
    format.setRightMargin(0);
    format.setTextIndent(0);
    if (line && !line->empty()) {
        // The line's Delta attributes are stored only when non-empty; lineAttributesOf reads them
        // back.
        format.setProperty(kLineAttributesProperty, QString::fromStdString(line->dump()));
    } else {
        format.clearProperty(kLineAttributesProperty);
    }
}

QString ViewerRichTextCodec::colorText(quint32 argb) {
    // The mask drops the alpha and the text is padded to six digits: 0x80FF0000 gives "#FF0000",
    // and 0xFF00000A gives "#00000A".
    return QLatin1Char('#') + QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<quint32> ViewerRichTextCodec::readColor(const Json& value) {
    const auto colour = ViewerCompositionHelper::_parseDeltaColor(value);
    if (!colour) return std::nullopt;
    // rgba() packs the parsed colour as a quint32 ARGB value.
    return colour->rgba();
}

void ViewerRichTextCodec::bindView(QTextEdit& view, QTextDocument& document) {
    view.setDocument(&document);
    view.setFrameShape(QFrame::NoFrame);
    view.setContentsMargins(0, 0, 0, 0);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setLineWrapMode(QTextEdit::WidgetWidth);
    view.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view.setAcceptRichText(false);  // pasted formatting would carry no Delta attributes
    // Nothing is filled behind the text. With the Base colour transparent, the view shows whatever
    // lies under it.
    view.viewport()->setAutoFillBackground(false);
    view.setAutoFillBackground(false);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    view.setPalette(palette);
    // The margin is set on the document itself, so it holds for a document not built by
    // documentFromOperations.
    document.setDocumentMargin(0);
}

}  // namespace zentrova
