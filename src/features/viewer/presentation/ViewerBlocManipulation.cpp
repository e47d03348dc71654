/*
 * Handles the edits a user makes to canvas elements (moving, resizing, restyling, reordering,
 * deleting and retyping image frames and the marks attached to them) and emits each result as a
 * new frame. Every handler copies the current element list, changes the copy and then either emits
 * it directly or hands it to _commitFrame together with the frame it replaces. Image frames can
 * nest, so helpers in the anonymous namespace index the list by parent and walk the nesting tree
 * parents-first. _translateImageDependents and _constrainImageChildren carry nested frames and
 * workspace marks along with a moved frame. Display snapshots record where a subtree sits on
 * screen before a resize and put it back there afterwards.
 */
#include "features/viewer/presentation/ViewerBloc.h"

#include "features/viewer/domain/FrameGeometry.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/domain/ViewerDocumentGraphService.h"

#include <QHash>
#include <QSet>

#include <deque>

namespace zentrova {
namespace {

using Helper = ViewerCompositionHelper;
using Frames = ImageFrameComponentService;

// Linear search that returns the first entry with this id. It gives nullopt when the id is absent,
// and callers treat that as a stale event and return early.
std::optional<size_t> indexOf(const std::vector<CanvasElement>& list, const QString& id) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (elementId(list[i]) == id) return i;
    }
    return std::nullopt;
}

// The links the walks over the image tree follow: images by the id of the frame they are
// nested in, and workspace marks by the image they are attached to, as list indices.
struct NestingLinks {
    // Keyed by parent frame id. The values are the list indices of the image entries naming that
    // parent, in list order.
    QHash<QString, std::vector<size_t>> frames;
    // Only annotations in workspace space are indexed here. Marks stored in an image's own space
    // move with the image implicitly.
    QHash<QString, std::vector<size_t>> workspaceMarks;
};

// Built in one pass over the list. The indices stay valid only while no entry is added, removed or
// reordered.
NestingLinks nestingLinks(const std::vector<CanvasElement>& list) {
    NestingLinks links;
    for (size_t i = 0; i < list.size(); ++i) {
        if (const auto* a = std::get_if<AnnotationElement>(&list[i])) {
            const auto attached = a->attachedId();
            if (attached && a->coordinateSpace == AnnotationCoordinateSpace::workspace) {
                links.workspaceMarks[*attached].push_back(i);
            }
        } else if (const auto* image = std::get_if<ImageFrameComponent>(&list[i])) {
            const auto parent = image->parentId();
            // A frame naming itself as parent would otherwise be listed as its own child and be
            // walked forever.
            if (parent && *parent != image->id) links.frames[*parent].push_back(i);  // not a frame named as its own parent
        }
    }
    return links;
}

// Visits the images nested below `rootId`, parents before their children, each list entry
// once. A stored document may link frames in a cycle: a frame already reached, and the
// root itself, are not entered again, so the walk always ends. `visit` gets the index of a
// child and the id of the frame it hangs in, and may change the entry in place (but not
// its id or parent).
template <typename Visit>
void walkNestedImages(std::vector<CanvasElement>& list, const QString& rootId, Visit visit) {
    // The links are built once per walk. This is enough because `visit` may not change ids or
    // parents, so the tree cannot change during the walk.
    const NestingLinks links = nestingLinks(list);
    // `reached` holds the frame ids already queued, so each id's children are expanded once. This
    // is what ends a cycle.
    QSet<QString> reached{rootId};
    // `visited` marks list entries that were already handed to `visit`, so no entry is changed
    // twice.
    std::vector<bool> visited(list.size(), false);
    std::deque<QString> pending{rootId};
    while (!pending.empty()) {
        const QString parentId = pending.front();
        pending.pop_front();
        for (const size_t i : links.frames.value(parentId)) {
            const QString childId = std::get<ImageFrameComponent>(list[i]).id;
            // Example: with root A, where A's parent is B and B's parent is A, the walk visits B
            // and queues it. It then finds A under B and skips it here, and the queue empties.
            if (visited[i] || childId == rootId) continue;
            visited[i] = true;
            visit(i, parentId);
            if (!reached.contains(childId)) {
                reached.insert(childId);
                pending.push_back(childId);
            }
        }
    }
}

}  // namespace

// --- shared steps ---------------------------------------------------------------------

const ImageFrameComponent* ViewerBloc::_findImageById(const Elements& list, const QString& id) {
    // Thin wrapper so the bloc's shared steps look up frames through one place.
    return Helper::findImage(list, id);
}

double ViewerBloc::_displayScaleForImage(const ImageFrameComponent& image) const {
    // Nested frames move in their parent's stored units; top-level frames are shown s times.
    return image.parentId() ? 1.0 : state().canvasZoom;
}

// A nested frame stays inside its parent's content viewport. A top-level frame, or one whose
// parent id is not in the list, stays inside the whole canvas from the origin.
QRectF ViewerBloc::_movementBoundsForImage(const Elements& list, const ImageFrameComponent& image) const {
    if (const auto parentId = image.parentId()) {
        if (const ImageFrameComponent* parent = _findImageById(list, *parentId)) return parent->contentViewportRect();
    }
    return {QPointF(0, 0), state().frame->canvasSize()};
}

// A mark attached to a found image is bounded by that image's content viewport, measured at the
// current zoom. An unattached mark, or one whose image is missing, is bounded by the canvas.
QRectF ViewerBloc::_movementBoundsForAnnotation(const Elements& list, const AnnotationElement& a) const {
    if (const ImageFrameComponent* image = Helper::findAttachedImage(list, a)) {
        return Helper::imageContentViewportRect(*image, &list, state().canvasZoom);
    }
    return {QPointF(0, 0), state().frame->canvasSize()};
}

// Each axis is clamped on its own, so a point outside a corner lands on that corner.
QPointF ViewerBloc::_clampPointToBounds(QPointF point, const QRectF& bounds) {
    return {clampRange(point.x(), bounds.left(), bounds.right()), clampRange(point.y(), bounds.top(), bounds.bottom())};
}

// A zero delta returns the mark unchanged. Otherwise the anchor, the optional end point and every
// stored point all shift by the same amount.
AnnotationElement ViewerBloc::_translateAnnotation(const AnnotationElement& a, QPointF delta) {
    if (delta.isNull()) return a;
    AnnotationElement moved = a;
    moved.position += delta;
    if (moved.endPosition) *moved.endPosition += delta;
    for (QPointF& p : moved.points) p += delta;
    return moved;
}

// Replaces the first entry carrying the element's id. Nothing happens when the id is not in the
// list.
void ViewerBloc::_replaceElement(Elements& list, const CanvasElement& element) {
    if (const auto i = indexOf(list, elementId(element))) list[*i] = element;
}

void ViewerBloc::_translateImageDependents(Elements& list, QPointF delta, const QString& imageId) {
    if (delta.isNull()) return;
    // Marks stored in an image's own space are relative to it and need nothing; every frame
    // below the image, and every workspace mark on it or on one of them, moves once.
    const NestingLinks links = nestingLinks(list);
    const auto moveMarks = [&](const QString& id) {
        for (const size_t i : links.workspaceMarks.value(id)) {
            list[i] = _translateAnnotation(std::get<AnnotationElement>(list[i]), delta);
        }
    };
    // The moved image's own workspace marks move first. Recording its id in `marksMoved` keeps the
    // walk from moving them again.
    moveMarks(imageId);
    QSet<QString> marksMoved{imageId};
    walkNestedImages(list, imageId, [&](size_t i, const QString&) {
        const auto& child = std::get<ImageFrameComponent>(list[i]);
        const QString childId = child.id;
        list[i] = child.copyWith({.transform = child.transform.copyWith({.position = child.position + delta})});
        // Several entries can share an id. This check keeps their common marks from being moved
        // once per entry.
        if (!marksMoved.contains(childId)) {
            marksMoved.insert(childId);
            moveMarks(childId);
        }
    });
}

void ViewerBloc::_constrainImageChildren(Elements& list, const QString& imageId) {
    // An unknown root leaves the list untouched.
    if (!_findImageById(list, imageId)) return;
    // Parents are re-fitted before their children, so each child meets its parent's new viewport.
    walkNestedImages(list, imageId, [&](size_t i, const QString& parentId) {
        const ImageFrameComponent* parent = _findImageById(list, parentId);
        if (!parent) return;
        const auto& child = std::get<ImageFrameComponent>(list[i]);
        // A scale of 1 is used because children are measured in their parent's stored units,
        // matching _displayScaleForImage for nested frames.
        const ImageFrameComponent fitted = Frames::constrainToCanvas(child, parent->contentViewportRect(), 1);
        // How far the refit pushed the child. That shift is carried to the child's own descendants
        // and marks before the walk reaches them and refits them against the child's new viewport.
        const QPointF delta = fitted.position - child.position;
        const QString childId = child.id;
        list[i] = fitted;
        _translateImageDependents(list, delta, childId);
    });
}

// Turns a mark edited in display coordinates back into its stored form, keeping the attachment and
// coordinate space of `before`. Workspace rich text panels are rescaled, other workspace marks
// keep the given coordinates, and marks in an image's space are mapped into that image's frame or
// content space.
AnnotationElement ViewerBloc::_storeProjectedAnnotation(const Elements& list, const AnnotationElement& edited,
                                                        const AnnotationElement& before, double s) {
    using Space = AnnotationCoordinateSpace;
    if (before.type == AnnotationType::richTextPanel && before.coordinateSpace == Space::workspace) {
        // A workspace panel is shown s times its stored box about its top-left.
        const QRectF box = edited.endPosition
                               ? Helper::normalizedRect(edited.position, *edited.endPosition)
                               : QRectF(edited.position, QSizeF(Helper::kDefaultPanelWidth, Helper::kDefaultPanelHeight));
        const double zoom = Helper::clampZoom(s);
        AnnotationElement stored = edited;
        stored.attachedImageId = before.attachedImageId;
        stored.coordinateSpace = before.coordinateSpace;
        stored.position = box.topLeft();
        // Only the size is divided by the zoom, so the top-left stays where it was shown. Example:
        // at zoom 2, a displayed 200 by 100 box at (10, 10) is stored with its end at (110, 60).
        stored.endPosition = box.topLeft() + QPointF(box.width() / zoom, box.height() / zoom);
        return stored;
    }
    AnnotationElement stored = edited;
    stored.attachedImageId = before.attachedImageId;
    stored.coordinateSpace = before.coordinateSpace;
    const ImageFrameComponent* image = Helper::findAttachedImage(list, before);
    // With no attached image found, or for a workspace mark, the coordinates are stored as given.
    if (!image || before.coordinateSpace == Space::workspace) return stored;
    const bool frameSpace = before.coordinateSpace == Space::imageFrame;
    const auto toImage = [&](QPointF d) {
        return frameSpace ? Helper::canvasPointToImageFrame(*image, d, &list, s)
                          : Helper::canvasPointToImageContent(*image, d, &list, s);
    };
    stored.position = toImage(edited.position);
    if (edited.endPosition) stored.endPosition = toImage(*edited.endPosition);
    for (QPointF& p : stored.points) p = toImage(p);
    return stored;
}

// --- display snapshots ------------------------------------------------------------------

ViewerBloc::DisplaySnapshot ViewerBloc::_captureSubtreeDisplaySnapshot(const FramePtr& frame, const Elements& list,
                                                                      const QString& imageId, double s) {
    // The graph is built from a frame holding the working list. This way it sees edits already
    // made to `list` that are not yet in state.
    const FramePtr current = frame->copyWith(std::nullopt, list);
    QSet<QString> subtree =
        ViewerDocumentGraphService::descendantImageIds(ViewerDocumentGraphService::build(current), imageId);
    DisplaySnapshot snapshot;
    for (const auto& element : list) {
        if (const auto* image = std::get_if<ImageFrameComponent>(&element); image && subtree.contains(image->id)) {
            // Display rectangles of the descendants only. The resized frame's own rectangle is not
            // kept, because the resize is meant to change it.
            snapshot.frames.emplace(image->id, Helper::imageFrameRect(*image, &list, s));
        }
    }
    // The root is added only now, so marks attached to the resized image itself are captured as
    // well.
    subtree.insert(imageId);
    for (const auto& element : list) {
        const auto* a = std::get_if<AnnotationElement>(&element);
        if (!a) continue;
        if (const auto attached = a->attachedId(); attached && subtree.contains(*attached)) {
            // Each mark is kept in its projected display form, keyed by its id.
            snapshot.annotations.emplace(a->id, Helper::projectAnnotation(list, *a, s));
        }
    }
    return snapshot;
}

void ViewerBloc::_restoreSubtreeDisplaySnapshot(Elements& list, const QString& imageId,
                                                const DisplaySnapshot& snapshot, double s) {
    if (snapshot.empty()) return;
    // Frames are restored before marks, because a mark is stored back relative to its image's
    // restored position.
    _restoreImageDescendantDisplaySnapshot(list, imageId, snapshot, s);
    _restoreAttachedAnnotationDisplaySnapshot(list, snapshot, s);
}

void ViewerBloc::_restoreImageDescendantDisplaySnapshot(Elements& list, const QString& parentId,
                                                        const DisplaySnapshot& snapshot, double s) {
    // Parents first: a child's stored top-left is measured from its parent's restored viewport.
    walkNestedImages(list, parentId, [&](size_t i, const QString& holderId) {
        const auto& child = std::get<ImageFrameComponent>(list[i]);
        const auto it = snapshot.frames.find(child.id);
        if (it == snapshot.frames.end()) return;
        // Only the top-left is restored. The snapshot's display point is turned into a stored
        // position relative to the holder, which has already been restored because parents come
        // first.
        const QPointF topLeft = Helper::logicalFrameTopLeftFromDisplayTopLeft(it->second.topLeft(), list, holderId, s);
        list[i] = child.copyWith({.transform = child.transform.copyWith({.position = topLeft})});
    });
}

void ViewerBloc::_restoreAttachedAnnotationDisplaySnapshot(Elements& list, const DisplaySnapshot& snapshot,
                                                           double s) {
    for (size_t i = 0; i < list.size(); ++i) {
        const auto* a = std::get_if<AnnotationElement>(&list[i]);
        if (!a) continue;
        if (const auto it = snapshot.annotations.find(a->id); it != snapshot.annotations.end()) {
            // Entries earlier in the list are already restored when later marks are stored back
            // against `list`.
            list[i] = _storeProjectedAnnotation(list, it->second, *a, s);
        }
    }
}

// --- handlers -----------------------------------------------------------------------------

void ViewerBloc::_onElementSelected(const ViewerElementSelected& event) {
    const ViewerState& s = state();
    // A selection is taken only if an element with that id exists in the frame. A missing or
    // unknown id clears the selection instead.
    if (event.elementId) {
        for (const auto& element : s.frame->elements()) {
            if (elementId(element) == *event.elementId) {
                emitState(s.copyWith({.selectedElementId = event.elementId}));
                return;
            }
        }
    }
    emitState(s.copyWith({.clearSelectedElement = true}));
}

void ViewerBloc::_onElementMoved(const ViewerElementMoved& event) {
    const ViewerState& st = state();
    const double s = st.canvasZoom;
    Elements list = st.frame->elements();
    // An unknown id leaves the state untouched.
    const auto index = indexOf(list, event.elementId);
    if (!index) return;
    if (const auto* image = std::get_if<ImageFrameComponent>(&list[*index])) {
        // `position` is the wanted stored top-left; the frame stays inside its bounds.
        const ImageFrameComponent moved =
            Frames::move(*image, _movementBoundsForImage(list, *image), event.position, _displayScaleForImage(*image));
        const QPointF delta = moved.position - image->position;
        list[*index] = moved;
        // A zero delta, such as when the frame is already pinned against its bounds, skips the
        // dependents entirely.
        if (!delta.isNull()) {
            _translateImageDependents(list, delta, moved.id);
            // Dependents are first carried by the full delta, then any nested frame that no longer
            // fits the moved frame's viewport is refitted.
            _constrainImageChildren(list, moved.id);
        }
    } else {
        const auto& a = std::get<AnnotationElement>(list[*index]);
        // Only the anchor is held inside the bounds; the rest of the mark may reach beyond.
        const QPointF p = _clampPointToBounds(event.position, _movementBoundsForAnnotation(list, a));
        // The mark is shifted in display space by the distance from its shown anchor to the
        // clamped point. Example: anchor (50, 50) and end (80, 60) moved to (70, 50) put the end
        // at (100, 60).
        const AnnotationElement q = Helper::projectAnnotation(list, a, s);
        AnnotationElement edited = _translateAnnotation(q, p - q.position);
        edited.position = p;
        list[*index] = _storeProjectedAnnotation(list, edited, a, s);
    }
    // The new frame is emitted without touching the undo or redo stacks.
    emitState(st.copyWith({.frame = st.frame->copyWith(std::nullopt, std::move(list))}));
}

void ViewerBloc::_onElementResized(const ViewerElementResized& event) {
    const ViewerState& st = state();
    const double s = st.canvasZoom;
    Elements list = st.frame->elements();
    const auto index = indexOf(list, event.elementId);
    if (!index) return;
    // Each side is held between 8 and 8000.
    const double w = std::clamp(event.size.width(), 8.0, 8000.0);
    const double h = std::clamp(event.size.height(), 8.0, 8000.0);
    if (const auto* image = std::get_if<ImageFrameComponent>(&list[*index])) {
        // Resizing crops or uncovers the picture and leaves nested frames and attached marks
        // where they are on screen, so everything is measured on screen before the change.
        const QRectF contentBefore = Helper::imageDrawRect(*image, &list, s);
        const DisplaySnapshot snapshot = _captureSubtreeDisplaySnapshot(st.frame, list, image->id, s);
        ImageFrameComponent resized = Frames::resize(*image, _movementBoundsForImage(list, *image), event.position,
                                                     QSizeF(w, h), _displayScaleForImage(*image));
        list[*index] = resized;
        const QRectF viewport = Helper::imageContentViewportRect(resized, &list, s);
        // How far the picture's drawn top-left lies from the new viewport's top-left, in stored
        // units. Example: at zoom 2, content at x=100 and a new viewport at x=60 give an offset of
        // 20, so the picture stays where it was on screen.
        const QPointF offset = (contentBefore.topLeft() - viewport.topLeft()) / Helper::clampZoom(s);
        resized = Frames::moveContent(resized, offset);
        list[*index] = resized;
        // Restored only after the frame and its content are final, so nested frames are measured
        // against the new viewport.
        _restoreSubtreeDisplaySnapshot(list, resized.id, snapshot, s);
    } else {
        const auto& a = std::get<AnnotationElement>(list[*index]);
        const AnnotationElement q = Helper::projectAnnotation(list, a, s);
        const QRectF old = Helper::annotationBounds(q);
        const QRectF box(event.position, QSizeF(w, h));
        // A side of 1 pixel or less gives a factor of 1 rather than a huge ratio.
        const double kx = old.width() > 1 ? w / old.width() : 1;
        const double ky = old.height() > 1 ? h / old.height() : 1;
        AnnotationElement edited = q;
        switch (a.type) {
        case AnnotationType::text:
        case AnnotationType::commentBubble:
            edited.position = box.topLeft();
            // Text scales with the horizontal factor only. Example: size 20 in a box widened from
            // 100 to 150 becomes 30, held to 10 to 120.
            edited.textSize = std::clamp(a.textSize * kx, 10.0, 120.0);
            break;
        case AnnotationType::stepMarker:
            // A step marker is anchored at its centre, so the new box's centre becomes its
            // position.
            edited.position = box.center();
            edited.textSize = std::clamp(a.textSize * kx, 12.0, 96.0);
            break;
        default:
            // Freehand points are scaled on both axes from the old box's corner into the new box.
            // The first point becomes the anchor and no end point is kept.
            if (a.type == AnnotationType::pencil && !q.points.empty()) {
                for (QPointF& p : edited.points) {
                    p = QPointF(box.left() + (p.x() - old.left()) * kx, box.top() + (p.y() - old.top()) * ky);
                }
                edited.position = edited.points.front();
                edited.endPosition.reset();
                break;
            }
            // Other marks map their anchor and end point as fractions of the old box. Example: the
            // point (100, 25) in the old box (0, 0, 100, 50) maps to (210, 60) in the box (10, 10,
            // 200, 100). A degenerate side maps to the box's left or top edge.
            const auto remapPoint = [&](QPointF p) {
                const double fx = old.width() > 1 ? (p.x() - old.left()) / old.width() : 0;
                const double fy = old.height() > 1 ? (p.y() - old.top()) / old.height() : 0;
                return QPointF(box.left() + box.width() * fx, box.top() + box.height() * fy);
            };
            edited.position = remapPoint(q.position);
            if (q.endPosition) edited.endPosition = remapPoint(*q.endPosition);
            break;
        }
        list[*index] = _storeProjectedAnnotation(list, edited, a, s);
    }
    emitState(st.copyWith({.frame = st.frame->copyWith(std::nullopt, std::move(list))}));
}

void ViewerBloc::_onSelectedFrameStyleChanged(const ViewerSelectedFrameStyleChanged& event) {
    const ViewerState& st = state();
    // Acts only when the selection names an image frame. Each style field missing from the event
    // keeps its current value.
    if (!st.selectedElementId) return;
    Elements list = st.frame->elements();
    const auto index = indexOf(list, *st.selectedElementId);
    if (!index) return;
    const auto* image = std::get_if<ImageFrameComponent>(&list[*index]);
    if (!image) return;
    const ImageFrameStyle& style = image->style;
    // The padding is first held to 0 to 300, then clampPaddingToFrame fits it to the frame's size.
    const double wanted = std::clamp(event.padding.value_or(style.padding), 0.0, 300.0);
    const ImageFrameStyle restyled{
        .backgroundColor = event.backgroundColor.value_or(style.backgroundColor),
        .backgroundOpacity = std::clamp(event.backgroundOpacity.value_or(style.backgroundOpacity), 0.0, 1.0),
        .borderColor = event.borderColor.value_or(style.borderColor),
        .borderWidth = std::clamp(event.borderWidth.value_or(style.borderWidth), 0.0, 20.0),
        .padding = Frames::clampPaddingToFrame(image->transform.size, wanted)};
    const ImageFrameComponent changed = image->copyWith({.style = restyled});
    const QString id = changed.id;
    // The viewport may have changed: the content offset is held to it again.
    list[*index] = Frames::moveContent(changed, changed.transform.contentOffset);
    // The new viewport can squeeze nested frames, so they are refitted.
    _constrainImageChildren(list, id);
    const FramePtr previous = st.frame;
    if (_propertyGestureStartFrame || _interactionStartFrame) {  // a slider held down: its release records the steps as one
        emitState(st.copyWith({.frame = previous->copyWith(std::nullopt, std::move(list))}));
        return;
    }
    // Outside a held control, each restyle is committed as its own step and the frame stays
    // selected.
    _commitFrame(previous->copyWith(std::nullopt, std::move(list)), previous, {.selectedElementId = id});
}

// Images and marks are layered separately. The element swaps places with its neighbour in z order
// among its own kind only.
void ViewerBloc::_onElementZOrderChanged(const ViewerElementZOrderChanged& event) {
    const ViewerState& s = state();
    std::vector<CanvasElement> images, annotations;
    const CanvasElement* target = nullptr;
    for (const auto& element : s.frame->elements()) {
        (std::holds_alternative<ImageFrameComponent>(element) ? images : annotations).push_back(element);
        if (!target && elementId(element) == event.elementId) target = &element;
    }
    if (!target) return;
    auto& group = std::holds_alternative<ImageFrameComponent>(*target) ? images : annotations;
    const auto byZ = [](const CanvasElement& a, const CanvasElement& b) { return elementZ(a) < elementZ(b); };
    // A stable sort keeps list order among elements with equal z.
    std::stable_sort(group.begin(), group.end(), byZ);
    const auto it = std::find_if(group.begin(), group.end(),
                                 [&](const CanvasElement& e) { return elementId(e) == event.elementId; });
    // The target's id is present in its own group, so `it` is a real position there.
    const long i = it - group.begin();
    const long j = event.bringForward ? i + 1 : i - 1;
    if (j < 0 || j >= static_cast<long>(group.size())) return;  // already at the end of its kind
    std::swap(group[static_cast<size_t>(i)], group[static_cast<size_t>(j)]);
    // Renumber the group in its new order so that the swap survives normalisation.
    for (size_t k = 0; k < group.size(); ++k) group[k] = withZ(group[k], static_cast<int>(k));
    // The rebuilt list has every image before every mark.
    std::vector<CanvasElement> elements = images;
    elements.insert(elements.end(), annotations.begin(), annotations.end());
    const FramePtr previous = s.frame;
    _commitFrame(previous->copyWith(std::nullopt, normalizeZ(elements)), previous,
                 {.selectedElementId = event.elementId});
}

void ViewerBloc::_onElementDeleted(const ViewerElementDeleted& event) {
    const ViewerState& s = state();
    const auto& elements = s.frame->elements();
    QSet<QString> removedImages;
    for (const auto& element : elements) {
        // When an image is deleted, all frames nested below it are removed too. Deleting a mark
        // removes only entries with its id.
        if (elementId(element) == event.elementId && std::holds_alternative<ImageFrameComponent>(element)) {
            removedImages = ViewerDocumentGraphService::descendantImageIds(ViewerDocumentGraphService::build(s.frame),
                                                                           event.elementId);
            removedImages.insert(event.elementId);
            break;
        }
    }
    std::vector<CanvasElement> kept;
    for (const auto& element : elements) {
        // Every entry carrying the deleted id goes, whatever its kind.
        if (elementId(element) == event.elementId) continue;
        if (const auto* image = std::get_if<ImageFrameComponent>(&element); image && removedImages.contains(image->id)) {
            continue;
        }
        if (const auto* a = std::get_if<AnnotationElement>(&element)) {
            // Marks attached to a removed image go with it, whatever their space.
            if (const auto attached = a->attachedId(); attached && removedImages.contains(*attached)) continue;
        }
        kept.push_back(element);
    }
    const FramePtr previous = s.frame;
    _commitFrame(previous->copyWith(std::nullopt, normalizeZ(kept)), previous,
                 {.clearSelectedElement = s.selectedElementId == event.elementId});
}

// The first entry with the selected id decides. If it is an image frame, the result is nullopt.
std::optional<size_t> ViewerBloc::_selectedAnnotationIndex() const {
    const ViewerState& s = state();
    if (!s.selectedElementId) return std::nullopt;
    const auto& elements = s.frame->elements();
    for (size_t i = 0; i < elements.size(); ++i) {
        if (elementId(elements[i]) == *s.selectedElementId) {
            return std::holds_alternative<AnnotationElement>(elements[i]) ? std::optional<size_t>(i) : std::nullopt;
        }
    }
    return std::nullopt;
}

void ViewerBloc::_onSelectedElementTextUpdated(const ViewerSelectedElementTextUpdated& event) {
    const auto index = _selectedAnnotationIndex();
    if (!index) return;
    // Windows line breaks become single newlines before the text is stored.
    const QString text = QString(event.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Blank or whitespace-only text is rejected and the mark keeps its old text.
    if (text.trimmed().isEmpty()) return;
    const ViewerState& s = state();
    const auto& a = std::get<AnnotationElement>(s.frame->elements()[*index]);
    if (a.type != AnnotationType::text && a.type != AnnotationType::commentBubble &&
        a.type != AnnotationType::stepMarker) {
        return;
    }
    std::vector<CanvasElement> elements = s.frame->elements();
    elements[*index] = a.copyWith({.text = text});
    const FramePtr previous = s.frame;
    // Each plain text update is committed as a step of its own.
    _commitFrame(previous->copyWith(std::nullopt, std::move(elements)), previous, {.selectedElementId = a.id});
}

void ViewerBloc::_onSelectedElementRichTextUpdated(const ViewerSelectedElementRichTextUpdated& event) {
    const auto index = _selectedAnnotationIndex();
    if (!index) return;
    const ViewerState& s = state();
    const auto& a = std::get<AnnotationElement>(s.frame->elements()[*index]);
    if (a.type != AnnotationType::richTextPanel) return;
    QString text = QString(event.plainText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    std::vector<CanvasElement> elements = s.frame->elements();
    AnnotationElement edited = a.copyWith({.richTextDelta = event.deltaJson, .text = text});
    // A flush of what the panel already holds changes nothing: no draft, nothing unsaved.
    if (edited == a) return;
    elements[*index] = std::move(edited);
    FramePtr next = s.frame->copyWith(std::nullopt, std::move(elements));
    // The rest of a run of typing joins the step its first keystroke opened, unless anything
    // else changed the document since the run's last keystroke.
    // A slider held or a mark dragged meanwhile records its own step at its end; typing does not
    // join it.
    const bool continuesRun = !event.startsUndoStep && _richTextRunFrame.lock() == s.frame &&
                              !_propertyGestureStartFrame && !_interactionStartFrame;
    if (!continuesRun) {
        _commitFrame(std::move(next), s.frame, {.selectedElementId = s.selectedElementId});
    } else {
        // A continuing keystroke replaces the frame without pushing an undo entry, but it still
        // schedules a draft write.
        emitState(s.copyWith({.frame = std::move(next), .clearRecoveredSession = true}));
        _scheduleAutoSave();
    }
    // Recorded after either path, so the next keystroke can tell whether the run is still
    // unbroken.
    _richTextRunFrame = state().frame;
}

}  // namespace zentrova
