/*
 * Exercises ViewerDocumentGraphService and ViewerImageInsertionService on small frames made by
 * three helpers. image and arrow build elements from a rect or two points, a z-index and an
 * optional parent. frameOf wraps the elements in a FrameState on a 1500 by 900 canvas unless
 * another size is given. Graph::build turns a frame into a document, which the static queries (hit
 * tests, descendants, export rects) then read. The insertion planner instead takes the frame
 * directly.
 */
#include "features/viewer/domain/ViewerDocumentGraphService.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using Graph = ViewerDocumentGraphService;

// position and transform share the rect's top-left so the frame sits where the rect says, and
// contentSize equals the rect size so frame and content match.
ImageFrameComponent image(const char* id, QRectF rect, int z, std::optional<QString> parent = std::nullopt,
                          double padding = 0) {
    ImageFrameComponent i;
    i.id = id;
    i.position = rect.topLeft();
    i.transform = {rect.topLeft(), rect.size(), {}};
    i.contentSize = rect.size();
    i.zIndex = z;
    i.parentImageId = parent;
    i.style.padding = padding;
    return i;
}

// The attached id is stored exactly as given, so tests can pass padded or unknown ids and see how
// the graph resolves them.
AnnotationElement arrow(const char* id, QPointF from, QPointF to, int z, std::optional<QString> attached = {}) {
    AnnotationElement a;
    a.id = id;
    a.type = AnnotationType::arrow;
    a.position = from;
    a.endPosition = to;
    a.strokeWidth = 2;  // bounds grow by 6
    a.zIndex = z;
    a.attachedImageId = attached;
    return a;
}

FramePtr frameOf(std::vector<CanvasElement> elements, QSizeF canvas = {1500, 900}) {
    return FrameState::create(canvas, std::move(elements), 0xFFFFFFFF);
}

// Nodes come out in z order (base 0, inner 1, orphan 2, note 3) whatever the input order. The
// padded attachment " base " still resolves to the node base, so the stored parent id is trimmed.
TEST(DocumentGraph, NodesChildrenAndOrphans) {
    const auto doc = Graph::build(frameOf({arrow("note", {0, 0}, {5, 5}, 3, QStringLiteral(" base ")),
                                           image("base", {0, 0, 100, 100}, 0), image("inner", {10, 10, 50, 50}, 1, "base"),
                                           arrow("orphan", {0, 0}, {5, 5}, 2, QStringLiteral("gone"))}));
    EXPECT_EQ(doc.orderedIds(), (QStringList{"base", "inner", "orphan", "note"}));
    EXPECT_EQ(doc.nodeById("base")->childIds, (QStringList{"inner", "note"}));
    EXPECT_EQ(doc.nodeById("note")->parentId, QStringLiteral("base"));
    EXPECT_EQ(doc.nodeById("orphan")->parentId, QStringLiteral("gone"));  // listed, without a parent node
    EXPECT_FALSE(doc.nodeById("gone"));
    // With true the list starts at the highest z-index, so inner (z 1) comes before base (z 0).
    EXPECT_EQ(doc.orderedImages(true).front().id, "inner");
    EXPECT_FALSE(doc.imageById("note"));
}

TEST(DocumentGraph, HitTestingIsHalfOpenFrontFirstWithAMarginForMarks) {
    const auto doc = Graph::build(frameOf({image("base", {100, 100, 200, 100}, 0),
                                           image("inner", {120, 120, 40, 40}, 1, "base"),
                                           arrow("a", {400, 100}, {450, 100}, 2)}));
    const auto idAt = [&](QPointF p) {
        const auto hit = Graph::hitTest(doc, p, 1);
        return hit ? elementId(*hit) : QString("none");
    };
    // base covers x from 100 up to but not including 300, and y from 100 up to but not including
    // 200.
    EXPECT_EQ(idAt({100, 100}), "base");   // left and top edges hit
    EXPECT_EQ(idAt({300, 150}), "none");   // the right edge misses
    EXPECT_EQ(idAt({150, 200}), "none");   // the bottom edge misses
    EXPECT_EQ(idAt({130, 130}), "inner");  // nested before its parent
    // The arrow's bounds end at x = 456: 5 beyond still hits, 9 beyond does not.
    EXPECT_EQ(idAt({461, 100}), "a");
    EXPECT_EQ(idAt({465, 100}), "none");
    EXPECT_EQ(Graph::topImageAtPoint(doc, {130, 130}, 1)->id, "inner");
    // (420,100) lies on the arrow, yet this query skips marks and finds no image there.
    EXPECT_FALSE(Graph::topImageAtPoint(doc, {420, 100}, 1));
}

TEST(DocumentGraph, DescendantsAreNestedImagesOnlyAndCyclesEnd) {
    const auto doc = Graph::build(frameOf({image("a", {0, 0, 300, 300}, 0), image("b", {10, 10, 100, 100}, 1, "a"),
                                           image("c", {20, 20, 20, 20}, 2, "b"), arrow("x", {0, 0}, {1, 1}, 3, "b")}));
    // Only images count: the arrow x attached to b is left out, and c is reached through b.
    EXPECT_EQ(Graph::descendantImageIds(doc, "a"), (QSet<QString>{"b", "c"}));
    EXPECT_TRUE(Graph::descendantImageIds(doc, "nothing").isEmpty());
    // p and q each name the other as parent, so the walk from p comes back to p. It stops at the
    // repeat and reports p among its own descendants.
    const auto cycle = Graph::build(frameOf({image("p", {0, 0, 10, 10}, 0, "q"), image("q", {0, 0, 10, 10}, 1, "p")}));
    EXPECT_EQ(Graph::descendantImageIds(cycle, "p"), (QSet<QString>{"q", "p"}));
}

TEST(ExportRect, WholeCanvasOneMarkOrAFocusImageWithItsMarks) {
    // An empty frame exports the whole 1500 by 900 canvas.
    EXPECT_EQ(Graph::resolveExportRect(Graph::build(frameOf({})), std::nullopt), QRectF(0, 0, 1500, 900));
    const auto single = Graph::build(frameOf({arrow("a", {10, 10}, {50, 30}, 0)}));
    // The arrow's box (10,10)-(50,30) grows by 6 on each side to (4,4)-(56,36), a width of 52 and
    // a height of 32.
    EXPECT_EQ(Graph::resolveExportRect(single, std::nullopt), QRectF(4, 4, 52, 32));

    const auto doc = Graph::build(frameOf({image("focus", {100, 100, 200, 100}, 0),
                                           image("beside", {250, 150, 200, 100}, 1),
                                           arrow("onto", {50, 50}, {150, 150}, 2),
                                           arrow("far", {900, 900}, {950, 950}, 3)}));
    // After growth, onto spans (44,44)-(156,156) and overlaps focus at (100,100)-(300,200), so
    // their union is (44,44)-(300,200). far, at (900,900), does not touch focus and is left out.
    const QRectF r = Graph::resolveExportRect(doc, QStringLiteral("focus"));
    EXPECT_EQ(r, QRectF(QPointF(44, 44), QPointF(300, 200)));  // the arrow onto it counts, the image beside does not
    // An unknown focus id gives the same rect as no focus at all.
    EXPECT_EQ(Graph::resolveExportRect(doc, QStringLiteral("missing")),
              Graph::resolveExportRect(doc, std::nullopt));
}

TEST(ImageInsertion, CascadesFitsAndFollowsTheDrop) {
    const QSizeF photo(4000, 3000);
    // No drop point, no selection and an empty frame: the plan is a top-level image.
    const auto empty = ViewerImageInsertionService::plan(std::nullopt, frameOf({}), photo, std::nullopt, 1);
    // The smaller of the two ratios (0.55 x 900 / 3000): the whole picture fits the workspace.
    EXPECT_EQ(empty.frameSize, QSizeF(660, 495));
    EXPECT_FALSE(empty.parentImageId);
    EXPECT_EQ(empty.position, QPointF(18, 18));

    const auto one = frameOf({image("a", {0, 0, 100, 100}, 0)});
    // Each existing image moves the cascade on by 24: 18 with none, 42 with one, 66 with two.
    EXPECT_EQ(ViewerImageInsertionService::plan(std::nullopt, one, {10, 10}, std::nullopt, 1).position, QPointF(42, 42));
    const auto two = frameOf({image("a", {0, 0, 100, 100}, 0), image("b", {0, 0, 100, 100}, 1)});
    EXPECT_EQ(ViewerImageInsertionService::plan(std::nullopt, two, {10, 10}, std::nullopt, 1).position, QPointF(66, 66));

    // Into the selected image (or the image a selected mark is attached to).
    const auto base = frameOf({image("base", {100, 100, 1000, 600}, 0, std::nullopt, 20),
                               arrow("m", {0, 0}, {1, 1}, 1, "base")});
    // The selection is mark m, which is attached to base, so base becomes the parent.
    const auto nested = ViewerImageInsertionService::plan(std::nullopt, base, {2000, 1000}, QStringLiteral("m"), 1);
    EXPECT_EQ(nested.parentImageId, QStringLiteral("base"));
    // base at (100,100), size 1000 by 600 with padding 20, loses 20 on every side: (120,120), size
    // 960 by 560.
    EXPECT_EQ(nested.bounds, QRectF(120, 120, 960, 560));
    // 0.72 x 960 = 691.2, and the height keeps the 2000:1000 ratio: 691.2 / 2 = 345.6.
    EXPECT_EQ(nested.frameSize, QSizeF(691.2, 345.6));  // 0.72 of the viewport width
    // 18 in from the viewport corner (120,120), the same offset as on an empty canvas.
    EXPECT_EQ(nested.position, QPointF(138, 138));

    // Dropped on the padding: top-level; dropped inside the viewport: nested, centred on the drop.
    const auto onPadding = ViewerImageInsertionService::plan(QPointF(105, 300), base, {100, 100}, std::nullopt, 1);
    EXPECT_FALSE(onPadding.parentImageId);
    const auto inside = ViewerImageInsertionService::plan(QPointF(600, 400), base, {100, 100}, std::nullopt, 1);
    EXPECT_EQ(inside.parentImageId, QStringLiteral("base"));
    // The 100 by 100 picture is centred on the drop (600,400): 600 - 50 = 550 and 400 - 50 = 350.
    EXPECT_EQ(inside.position, QPointF(550, 350));
}

}  // namespace
}  // namespace zentrova
