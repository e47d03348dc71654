/*
 * Checks what the viewer paints: ViewerCompositionHelper::paintFrame for export and for the
 * screen, ViewerFrameRaster::render in bands and at a higher pixel ratio, and
 * ViewerCanvasPainter's selection outline and repaint check. Small builders make an annotation, an
 * image frame with a band around its picture, and a 200 by 150 frame with a fixed background. Each
 * test paints into a fresh image and then reads single pixels or compares whole images, so every
 * expected colour follows from the builders' coordinates and colours.
 */
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerCanvasPainter.h"
#include "features/viewer/presentation/ViewerFrameRaster.h"
#include "support/QtPrinters.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

// The colour the on-screen paint leaves where no element lies; an export shows the frame's
// background there instead.
constexpr QRgb kScreen = 0xFF1A1D22;

// Defaults to opaque red with a 4-unit stroke. The id comes from the type's number, so marks of
// different types get different ids. Leaving `end` empty lets tests check marks that lack their
// second point.
AnnotationElement mark(AnnotationType type, QPointF at, std::optional<QPointF> end, std::uint32_t colour = 0xFFFF0000) {
    AnnotationElement a;
    a.id = QStringLiteral("m%1").arg(static_cast<int>(type));
    a.type = type;
    a.position = at;
    a.endPosition = end;
    a.color = colour;
    a.strokeWidth = 4;
    a.opacity = 1;
    return a;
}

// The transform and content size both match `rect`. With rect (20, 20, 100, 80), a point 5 units
// in lies in the band and a point 40 units in lies on the picture.
ImageFrameComponent picture(QRectF rect, QColor fill, double opacity = 1, double border = 0) {
    ImageFrameComponent image;
    image.id = "img";
    image.position = rect.topLeft();
    image.transform = {rect.topLeft(), rect.size(), {}};
    image.contentSize = rect.size();
    // The whole bitmap is one colour, so any pixel of the drawn picture reads `fill` however the
    // bitmap is scaled.
    auto bitmap = std::make_shared<QImage>(10, 10, QImage::Format_RGB32);
    bitmap->fill(fill);
    image.image = bitmap;
    image.style = {0xFF00FF00, opacity, 0xFF0000FF, border, 10};  // padding 10: a frame band around the picture
    return image;
}

// The target is cleared to transparent first, so every opaque pixel read back was put there by
// paintFrame. The frame's background 0xFF123456 is what the tests read as unpainted canvas in an
// export.
QImage render(const FramePtr& frame, bool forExport, double zoom = 1, std::optional<QString> hidden = std::nullopt) {
    QImage out(frame->canvasSize().toSize(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    ViewerCompositionHelper::paintFrame(painter, frame, zoom, forExport, hidden);
    return out;
}

FramePtr frameOf(std::vector<CanvasElement> elements) {
    return FrameState::create({200, 150}, std::move(elements), 0xFF123456);
}

TEST(Painter, ExportPaintsTheBackgroundAndEveryElementAtZoomOne) {
    const auto frame = frameOf({picture({20, 20, 100, 80}, Qt::white)});
    // The export is asked for zoom 3 and told to hide "img", yet below it still shows the picture
    // at its canvas coordinates: neither argument changes an export.
    const QImage exported = render(frame, true, 3, QStringLiteral("img"));
    EXPECT_EQ(exported.pixel(5, 5), 0xFF123456u);      // the frame's background, no workspace
    EXPECT_EQ(exported.pixel(25, 25), 0xFF00FF00u);    // the frame band: the style colour
    EXPECT_EQ(exported.pixel(60, 60), 0xFFFFFFFFu);    // the picture, at zoom 1 whatever was asked
    EXPECT_EQ(exported.pixel(150, 130), 0xFF123456u);
    const QImage screen = render(frame, false, 1);
    EXPECT_EQ(screen.pixel(5, 5), kScreen);
    EXPECT_EQ(render(frame, false, 1, QStringLiteral("img")).pixel(60, 60), kScreen);  // left out while edited
    EXPECT_EQ(render(frame, false, 1, QString()).pixel(60, 60), 0xFFFFFFFFu);          // an empty id hides nothing
}

TEST(Painter, AlmostTransparentFramesShowDarkAndBordersKeepTheirWidth) {
    for (double opacity : {0.0, 0.01}) {
        const QImage image = render(frameOf({picture({20, 20, 100, 80}, Qt::white, opacity)}), true);
        EXPECT_EQ(image.pixel(25, 25), 0xFF101010u) << opacity;
    }
    // 0.02 no longer gives the dark fill, so the cut-off lies between 0.01 and 0.02.
    const QImage faint = render(frameOf({picture({20, 20, 100, 80}, Qt::white, 0.02)}), true);
    EXPECT_NE(faint.pixel(25, 25), 0xFF101010u);
    // Drawn on screen at zoom 1.5. x = 20 is the frame's left edge, where the blue border starts;
    // x = 27 lies past the border, inside the padding band.
    const QImage bordered = render(frameOf({picture({20, 20, 100, 80}, Qt::white, 1, 4)}), false, 1.5);
    EXPECT_EQ(qBlue(bordered.pixel(20, 60)), 255);  // the border at zoom 1.5, 4 units wide
    EXPECT_EQ(bordered.pixel(27, 60), 0xFF00FF00u);
}

TEST(Painter, MarksWithoutTheirSecondPointPaintNothing) {
    const QImage empty = render(frameOf({}), true);
    for (auto type : {AnnotationType::arrow, AnnotationType::rectangle, AnnotationType::circle,
                      AnnotationType::highlighter, AnnotationType::blur}) {
        // Whole images are compared, so a mark without its end point must not leave even one
        // pixel.
        EXPECT_EQ(render(frameOf({mark(type, {50, 50}, std::nullopt)}), true), empty) << static_cast<int>(type);
    }
    auto pencil = mark(AnnotationType::pencil, {10, 10}, std::nullopt);
    pencil.points = {QPointF(10, 75)};
    EXPECT_EQ(render(frameOf({pencil}), true), empty);
    pencil.points.push_back(QPointF(190, 75));
    // With a second point the stroke runs along y = 75 from x = 10 to x = 190, so it crosses (100,
    // 75).
    EXPECT_EQ(render(frameOf({pencil}), true).pixel(100, 75), 0xFFFF0000u);
}

TEST(Painter, ShapesHighlighterAndArrowHead) {
    const QImage box = render(frameOf({mark(AnnotationType::rectangle, {150, 120}, QPointF(50, 40))}), true);
    EXPECT_EQ(box.pixel(50, 80), 0xFFFF0000u);   // the left edge, from points given in either order
    EXPECT_EQ(box.pixel(100, 80), 0xFF123456u);  // not filled
    auto highlighter = mark(AnnotationType::highlighter, {20, 20}, QPointF(180, 130), 0x00FFFF00);
    highlighter.opacity = 0.01;  // read as 0.05; the colour's own alpha is ignored
    const QColor veiled = QColor::fromRgb(render(frameOf({highlighter}), true).pixel(100, 75));
    // Worked: yellow at 0.05 over a background whose red is 0x12 (18) gives about 18 + 0.05 × 237
    // ≈ 30. The tolerance of 2 allows for rounding in the blend.
    EXPECT_NEAR(veiled.red(), 0x12 + 0.05 * (255 - 0x12), 2);
    const QImage arrow = render(frameOf({mark(AnnotationType::arrow, {20, 75}, QPointF(180, 75))}), true);
    // The line is centred on y = 75 and is 4 units thick, so it covers about y 73 to 77. (170, 79)
    // can be red only if the head near the end at x = 180 is wider than the line.
    EXPECT_EQ(arrow.pixel(170, 79), 0xFFFF0000u);  // inside the head, beyond the 4-unit line
}

TEST(Painter, BlurIsAVeiledMosaicOfWhatLiesBeneath) {
    const QImage blurred =
        render(frameOf({mark(AnnotationType::blur, {0, 0}, QPointF(25, 20), 0xFFFF0000)}), true);
    // Over the plain background every cell, the 5-unit column too, takes the same colour,
    // darkened by the veil.
    const QColor firstCell = QColor::fromRgb(blurred.pixel(5, 5));
    EXPECT_EQ(QColor::fromRgb(blurred.pixel(15, 5)), firstCell);
    EXPECT_EQ(QColor::fromRgb(blurred.pixel(22, 15)), firstCell);
    // The background's blue is 0x56, so a smaller blue shows the veil has darkened the cell.
    EXPECT_LT(firstCell.blue(), 0x56);
    EXPECT_EQ(blurred.pixel(40, 30), 0xFF123456u);
}

TEST(Painter, StepMarkersTextsAndBubbles) {
    auto step = mark(AnnotationType::stepMarker, {100, 75}, std::nullopt, 0xFF0000FF);
    step.text = "7";
    const QImage marker = render(frameOf({step}), true);
    // The marker is centred on (100, 75): y = 63 is 12 units above the centre and y = 55 is 20
    // units above.
    EXPECT_EQ(marker.pixel(100, 63), 0xFF0000FFu);  // inside the 16-unit disc
    EXPECT_EQ(marker.pixel(100, 55), 0xFF123456u);  // outside it
    auto bubble = mark(AnnotationType::commentBubble, {20, 20}, std::nullopt, 0xFF00AA00);
    bubble.text = "ok";
    bubble.textSize = 4;  // drawn at 12
    const QImage bubbled = render(frameOf({bubble}), true);
    EXPECT_EQ(bubbled.pixel(24, 40), 0xFF00AA00u);  // the box
    EXPECT_EQ(bubbled.pixel(38, 57), 0xFF00AA00u);  // the tail below it
    auto text = mark(AnnotationType::text, {20, 20}, std::nullopt, 0xFFFFFFFF);
    text.text = "Hola";
    text.textSize = 30;
    const QImage written = render(frameOf({text}), true);
    // Counting bright pixels in an 80 by 40 area below and to the right of the position shows the
    // white text was drawn, without depending on exact glyph shapes.
    int lit = 0;
    for (int y = 20; y < 60; ++y) {
        for (int x = 20; x < 100; ++x) lit += qRed(written.pixel(x, y)) > 200 ? 1 : 0;
    }
    EXPECT_GT(lit, 50);
}

// The canvas is rendered in bands, each skipping what lies outside it: every kind of mark
// crossing a band's edge must come out exactly as in one piece.
TEST(CanvasPainter, BandsPaintLikeOnePiece) {
    // A bordered picture lies under ten kinds of marks. The marks are spread along x and vary in
    // y, so several cross the band edges at zoom 1.3.
    std::vector<CanvasElement> elements{picture({10, 30, 180, 100}, Qt::white, 1, 2)};
    int i = 0;
    for (auto type : {AnnotationType::arrow, AnnotationType::rectangle, AnnotationType::circle,
                      AnnotationType::highlighter, AnnotationType::pencil, AnnotationType::blur, AnnotationType::text,
                      AnnotationType::commentBubble, AnnotationType::stepMarker, AnnotationType::richTextPanel}) {
        auto a = mark(type, {5.0 + 18 * i, 60.0 + (i % 3) * 4}, QPointF(40.0 + 15 * i, 100.0 - (i % 4) * 3));
        a.id = QStringLiteral("m%1").arg(i++);
        a.text = QStringLiteral("Hola mundo");
        a.textSize = 16;
        // Every mark gets the same text, size and three-point path, so the pencil and the text
        // kinds all have content to paint.
        a.points = {a.position, a.position + QPointF(10, 30), a.position + QPointF(20, -25)};
        elements.push_back(a);
    }
    const auto frame = FrameState::create({200, 150}, normalizeZ(elements), 0xFF123456);
    // This is the one-piece reference. The last argument is the band count and the one before it
    // the pixel ratio, as the checks below show.
    const QImage whole = ViewerFrameRaster::render(frame, 1.3, std::nullopt, {200, 150}, 1, 1);
    for (int bands : {2, 3}) {
        const QImage banded = ViewerFrameRaster::render(frame, 1.3, std::nullopt, {200, 150}, 1, bands);
        int differing = 0, worst = 0;
        QPoint where;
        for (int y = 0; y < 150; ++y) {
            for (int x = 0; x < 200; ++x) {
                const QRgb a = banded.pixel(x, y), b = whole.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                if (d > 0) ++differing;
                // worst and where only feed the failure message; they point at the pixel that
                // differs most.
                if (d > worst) { worst = d; where = QPoint(x, y); }
            }
        }
        EXPECT_EQ(differing, 0) << bands << " worst " << worst << " at " << where.x() << "," << where.y();
    }
    // Pixel ratio 2 doubles the image's pixel size, while its device-independent size stays the
    // canvas size.
    const QImage sharp = ViewerFrameRaster::render(frame, 1.3, std::nullopt, {200, 150}, 2, 2);
    EXPECT_EQ(sharp.size(), QSize(400, 300));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(200, 150));
}

TEST(CanvasPainter, SelectionOutlineAndRepaintByIdentity) {
    const auto frame = frameOf({mark(AnnotationType::rectangle, {50, 40}, QPointF(150, 110))});
    QImage none(200, 150, QImage::Format_ARGB32), selected(200, 150, QImage::Format_ARGB32);
    {
        QPainter p(&none);
        // "nothing" is the id of no element, so this paint draws no selection outline.
        ViewerCanvasPainter(frame, QStringLiteral("nothing"), 1, std::nullopt).paint(p, {200, 150});
    }
    {
        QPainter p(&selected);
        ViewerCanvasPainter(frame, frame->elements().empty() ? QString() : elementId(frame->elements()[0]), 1,
                            std::nullopt)
            .paint(p, {200, 150});
    }
    // Bounds grow by max(stroke, 6) and the selection by 4 more: the outline runs at x = 40.
    EXPECT_EQ(selected.pixel(40, 75), 0xFF40C4FFu);
    EXPECT_NE(none.pixel(40, 75), 0xFF40C4FFu);
    const ViewerCanvasPainter a(frame, std::nullopt, 1, std::nullopt);
    EXPECT_FALSE(ViewerCanvasPainter(frame, std::nullopt, 1, std::nullopt).shouldRepaint(a));
    // A frame returned by copyWith triggers a repaint even when both arguments are empty, because
    // frames are compared by identity, not by content.
    EXPECT_TRUE(ViewerCanvasPainter(frame->copyWith(std::nullopt, std::nullopt), std::nullopt, 1, std::nullopt)
                    .shouldRepaint(a));
    EXPECT_TRUE(ViewerCanvasPainter(frame, std::nullopt, 2, std::nullopt).shouldRepaint(a));
}

}  // namespace
}  // namespace zentrova
