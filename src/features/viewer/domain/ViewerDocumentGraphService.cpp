/*
 * Builds the document index from a frame and answers geometric queries over it: hit tests, the
 * topmost image under a point, an image's nested descendants, the export rectangle, and where a
 * newly inserted image should go. build sorts elements by z, records each element's parent and
 * gives each known parent its child ids in ascending z. Point queries walk the index front to
 * back, so the first hit is the topmost, and measure display geometry through
 * ViewerCompositionHelper at zoom s. Insertion planning builds a fresh index on every call, then
 * picks a target image, a fitted size and a clamped position.
 */
#include "features/viewer/domain/ViewerDocumentGraphService.h"

#include "features/viewer/domain/ViewerCompositionHelper.h"

#include <algorithm>

namespace zentrova {
namespace {

// Images report their nesting parent and annotations report the image they are attached to, so
// both kinds share one parent link in the index.
std::optional<QString> parentOf(const CanvasElement& element) {
    if (const auto* image = std::get_if<ImageFrameComponent>(&element)) return image->parentId();
    return std::get<AnnotationElement>(element).attachedId();
}

bool overlaps(const QRectF& b, const QRectF& r) {
    return b.right() > r.left() && r.right() > b.left() && b.bottom() > r.top() && r.bottom() > b.top();
}

}  // namespace

// The left and top edges belong to the rect and the right and bottom edges do not, so a point on
// the shared edge of two adjacent frames hits only one of them; for x from 0 to 100, x 100 misses.
bool ViewerDocumentGraphService::containsHalfOpen(const QRectF& rect, QPointF p) {
    return p.x() >= rect.left() && p.x() < rect.right() && p.y() >= rect.top() && p.y() < rect.bottom();
}

ViewerDocument ViewerDocumentGraphService::build(const FramePtr& frame) {
    std::vector<CanvasElement> sorted = frame->elements();
    // The stable sort keeps frame order among elements of equal z, so ties always resolve the same
    // way.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CanvasElement& a, const CanvasElement& b) { return elementZ(a) < elementZ(b); });
    QHash<QString, ViewerDocumentNode> nodes;
    QStringList ordered;
    QStringList parentsInOrder;
    // pending gathers each parent's child ids in ascending z, and parentsInOrder records each
    // parent once, in order of first appearance, for the second pass.
    QHash<QString, QStringList> pending;
    for (const auto& element : sorted) {
        ViewerDocumentNode node;
        node.id = elementId(element);
        node.kind = std::holds_alternative<ImageFrameComponent>(element) ? ViewerDocumentNodeKind::imageFrame
                                                                          : ViewerDocumentNodeKind::annotation;
        node.element = element;
        node.parentId = parentOf(element);
        if (node.parentId) {
            if (!pending.contains(*node.parentId)) parentsInOrder << *node.parentId;
            pending[*node.parentId] << node.id;
        }
        ordered << node.id;
        nodes.insert(node.id, std::move(node));
    }
    // Children are attached after the loop because a parent may sort after its children by z and
    // have no node yet when a child is met. A parent id with no node is skipped, so its children
    // stay listed under no node.
    for (const QString& parent : parentsInOrder) {
        auto it = nodes.find(parent);
        if (it != nodes.end()) it->childIds = pending.value(parent);
    }
    return ViewerDocument(frame, std::move(nodes), std::move(ordered));
}

std::optional<CanvasElement> ViewerDocumentGraphService::hitTest(const ViewerDocument& document, QPointF point,
                                                                 double s) {
    const auto& elements = document.frame()->elements();
    // Elements are walked front to back, so the topmost element containing the point wins.
    for (const auto& element : document.orderedElements(true)) {
        if (const auto* image = std::get_if<ImageFrameComponent>(&element)) {
            if (containsHalfOpen(ViewerCompositionHelper::imageFrameRect(*image, &elements, s), point)) return element;
        } else if (const auto* annotation = std::get_if<AnnotationElement>(&element)) {
            const QRectF bounds = ViewerCompositionHelper::annotationBounds(*annotation, &elements, s);
            // Annotations get an 8-unit margin on each side, so small marks are easier to hit:
            // bounds spanning x 100..110 accept x from 92 up to, but not including, 118.
            if (containsHalfOpen(bounds.adjusted(-8, -8, 8, 8), point)) return element;
        }
    }
    return std::nullopt;
}

std::optional<ImageFrameComponent> ViewerDocumentGraphService::topImageAtPoint(const ViewerDocument& document,
                                                                               QPointF point, double s) {
    const auto& elements = document.frame()->elements();
    // Only images are considered, so an annotation lying above an image does not block it.
    for (const auto& image : document.orderedImages(true)) {
        if (containsHalfOpen(ViewerCompositionHelper::imageFrameRect(image, &elements, s), point)) return image;
    }
    return std::nullopt;
}

QSet<QString> ViewerDocumentGraphService::descendantImageIds(const ViewerDocument& document, const QString& id) {
    QSet<QString> found;
    // Depth first, children in order, on a stack of its own so that a deep nesting cannot
    // exhaust the call stack; ids already collected are not entered again, so a cycle of
    // nesting links cannot loop the walk.
    std::vector<QString> pending{id};
    while (!pending.empty()) {
        const QString current = pending.back();
        pending.pop_back();
        const auto* node = document.nodeById(current);
        if (!node) continue;
        // Children are pushed in reverse so the first child is popped first. Annotations and
        // unknown ids are skipped, and the start id is only in the result if a nesting cycle leads
        // back to it.
        for (auto it = node->childIds.rbegin(); it != node->childIds.rend(); ++it) {
            const auto* childNode = document.nodeById(*it);
            if (!childNode || childNode->kind != ViewerDocumentNodeKind::imageFrame || found.contains(*it)) continue;
            found.insert(*it);
            pending.push_back(*it);
        }
    }
    return found;
}

QRectF ViewerDocumentGraphService::resolveExportRect(const ViewerDocument& document,
                                                     const std::optional<QString>& focusImageId) {
    const FramePtr& frame = document.frame();
    const auto& elements = frame->elements();
    // With no elements, the export covers the whole canvas from the origin.
    if (elements.empty()) return QRectF(QPointF(0, 0), frame->canvasSize());

    const std::optional<ImageFrameComponent> focus =
        focusImageId && !focusImageId->isEmpty() ? document.imageById(*focusImageId) : std::nullopt;
    if (focus) {
        QRectF r = ViewerCompositionHelper::imageFrameRect(*focus, &elements, 1);
        QSet<QString> group = descendantImageIds(document, focus->id);
        group.insert(focus->id);
        // The rectangle grows over the focus image and every image nested below it, all measured
        // at zoom 1.
        for (const auto& image : document.orderedImages()) {
            if (group.contains(image.id)) r = r.united(ViewerCompositionHelper::imageFrameRect(image, &elements, 1));
        }
        for (const auto& element : elements) {
            const auto* annotation = std::get_if<AnnotationElement>(&element);
            if (!annotation) continue;
            const QRectF b = ViewerCompositionHelper::annotationBounds(*annotation, &elements, 1);
            const auto attached = annotation->attachedId();
            // An annotation joins the rectangle if it is attached to an image in the group, or if
            // its bounds overlap the rectangle as it has grown so far, visited in frame order.
            if ((attached && group.contains(*attached)) || overlaps(b, r)) r = r.united(b);
        }
        return r;
    }
    // Without a focus image, the export is the union of every element's display bounds at zoom 1.
    QRectF r = ViewerCompositionHelper::elementBounds(elements.front(), elements, 1);
    for (const auto& element : elements) r = r.united(ViewerCompositionHelper::elementBounds(element, elements, 1));
    return r;
}

std::optional<ImageFrameComponent> ViewerImageInsertionService::_resolveTargetImage(
    const ViewerDocument& document, std::optional<QPointF> dropPoint, const std::optional<QString>& selectedElementId,
    double s) {
    const auto& elements = document.frame()->elements();
    // With a drop point, the target is the topmost image whose content viewport, not its frame
    // rect, holds the point. A drop outside every viewport targets the workspace even when an
    // element is selected.
    if (dropPoint) {
        for (const auto& image : document.orderedImages(true)) {
            const QRectF viewport = ViewerCompositionHelper::imageContentViewportRect(image, &elements, s);
            if (ViewerDocumentGraphService::containsHalfOpen(viewport, *dropPoint)) return image;
        }
        return std::nullopt;
    }
    if (!selectedElementId || selectedElementId->isEmpty()) return std::nullopt;
    const auto selected = document.elementById(*selectedElementId);
    if (!selected) return std::nullopt;
    // A selected image is the target itself. A selected annotation leads to its attached image, or
    // to none when it is unattached or its id names no image.
    if (const auto* image = std::get_if<ImageFrameComponent>(&*selected)) return *image;
    const auto attached = std::get<AnnotationElement>(*selected).attachedId();
    return attached ? document.imageById(*attached) : std::nullopt;
}

int ViewerImageInsertionService::_imageSiblingCount(const ViewerDocument& document,
                                                    const std::optional<ImageFrameComponent>& target) {
    int count = 0;
    for (const auto& image : document.orderedImages()) {
        const auto parent = image.parentId();
        // Counts the siblings the new image will have: the target's children, or the top-level
        // images when there is no target.
        count += target ? (parent == target->id ? 1 : 0) : (parent ? 0 : 1);
    }
    return count;
}

ViewerImageInsertionPlan ViewerImageInsertionService::plan(std::optional<QPointF> dropPoint, const FramePtr& frame,
                                                           QSizeF imageSize,
                                                           const std::optional<QString>& selectedElementId,
                                                           double s) {
    const ViewerDocument document = ViewerDocumentGraphService::build(frame);
    const auto target = _resolveTargetImage(document, dropPoint, selectedElementId, s);
    // Bounds are in stored coordinates: the target's content viewport, or the whole canvas.
    const QRectF bounds = target ? target->contentViewportRect() : QRectF(QPointF(0, 0), frame->canvasSize());
    const QSizeF frameSize = ImageFrameComponentService::fitImageInsideFrame(
        imageSize, bounds.size(), target ? kFractionInsideImage : kFractionOnWorkspace);

    QPointF preferred;
    if (!dropPoint) {
        const int n = _imageSiblingCount(document, target);
        // Each existing sibling moves the default position 24 units right and down from an 18-unit
        // inset, so two siblings give (left + 66, top + 66).
        preferred = QPointF(bounds.left() + 18 + 24 * n, bounds.top() + 18 + 24 * n);
    } else {
        const double zoom = ViewerCompositionHelper::clampZoom(s);
        // The fitted size is scaled to display size and centred on the drop point. Inside a target
        // it is converted back to a stored top-left; a drop on the workspace uses the display
        // top-left directly.
        QRectF display(QPointF(0, 0), frameSize * zoom);
        display.moveCenter(*dropPoint);
        preferred = target ? ViewerCompositionHelper::logicalFrameRectFromDisplayRect(display, frame->elements(),
                                                                                      target->id, zoom)
                                 .topLeft()
                           : display.topLeft();
    }
    ViewerImageInsertionPlan plan;
    if (target) plan.parentImageId = target->id;
    plan.bounds = bounds;
    plan.frameSize = frameSize;
    // A display scale of 1 is used because bounds, position and size here are all stored values.
    plan.position = ImageFrameComponentService::clampPositionToFrame(bounds, preferred, frameSize, 1);
    return plan;
}

}  // namespace zentrova
