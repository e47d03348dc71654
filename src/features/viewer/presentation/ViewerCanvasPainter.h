#pragma once

#include "features/viewer/domain/FrameState.h"

#include <QSizeF>

#include <optional>

class QPainter;

namespace zentrova {

// Paints the editor's canvas: the frame on screen, the canvas outline and the selection
// with its handles. Made anew on every rebuild; it only reads the frame.
class ViewerCanvasPainter {
public:
    ViewerCanvasPainter(FramePtr frame, std::optional<QString> selectedElementId, double zoom,
                        std::optional<QString> hiddenElementId)
        : _frame(std::move(frame)),
          _selectedElementId(std::move(selectedElementId)),
          _zoom(zoom),
          _hiddenElementId(std::move(hiddenElementId)) {}

    void paint(QPainter& canvas, QSizeF size) const;
    // Frames are compared by identity, except that a new frame differing only in the text of
    // the hidden element (the panel being typed in) paints nothing new.
    bool shouldRepaint(const ViewerCanvasPainter& previous) const;

private:
    void _drawFrameOutline(QPainter& canvas, QSizeF canvasSize) const;
    void _drawSelection(QPainter& canvas, const CanvasElement& element) const;

    FramePtr _frame;
    std::optional<QString> _selectedElementId;
    double _zoom;
    std::optional<QString> _hiddenElementId;
};

}  // namespace zentrova
