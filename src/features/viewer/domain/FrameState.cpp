/*
 * Implements the accessors shared by both kinds of canvas element, the construction of immutable
 * frames, and the z-order helpers. Every accessor visits the variant and reads the field of the
 * same name that both alternatives declare. A change to a frame never edits it: copyWith builds a
 * new frame through create. normalizeZ rewrites z so that images come before annotations and z
 * equals list position.
 */
#include "features/viewer/domain/FrameState.h"

#include <algorithm>

namespace zentrova {

const QString& elementId(const CanvasElement& element) {
    return std::visit([](const auto& e) -> const QString& { return e.id; }, element);
}

int elementZ(const CanvasElement& element) {
    return std::visit([](const auto& e) { return e.zIndex; }, element);
}

QPointF elementPosition(const CanvasElement& element) {
    return std::visit([](const auto& e) { return e.position; }, element);
}

// Returns a changed copy of whichever alternative it holds; the input element is untouched.
CanvasElement withZ(const CanvasElement& element, int z) {
    return std::visit(
        [z](const auto& e) -> CanvasElement {
            auto copy = e;
            copy.zIndex = z;
            return copy;
        },
        element);
}

FramePtr FrameState::create(QSizeF canvasSize, std::vector<CanvasElement> elements, std::uint32_t backgroundColor) {
    // The constructor is private, which std::make_shared cannot reach, so the frame is built with
    // new and handed to the shared pointer.
    return FramePtr(new FrameState(canvasSize, std::move(elements), backgroundColor));
}

FramePtr FrameState::copyWith(std::optional<QSizeF> canvasSize,
                              std::optional<std::vector<CanvasElement>> elements) const {
    // Given elements are moved out of the optional; the background always comes from this frame.
    return create(canvasSize.value_or(_canvasSize), elements ? std::move(*elements) : _elements, _backgroundColor);
}

// Example: image z5, annotation z2, image z1 gives images [z1, z5] then [annotation], renumbered
// 0, 1 and 2.
std::vector<CanvasElement> normalizeZ(const std::vector<CanvasElement>& elements) {
    std::vector<CanvasElement> images, annotations;
    for (const auto& e : elements) {
        (std::holds_alternative<ImageFrameComponent>(e) ? images : annotations).push_back(e);
    }
    const auto byZ = [](const CanvasElement& a, const CanvasElement& b) { return elementZ(a) < elementZ(b); };
    std::stable_sort(images.begin(), images.end(), byZ);
    std::stable_sort(annotations.begin(), annotations.end(), byZ);
    std::vector<CanvasElement> result;
    result.reserve(elements.size());
    for (auto* group : {&images, &annotations}) {
        for (const auto& e : *group) result.push_back(withZ(e, static_cast<int>(result.size())));
    }
    return result;
}

int nextZ(const std::vector<CanvasElement>& elements) {
    if (elements.empty()) return 0;
    // Starting from the first element rather than from 0 keeps all-negative z working: -3 and -1
    // give 0.
    int highest = elementZ(elements.front());
    for (const auto& e : elements) highest = std::max(highest, elementZ(e));
    return highest + 1;
}

}  // namespace zentrova
