#pragma once

#include "features/viewer/domain/AnnotationElement.h"

#include <QtGlobal>

#include <optional>

#include <nlohmann/json.hpp>

class QTextCursor;

namespace zentrova {

// The style of an editor's selection as the toolbar shows it.
struct RichTextSelectionStyle {
    bool hasSelection = false;  // some text is selected, not only a caret
    bool bold = false;
    bool italic = false;
    bool highlighted = false;
    std::optional<ViewerTextPanelAlignment> alignment;
    std::optional<quint32> color;
    std::optional<quint32> highlightColor;
    bool operator==(const RichTextSelectionStyle&) const = default;
};

// The formatting commands of a panel document built by ViewerRichTextCodec, on a cursor's
// selection. Each changes the Delta attributes and what Qt draws together, as one undo step
// of the document. With a bare caret the character attributes go to the cursor's typing
// format (hand the cursor back to the view) and the alignment to the caret's line.
class ViewerRichTextFormatting {
public:
    // Attributes every selected character holds with the same value, and the alignment every
    // selected line holds; with a bare caret, those of the character it types with.
    static nlohmann::json selectionAttributes(const QTextCursor& cursor);
    static RichTextSelectionStyle selectionStyle(const QTextCursor& cursor);

    static void toggleBold(QTextCursor& cursor);
    static void toggleItalic(QTextCursor& cursor);
    static void clearHighlight(QTextCursor& cursor);
    static void applyAlignment(QTextCursor& cursor, ViewerTextPanelAlignment alignment);
    static void applyColor(QTextCursor& cursor, quint32 argb);
    static void applyHighlightColor(QTextCursor& cursor, quint32 argb);
};

}  // namespace zentrova
