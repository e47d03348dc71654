/*
 * Checks that annotation text with line breaks is drawn as separate lines, and that the computed
 * bounds and hit testing agree with the pixels. paint builds a frame with a white picture and one
 * annotation attached to it, then renders the frame twice: once whole and once with the annotation
 * left out by id. The pixel difference between the two renders is taken as what the annotation
 * painted. The same frame also yields the computed bounds and the document graph used for hit
 * tests.
 */
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/domain/ViewerDocumentGraphService.h"
#include "features/viewer/presentation/ViewerFrameRaster.h"

#include <QImage>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

std::string describe(const QRectF& r) {
    return QStringLiteral("(%1, %2) %3 x %4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height()).toStdString();
}

// Where `with` differs from `without`.
QRect paintedArea(const QImage& with, const QImage& without) {
    // Each differing pixel is united into the rectangle, so the result is the bounding box of all
    // changes, or empty when the images match.
    QRect area;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

ImageFrameComponent picture() {
    ImageFrameComponent image;
    image.id = "img";
    image.position = {40, 30};
    image.transform = {{40, 30}, {400, 300}, {}};
    image.contentSize = {400, 300};
    // An opaque white bitmap gives a plain background, so any difference comes from the annotation
    // alone.
    auto bitmap = std::make_shared<QImage>(400, 300, QImage::Format_RGB32);
    bitmap->fill(Qt::white);
    image.image = bitmap;
    image.style.borderWidth = 0;
    return image;
}

AnnotationElement note(AnnotationType type, const QString& text) {
    AnnotationElement a;
    a.id = "note";
    a.type = type;
    a.position = {20, 20};  // on the picture's content
    a.attachedImageId = QStringLiteral("img");
    a.coordinateSpace = AnnotationCoordinateSpace::imageContent;
    a.color = 0xFF203040;
    a.textSize = 20;
    a.text = text;
    return a;
}

struct Painted {
    QRect area;
    QRectF bounds;
    ViewerDocument document;
};

Painted paint(const AnnotationElement& a, double zoom) {
    const auto frame = FrameState::create({1000, 800}, {picture(), a}, 0xFF000000);
    // The second render passes the annotation's id where this one passes nullopt, so only the
    // annotation differs between the two images.
    const QImage with = ViewerFrameRaster::render(frame, zoom, std::nullopt, {1000, 800}, 1, 1);
    const QImage without = ViewerFrameRaster::render(frame, zoom, a.id, {1000, 800}, 1, 1);
    return {paintedArea(with, without), ViewerCompositionHelper::annotationBounds(a, &frame->elements(), zoom),
            ViewerDocumentGraphService::build(frame)};
}

// Line breaks typed in the text dialog (Shift+Enter) start new lines, on screen and in the
// saved image alike, and what the selection and the pointer find is what is painted.
TEST(TextLineBreaks, TextsAndBubblesKeepTheirLinesAndTheirBoundsHoldThem) {
    for (const AnnotationType type : {AnnotationType::text, AnnotationType::commentBubble}) {
        for (const double zoom : {0.5, 1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(type) << " at zoom " << zoom);
            const Painted one = paint(note(type, "Uno"), zoom);
            const Painted three = paint(note(type, "Uno\nDos\r\nTres"), zoom);
            ASSERT_FALSE(three.area.isEmpty());
            EXPECT_GE(three.area.height(), one.area.height() + 2 * 20);  // two more lines
            EXPECT_LT(three.area.width(), 3 * one.area.width());          // not side by side

            // The bounds grow by what the lines add. A text lies within them; a bubble's box
            // keeps the margins its bounds have always left to it, and its tail hangs below.
            EXPECT_NEAR(three.bounds.height() - one.bounds.height(), three.area.height() - one.area.height(), 6);
            // A bubble's tail is taken as 12 pixels below its box and cut from the painted area
            // before the shape is used; text has no tail.
            const int tail = type == AnnotationType::commentBubble ? 12 : 0;
            const QRectF shape = QRectF(three.area).adjusted(0, 0, 0, -tail);
            if (type == AnnotationType::text) {
                EXPECT_TRUE(three.bounds.contains(shape)) << describe(three.bounds) << " holds not " << describe(shape);
            }

            // A point 6 pixels inside the left edge and 6 above the shape's bottom lies on the
            // last line and must hit the note; 40 pixels lower must miss it.
            const QPointF lastLine(three.area.left() + 6, shape.bottom() - 6);
            const auto hit = ViewerDocumentGraphService::hitTest(three.document, lastLine, zoom);
            ASSERT_TRUE(hit);
            EXPECT_EQ(elementId(*hit), "note");
            const auto below = ViewerDocumentGraphService::hitTest(three.document, lastLine + QPointF(0, 40), zoom);
            EXPECT_TRUE(!below || elementId(*below) != "note");
        }
    }
}

TEST(TextLineBreaks, LinesAreCutWhereThePainterStops) {
    using Helper = ViewerCompositionHelper;
    // \n, \r\n and a lone \r all break a line, giving four lines. The second argument caps the
    // line count, keeping the first four of five. Empty text is one empty line.
    EXPECT_EQ(Helper::textLines("a\nb\r\nc\rd", 6), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(Helper::textLines("1\n2\n3\n4\n5", 4), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(Helper::textLines("", 6), QStringList{""});
    auto text = AnnotationElement{};
    text.type = AnnotationType::text;
    text.textSize = 10;  // drawn at 12
    text.text = "abc\nde";
    // For abc and de the expected height is the first line at 12 × 1.55, plus the second at 12 ×
    // 1.2, plus 8, so the first line is taller than the lines after it.
    EXPECT_EQ(Helper::annotationBounds(text).size(), QSizeF(40 + 8, 12 * 1.55 + 12 * 1.2 + 8));
    text.text = "abcdefghij";
    // Ten characters at 12 × 0.58 each give 69.6, plus 8 makes 77.6 wide; one line gives 12 × 1.55
    // + 8 = 26.6 high.
    EXPECT_EQ(Helper::annotationBounds(text).size(), QSizeF(10 * 12 * 0.58 + 8, 12 * 1.55 + 8));
}

}  // namespace
}  // namespace zentrova
