/*
 * Turns the index's stored id order and id-to-node hash into element copies and typed lookups.
 * orderedElements walks the ids back to front and skips any id that has no node, and orderedImages
 * filters that list down to image frames. Every by-id lookup goes through nodeById, which returns
 * null for an unknown id.
 */
#include "features/viewer/domain/ViewerDocument.h"

namespace zentrova {

std::vector<CanvasElement> ViewerDocument::orderedElements(bool frontToBack) const {
    std::vector<CanvasElement> elements;
    elements.reserve(static_cast<size_t>(_orderedIds.size()));
    for (const QString& id : _orderedIds) {
        if (const auto* node = nodeById(id)) elements.push_back(node->element);
    }
    // The list is reversed after it is collected, which yields front-to-back order, so a caller
    // looking for the topmost element can take the first match.
    if (frontToBack) std::reverse(elements.begin(), elements.end());
    return elements;
}

std::vector<ImageFrameComponent> ViewerDocument::orderedImages(bool frontToBack) const {
    std::vector<ImageFrameComponent> images;
    for (const auto& element : orderedElements(frontToBack)) {
        if (const auto* image = std::get_if<ImageFrameComponent>(&element)) images.push_back(*image);
    }
    return images;
}

const ViewerDocumentNode* ViewerDocument::nodeById(const QString& id) const {
    auto it = _nodesById.constFind(id);
    return it == _nodesById.constEnd() ? nullptr : &*it;
}

std::optional<CanvasElement> ViewerDocument::elementById(const QString& id) const {
    const auto* node = nodeById(id);
    return node ? std::optional<CanvasElement>(node->element) : std::nullopt;
}

std::optional<ImageFrameComponent> ViewerDocument::imageById(const QString& id) const {
    const auto* node = nodeById(id);
    if (!node) return std::nullopt;
    // An id that names an annotation gives nullopt, the same as an unknown id.
    const auto* image = std::get_if<ImageFrameComponent>(&node->element);
    return image ? std::optional<ImageFrameComponent>(*image) : std::nullopt;
}

}  // namespace zentrova
