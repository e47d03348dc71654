#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace zentrova {

// The editor's line icons, drawn in a 24-unit box so they stay sharp at any size and
// need no image files.
enum class ViewerIcon {
    pointer, arrow, rectangle, circle, text, panelLines, bubble, numbered, highlighter, pencil, broom, blurDots,
    undo, redo, photoPlus, copy, share, disk, chevronDown, chevronLeft, chevronRight, minus, plus, folder, close,
    add, ellipsis, sync, restorePage, checkCircle, notePencil,
    palette, textColor, square, restart, layout, paintBucket, bold, italic, shadow, alignLeft, alignCenter,
    alignRight, alignJustify, sendBackward, bringForward
};

class ViewerIcons {
public:
    static void paint(QPainter& painter, ViewerIcon icon, const QRectF& box, const QColor& colour);
    static QIcon icon(ViewerIcon icon, const QColor& colour, int size = 18);
};

}  // namespace zentrova
