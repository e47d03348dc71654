#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerRichTextPanelDocuments.h"
#include "support/QtPrinters.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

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

// A character of the painter's document as it is drawn.
struct Drawn {
    int pixelSize;
    int weight;
    bool italic;
    QRgb colour;
    std::optional<QRgb> background;
    QString family;
    bool operator==(const Drawn&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Drawn& d) {
    return out << d.pixelSize << "px w" << d.weight << (d.italic ? " italic" : "") << " #" << std::hex << d.colour
               << " bg " << (d.background ? *d.background : 0u) << std::dec << " " << d.family.toStdString();
}

Drawn drawnAt(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.contains(position)) continue;
        const QTextCharFormat f = fragment.charFormat();
        std::optional<QRgb> background;
        if (f.hasProperty(QTextFormat::BackgroundBrush)) background = f.background().color().rgba();
        return {f.font().pixelSize(), f.fontWeight(), f.fontItalic(), f.foreground().color().rgba(), background,
                f.font().family()};
    }
    ADD_FAILURE() << "no character at " << position;
    return {};
}

struct Line {
    QString text;
    Qt::Alignment alignment;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << '"' << line.text.toStdString() << "\" " << int(line.alignment);
}

std::vector<Line> linesOf(const QTextDocument& document) {
    std::vector<Line> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines.push_back({block.text(), block.blockFormat().alignment() & Qt::AlignHorizontal_Mask});
    }
    return lines;
}

// What the painter lays out for a panel: its lines with their alignments, and every character's
// size, weight, posture, colour, background and family. Attributes the painter cannot read
// ("bold" given as a text, a colour of four digits or a letter that is not hexadecimal, a font
// that is not a text) leave the base as it is.
TEST(RichText, WhatThePainterLaysOut) {
    constexpr QRgb kBase = 0xFF222222;
    const Drawn plain{20, 500, false, kBase, std::nullopt, "Segoe UI"};
    const auto with = [](Drawn d, auto change) {
        change(d);
        return d;
    };
    struct Case {
        const char* name;
        AnnotationElement panel;
        double scale;
        std::vector<Line> lines;
        std::vector<Drawn> characters;  // one per character, lines joined without their ends
    };
    AnnotationElement boldItalic = panel(std::nullopt, "x");
    boldItalic.isBold = true;
    boldItalic.isItalic = true;
    const std::vector<Case> cases = {
        {"no Delta", panel(std::nullopt, "Hola  "), 1, {{"Hola", Qt::AlignJustify}}, {4, plain}},
        {"blank Delta", panel("  ", "Hola  "), 1, {{"Hola", Qt::AlignJustify}}, {4, plain}},
        {"not JSON", panel("{oops", "Hola  "), 1, {{"Hola", Qt::AlignJustify}}, {4, plain}},
        {"alignment on the newline",
         panel(R"([{"insert":"A"},{"insert":"\n","attributes":{"align":"center"}},{"insert":"B\n"}])"),
         1, {{"A", Qt::AlignHCenter}, {"B", Qt::AlignJustify}}, {plain, plain}},
        {"an empty line", panel(R"([{"insert":"x\n\ny\r\n"}])"), 1,
         {{"x", Qt::AlignJustify}, {"", Qt::AlignJustify}, {"y", Qt::AlignJustify}}, {plain, plain}},
        {"attributes",
         panel(R"([{"insert":"a","attributes":{"bold":true,"italic":"yes","color":"#80FF0000",)"
               R"("background":"#00FF00","font":7}},{"insert":"b","attributes":{"bold":"true","color":"FF00"}},)"
               R"({"insert":"c","attributes":{"color":"#12G456","italic":true,"font":"DejaVu Serif"}},)"
               R"({"insert":"\n"}])"),
         1, {{"abc", Qt::AlignJustify}},
         {with(plain, [](Drawn& d) { d.weight = 700, d.colour = 0x80FF0000, d.background = 0xFF00FF00; }), plain,
          with(plain, [](Drawn& d) { d.italic = true, d.family = "DejaVu Serif"; })}},
        {"zoom 0.1 gives scale 0.25: 5 pixels, raised to 8", panel(std::nullopt, "x"), 0.25, {{"x", Qt::AlignJustify}},
         {with(plain, [](Drawn& d) { d.pixelSize = 8; })}},
        {"scale 2 doubles the size", panel(std::nullopt, "x"), 2, {{"x", Qt::AlignJustify}},
         {with(plain, [](Drawn& d) { d.pixelSize = 40; })}},
        {"a bold italic panel", boldItalic, 1, {{"x", Qt::AlignJustify}},
         {with(plain, [](Drawn& d) { d.weight = 700, d.italic = true; })}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        const QTextDocument& document = ViewerRichTextPanelDocuments::ofThisThread().of(one.panel, one.scale, 144);
        EXPECT_EQ(linesOf(document), one.lines);
        std::vector<Drawn> characters;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (int i = 0; i < block.length() - 1; ++i) characters.push_back(drawnAt(document, block.position() + i));
        }
        EXPECT_EQ(characters, one.characters);
        // Every line is 1.35 times the text size high.
        EXPECT_DOUBLE_EQ(document.begin().blockFormat().lineHeight(), characters.front().pixelSize * 1.35);
    }
}

TEST(RichText, ColourTexts) {
    EXPECT_EQ(Helper::_parseDeltaColor(Json(" #FF0000 ")), QColor::fromRgba(0xFFFF0000));
    EXPECT_EQ(Helper::_parseDeltaColor(Json("80FF0000")), QColor::fromRgba(0x80FF0000));
    EXPECT_FALSE(Helper::_parseDeltaColor(Json("0x1234")));
    EXPECT_FALSE(Helper::_parseDeltaColor(Json("#FF00")));
    EXPECT_FALSE(Helper::_parseDeltaColor(Json(255)));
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
}

}  // namespace
}  // namespace zentrova
