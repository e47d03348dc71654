#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "support/QtPrinters.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using Helper = ViewerCompositionHelper;
using Json = nlohmann::json;

AnnotationElement panel(std::optional<QString> delta, const QString& text = {}) {
    AnnotationElement a;
    a.id = "p";
    a.type = AnnotationType::richTextPanel;
    a.position = {10, 10};
    a.endPosition = QPointF(190, 130);
    a.richTextDelta = std::move(delta);
    a.text = text;
    a.textSize = 20;
    a.color = 0xFF222222;
    a.panelAlignment = ViewerTextPanelAlignment::justify;
    return a;
}

QStringList texts(const RichTextParagraph& p) {
    QStringList out;
    for (const auto& run : p.runs) out << run.text;
    return out;
}

TEST(RichText, PlainTextWhenThereIsNoDelta) {
    for (const auto& delta : {std::optional<QString>(), std::optional<QString>("  "), std::optional<QString>("{oops")}) {
        const auto paragraphs = Helper::_buildRichTextParagraphs(panel(delta, "Hola  "), 1);
        ASSERT_EQ(paragraphs.size(), 1u);
        EXPECT_EQ(texts(paragraphs[0]), QStringList{"Hola"});
        EXPECT_EQ(paragraphs[0].alignment, ViewerTextPanelAlignment::justify);
    }
}

TEST(RichText, AlignmentTravelsOnTheNewlineThatEndsALine) {
    const QString delta = R"([{"insert":"A"},{"insert":"\n","attributes":{"align":"center"}},{"insert":"B\n"}])";
    const auto paragraphs = Helper::_buildRichTextParagraphs(panel(delta), 1);
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(texts(paragraphs[0]), QStringList{"A"});
    EXPECT_EQ(paragraphs[0].alignment, ViewerTextPanelAlignment::center);
    EXPECT_EQ(texts(paragraphs[1]), QStringList{"B"});
    EXPECT_EQ(paragraphs[1].alignment, ViewerTextPanelAlignment::justify);

    const auto blankLine = Helper::_buildRichTextParagraphs(panel(QStringLiteral(R"([{"insert":"x\n\ny\r\n"}])")), 1);
    ASSERT_EQ(blankLine.size(), 3u);
    EXPECT_EQ(texts(blankLine[1]), QStringList{" "});  // an empty line keeps the height of a space
}

TEST(RichText, AttributesColoursAndScale) {
    const QString delta = R"([{"insert":"a","attributes":{"bold":true,"italic":"yes","color":"#80FF0000",)"
                          R"("background":"#00FF00","font":7}},{"insert":"b","attributes":{"bold":"true","color":"FF00"}},)"
                          R"({"insert":"c","attributes":{"color":"#12G456"}},{"insert":"\n"}])";
    const auto runs = Helper::_buildRichTextParagraphs(panel(delta), 1).front().runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].style.weight, 700);
    EXPECT_FALSE(runs[0].style.italic);  // only the value true counts
    EXPECT_EQ(runs[0].style.color, QColor::fromRgba(0x80FF0000));
    EXPECT_EQ(runs[0].style.background, QColor::fromRgba(0xFF00FF00));
    EXPECT_EQ(runs[0].style.family, "Segoe UI");  // a font that is not a text is ignored
    EXPECT_EQ(runs[1].style.weight, 500);
    EXPECT_EQ(runs[1].style.color, QColor::fromRgba(0xFF222222));  // four digits: the base colour
    EXPECT_EQ(runs[2].style.color, QColor::fromRgba(0xFF222222));
    EXPECT_EQ(Helper::_parseDeltaColor(Json(" #FF0000 ")), QColor::fromRgba(0xFFFF0000));
    EXPECT_FALSE(Helper::_parseDeltaColor(Json("0x1234")));
    EXPECT_FALSE(Helper::_parseDeltaColor(Json(255)));
    EXPECT_EQ(Helper::_buildRichTextParagraphs(panel(std::nullopt, "x"), 0.25).front().runs[0].style.size, 8);
    EXPECT_EQ(Helper::_buildRichTextParagraphs(panel(std::nullopt, "x"), 2).front().runs[0].style.size, 40);
}

constexpr QRgb kGrey = 0xFF808080;

QImage paint(const AnnotationElement& a) {
    QImage out(220, 260, QImage::Format_ARGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    Helper::paintFrame(painter, FrameState::create({220, 260}, {a}, kGrey), 1, true);
    return out;
}

TEST(RichText, PanelBoxBackgroundShadowAndBorder) {
    auto a = panel(std::nullopt, "");
    a.hasShadow = true;
    a.backgroundColor = 0xFFFFFFFF;
    a.panelBorderWidth = 0;
    const QImage filled = paint(a);
    EXPECT_EQ(filled.pixel(100, 120), 0xFFFFFFFFu);
    EXPECT_LT(qRed(filled.pixel(100, 136)), qRed(kGrey));  // the shadow darkens what is below the box
    a.backgroundColor = 0x00FFFFFF;
    a.panelBorderWidth = 4;
    a.panelBorderColor = 0xFFFF0000;
    const QImage outlined = paint(a);
    EXPECT_EQ(outlined.pixel(100, 60), kGrey);   // no background
    EXPECT_EQ(outlined.pixel(100, 136), kGrey);  // and no shadow
    EXPECT_EQ(qRed(outlined.pixel(100, 10)), 255);     // the border still paints
    auto noEnd = panel(std::nullopt, "");
    noEnd.endPosition.reset();
    noEnd.backgroundColor = 0xFFFFFFFF;
    noEnd.panelBorderWidth = 0;
    const QImage defaultBox = paint(noEnd);
    EXPECT_EQ(defaultBox.pixel(200, 220), 0xFFFFFFFFu);  // 360 x 220 from the position
}

// The first dark pixel from the left and from the top inside the white box, away from its
// rounded corners (`radius`): where the text starts.
QPoint textStart(const QImage& image, const QRect& box, int radius) {
    QPoint start(image.width(), image.height());
    for (int y = box.top() + 2; y < box.bottom() - 2; ++y) {
        for (int x = box.left() + 2; x < box.right() - 2; ++x) {
            const bool corner = (x < box.left() + radius || x > box.right() - radius) &&
                                (y < box.top() + radius || y > box.bottom() - radius);
            if (corner) continue;
            if (qRed(image.pixel(x, y)) < 100) start = QPoint(std::min(start.x(), x), std::min(start.y(), y));
        }
    }
    return start;
}

TEST(RichText, InsetsFollowTheZoomWithinTheirLimits) {
    auto a = panel(std::nullopt, QStringLiteral("MMMM"));
    a.backgroundColor = 0xFFFFFFFF;
    a.panelBorderWidth = 0;
    a.endPosition = QPointF(110, 70);  // stored 100 x 60
    const auto onScreen = [&](double zoom) {
        QImage out(300, 200, QImage::Format_ARGB32);
        QPainter painter(&out);
        Helper::paintFrame(painter, FrameState::create({300, 200}, {a}, kGrey), zoom, false);
        return out;
    };
    // Zoom 2: s = 2, insets 30 on the left and 24 at the top (36 and 32 clamped).
    const QPoint wide = textStart(onScreen(2), QRect(10, 10, 200, 120), 24);
    EXPECT_GE(wide.x(), 10 + 30);
    EXPECT_LE(wide.x(), 10 + 30 + 6);  // the side bearing of a 40-pixel M; unclamped it would be 50
    EXPECT_GE(wide.y(), 10 + 24);
    EXPECT_LE(wide.y(), 10 + 24 + 14);  // the glyphs' top sits below the line's top
    // Zoom 0.1: s = 0.25, insets 8 (4.5 clamped) and the text at 8 instead of 5.
    a.endPosition = QPointF(1010, 610);  // stored 1000 x 600, shown 100 x 60
    const QPoint narrow = textStart(onScreen(0.1), QRect(10, 10, 100, 60), 8);
    EXPECT_GE(narrow.x(), 10 + 8);
    EXPECT_LE(narrow.x(), 10 + 8 + 2);
    EXPECT_EQ(Helper::_buildRichTextParagraphs(a, 0.25).front().runs.front().style.size, 8);
}

}  // namespace
}  // namespace zentrova
