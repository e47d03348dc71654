#pragma once

#include "features/viewer/domain/ViewerCompositionHelper.h"

#include <QString>
#include <QTextCharFormat>
#include <QTextFormat>

#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

class QTextDocument;
class QTextEdit;

namespace zentrova {

// What a panel gives every piece of its text that says nothing else: the text style at the
// panel's scale and the alignment of lines whose newline carries none.
struct RichTextBase {
    RichTextStyle style;
    ViewerTextPanelAlignment alignment = ViewerTextPanelAlignment::left;
    bool operator==(const RichTextBase&) const = default;
};

// Converts a panel's Delta document (inserts of text with bold, italic, color, background and
// font, and align on the newline that ends a line) to a QTextDocument and back. The painter
// lays the panel out through this document and the inline editor edits it, so both show the
// same lines.
//
// The Delta attributes themselves travel in the document as text properties (a piece's own
// attributes on its characters, a line's on its block); the fonts, colours and alignment Qt
// draws are derived from them and the base, so an attribute the painter ignores or cannot
// read (an unknown key, "bold" as a text, a colour of four digits) survives a round trip
// without changing the look.
class ViewerRichTextCodec {
public:
    using Json = nlohmann::json;

    static constexpr int kInlineAttributesProperty = QTextFormat::UserProperty + 0x5A10;
    static constexpr int kLineAttributesProperty = QTextFormat::UserProperty + 0x5A11;

    // The base style of a panel painted or edited at scale s (display width over stored width).
    static RichTextBase baseOf(const AnnotationElement& panel, double scale);

    // The Delta JSON text a panel is edited from: its own when not blank, else one line of its
    // plain text (trailing white space removed).
    static QString normalizeDelta(const std::optional<QString>& delta, const QString& plainText);

    // A document from Delta JSON; text that is not a JSON list gives an empty document.
    static std::unique_ptr<QTextDocument> documentFromDeltaJson(const QString& json, const RichTextBase& base);
    // A document from already decoded operations: elements that are not maps, inserts that are
    // not texts and empty texts are skipped.
    static std::unique_ptr<QTextDocument> documentFromOperations(const std::vector<Json>& operations,
                                                                 const RichTextBase& base);

    // The document as Delta JSON: adjacent inserts with the same attributes joined, every line
    // ended by a newline that carries the line's alignment when it has one of its own.
    static QString deltaJsonFromDocument(const QTextDocument& document);
    // Its plain text, lines joined by LF, without the newline that ends the last one.
    static QString plainTextFromDocument(const QTextDocument& document);

    // Gives the document a new base (another scale, colour or panel alignment); the Delta it
    // encodes does not change.
    static void restyle(QTextDocument& document, const RichTextBase& base);
    static RichTextBase baseOf(const QTextDocument& document);

    // The attributes a character format or a block carries, and the character format Qt draws
    // for them over a base.
    static Json inlineAttributesOf(const QTextFormat& format);
    static Json lineAttributesOf(const QTextFormat& format);
    static QTextCharFormat charFormatFor(const Json& inlineAttributes, const RichTextBase& base);
    static void setInlineAttributes(QTextCharFormat& format, const Json& attributes);
    static void setLineAttributes(QTextBlockFormat& format, const Json& attributes, const RichTextBase& base);

    // A colour as the editor stores it: "#" and RRGGBB in upper case, the alpha dropped.
    static QString colorText(quint32 argb);
    // A colour read from an attribute value: a text of 6 (opaque) or 8 hexadecimal digits.
    static std::optional<quint32> readColor(const Json& value);

    // Binds a text view to a panel document so that it lays the text out as the painter does:
    // no frame, no inner margin, no scroll bars, wrapping as the painter wraps.
    static void bindView(QTextEdit& view, QTextDocument& document);
};

}  // namespace zentrova
