#pragma once

#include "features/viewer/domain/AnnotationElement.h"
#include "features/viewer/domain/ImageFrameComponent.h"

#include <QSizeF>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace zentrova {

// Everything on the canvas: an image frame or an annotation.
using CanvasElement = std::variant<ImageFrameComponent, AnnotationElement>;

const QString& elementId(const CanvasElement& element);
int elementZ(const CanvasElement& element);
QPointF elementPosition(const CanvasElement& element);
CanvasElement withZ(const CanvasElement& element, int z);

class FrameState;
// Frames are compared by identity: every change makes a new frame, and an unchanged
// pointer means that nothing changed.
using FramePtr = std::shared_ptr<const FrameState>;

// The whole document: canvas size, elements (images first, then annotations, each in
// ascending z once normalised) and the background painted under an export.
class FrameState {
public:
    static FramePtr create(QSizeF canvasSize, std::vector<CanvasElement> elements, std::uint32_t backgroundColor);

    const QSizeF& canvasSize() const { return _canvasSize; }
    const std::vector<CanvasElement>& elements() const { return _elements; }
    std::uint32_t backgroundColor() const { return _backgroundColor; }

    // The background colour is fixed when a frame is built.
    FramePtr copyWith(std::optional<QSizeF> canvasSize, std::optional<std::vector<CanvasElement>> elements) const;

private:
    FrameState(QSizeF canvasSize, std::vector<CanvasElement> elements, std::uint32_t backgroundColor)
        : _canvasSize(canvasSize), _elements(std::move(elements)), _backgroundColor(backgroundColor) {}

    QSizeF _canvasSize;
    std::vector<CanvasElement> _elements;
    std::uint32_t _backgroundColor;
};

// Images first, then annotations, each kind in ascending z (ties keep their order), and
// z made equal to the list position.
std::vector<CanvasElement> normalizeZ(const std::vector<CanvasElement>& elements);

// 0 for no elements, else the largest z plus one.
int nextZ(const std::vector<CanvasElement>& elements);

// Style values for a newly created image frame.
struct ViewerImageFrameDefaults {
    std::uint32_t backgroundColor = 0xFFFFFFFF;
    double backgroundOpacity = 1.0;
    std::uint32_t borderColor = 0x33000000;
    double borderWidth = 1.0;
    double padding = 0.0;
    bool operator==(const ViewerImageFrameDefaults&) const = default;
    ImageFrameStyle toStyle() const { return {backgroundColor, backgroundOpacity, borderColor, borderWidth, padding}; }
};

}  // namespace zentrova
