#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace zentrova {

// The history window's line icons, drawn in a 24-unit box so they stay sharp at any zoom and
// need no image files.
enum class HistoryIcon { refresh, trash, brokenImage, history, error };

class HistoryIcons {
public:
    static void paint(QPainter& painter, HistoryIcon icon, const QRectF& box, const QColor& colour);
    static QIcon icon(HistoryIcon icon, const QColor& colour);
};

}  // namespace zentrova
