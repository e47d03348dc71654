// Formatting commands on a panel document's selection.
#include "features/viewer/presentation/ViewerRichTextFormatting.h"

#include "features/viewer/presentation/ViewerRichTextCodec.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <vector>

namespace zentrova {
namespace {

using Json = nlohmann::json;
using Codec = ViewerRichTextCodec;

// The lines a selection touches: a selection that ends where a line starts leaves that line out.
std::vector<QTextBlock> selectedLines(const QTextCursor& cursor) {
    const QTextDocument* document = cursor.document();
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    // When the selection is non-empty, the last line is found from the character before its end.
    // In "Hello\nWorld" with a selection from 0 to 6, that is position 5, so only the first line
    // is taken. Without a selection it is the cursor's own line.
    const QTextBlock last = document->findBlock(end > start ? end - 1 : end);
    std::vector<QTextBlock> lines;
    for (QTextBlock block = document->findBlock(start); block.isValid(); block = block.next()) {
        lines.push_back(block);
        // Stops at the last line, so iteration never runs past the selection.
        if (block == last) break;
    }
    return lines;
}

// Calls `visit` with every piece of text inside the selection that has one format: its start,
// its length and its attributes.
void forEachSelectedPiece(const QTextCursor& cursor, const std::function<void(int, int, const Json&)>& visit) {
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    for (const QTextBlock& block : selectedLines(cursor)) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            // Fragments are clipped to the selection: a fragment at 3..10 inside a selection 5..8
            // visits (5, 3).
            if (from < to) visit(from, to - from, Codec::inlineAttributesOf(fragment.charFormat()));
        }
    }
}

void editInline(QTextCursor& cursor, const std::function<void(Json&)>& edit) {
    QTextDocument* document = cursor.document();
    if (!document) return;
    // Formats are rebuilt over the base stored on the document's root frame.
    const RichTextBase base = Codec::baseOf(*document);
    if (!cursor.hasSelection()) {
        Json attributes = Codec::inlineAttributesOf(cursor.charFormat());
        edit(attributes);
        // Without a selection this changes only the cursor's format, which text typed next takes.
        cursor.setCharFormat(Codec::charFormatFor(attributes, base));
        return;
    }
    // Read every piece before changing any: a change rearranges the fragments.
    std::vector<std::tuple<int, int, QTextCharFormat>> pieces;
    forEachSelectedPiece(cursor, [&](int from, int length, const Json& attributes) {
        Json changed = attributes;
        edit(changed);
        pieces.emplace_back(from, length, Codec::charFormatFor(changed, base));
    });
    // A separate cursor writes the changes, so the caller's selection stays as it was. The edit
    // block makes them one undo step.
    QTextCursor writer(document);
    writer.beginEditBlock();
    for (const auto& [from, length, format] : pieces) {
        writer.setPosition(from);
        writer.setPosition(from + length, QTextCursor::KeepAnchor);
        writer.setCharFormat(format);
    }
    writer.endEditBlock();
}

// A style flag holds only as the JSON value true, as the painter reads it: a file's
// "bold": false or "bold": "true" paints plain, so the toolbar shows it plain and a toggle
// makes it bold.
bool holdsFlag(const Json& attributes, const char* key) {
    const auto it = attributes.find(key);
    return it != attributes.end() && it->is_boolean() && it->get<bool>();
}

void toggle(QTextCursor& cursor, const char* key) {
    // The state is read from the attributes common to the whole selection. When only half of it is
    // bold, the toggle makes all of it bold; when all of it is bold, the key is removed from every
    // piece.
    const bool holds = holdsFlag(ViewerRichTextFormatting::selectionAttributes(cursor), key);
    editInline(cursor, [&](Json& attributes) {
        if (holds) {
            attributes.erase(key);
        } else {
            attributes[key] = true;
        }
    });
}

}  // namespace

Json ViewerRichTextFormatting::selectionAttributes(const QTextCursor& cursor) {
    if (!cursor.document()) return Json::object();
    Json common;
    if (cursor.hasSelection()) {
        bool first = true;
        forEachSelectedPiece(cursor, [&](int, int, const Json& attributes) {
            if (first) {
                common = attributes;
                first = false;
                return;
            }
            for (auto it = common.begin(); it != common.end();) {
                const auto other = attributes.find(it.key());
                // Keeps only keys present in both with equal values:
                // {"bold":true,"color":"#FF0000"} and {"bold":true} leave {"bold":true}.
                it = other != attributes.end() && *other == it.value() ? std::next(it) : common.erase(it);
            }
        });
        // When no fragment overlaps the selection, for example one holding only a line break, the
        // result is an empty object rather than null.
        if (first) common = Json::object();
    } else {
        common = Codec::inlineAttributesOf(cursor.charFormat());
    }
    std::optional<Json> alignment;
    bool sameAlignment = true;
    for (const QTextBlock& line : selectedLines(cursor)) {
        const Json attributes = Codec::lineAttributesOf(line.blockFormat());
        const auto align = attributes.find("align");
        // A line without an "align" counts as null, so it differs from any line that has one.
        const Json value = align != attributes.end() ? *align : Json();
        if (!alignment) alignment = value;
        sameAlignment = sameAlignment && *alignment == value;
    }
    // "align" is added only when every selected line has the same non-null value. Mixed lines, or
    // lines all lacking it, leave it out.
    if (sameAlignment && alignment && !alignment->is_null()) common["align"] = *alignment;
    return common;
}

RichTextSelectionStyle ViewerRichTextFormatting::selectionStyle(const QTextCursor& cursor) {
    const Json attributes = selectionAttributes(cursor);
    const auto colour = [&](const char* key) -> std::optional<quint32> {
        const auto it = attributes.find(key);
        return it != attributes.end() ? Codec::readColor(*it) : std::nullopt;
    };
    RichTextSelectionStyle style;
    // The flags are true only for the JSON value true, so a selection with mixed bold shows as not
    // bold.
    style.hasSelection = cursor.hasSelection();
    style.bold = holdsFlag(attributes, "bold");
    style.italic = holdsFlag(attributes, "italic");
    style.highlightColor = colour("background");
    // A background counts as a highlight only when it reads as a colour.
    style.highlighted = style.highlightColor.has_value();
    // The alignment comes from the combined attributes, so it is absent when the lines differ.
    style.alignment = ViewerCompositionHelper::_panelAlignmentFromDeltaAttributes(&attributes);
    style.color = colour("color");
    return style;
}

void ViewerRichTextFormatting::toggleBold(QTextCursor& cursor) { toggle(cursor, "bold"); }

void ViewerRichTextFormatting::toggleItalic(QTextCursor& cursor) { toggle(cursor, "italic"); }

void ViewerRichTextFormatting::clearHighlight(QTextCursor& cursor) {
    editInline(cursor, [](Json& attributes) { attributes.erase("background"); });
}

void ViewerRichTextFormatting::applyColor(QTextCursor& cursor, quint32 argb) {
    // colorText drops the alpha, so every colour written here is a six-digit opaque value.
    editInline(cursor, [&](Json& attributes) { attributes["color"] = Codec::colorText(argb).toStdString(); });
}

void ViewerRichTextFormatting::applyHighlightColor(QTextCursor& cursor, quint32 argb) {
    editInline(cursor, [&](Json& attributes) { attributes["background"] = Codec::colorText(argb).toStdString(); });
}

void ViewerRichTextFormatting::applyAlignment(QTextCursor& cursor, ViewerTextPanelAlignment alignment) {
    QTextDocument* document = cursor.document();
    if (!document) return;
    // Line formats are rebuilt over the stored base: setLineAttributes also resets the line height
    // and margins from it.
    const RichTextBase base = Codec::baseOf(*document);
    QTextCursor writer(document);
    writer.beginEditBlock();
    for (const QTextBlock& line : selectedLines(cursor)) {
        Json attributes = Codec::lineAttributesOf(line.blockFormat());
        // Only "align" is replaced; any other line attributes are kept.
        attributes["align"] = enumName(alignment).toStdString();
        // The line's current format is the starting point, so properties setLineAttributes does
        // not touch stay on the block.
        QTextBlockFormat format = line.blockFormat();
        Codec::setLineAttributes(format, attributes, base);
        writer.setPosition(line.position());
        writer.setBlockFormat(format);
    }
    writer.endEditBlock();
}

}  // namespace zentrova
